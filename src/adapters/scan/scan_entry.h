#pragma once

#include "base/bytes.h"

namespace tavrix {

enum class ScanNetworkType : uint32_t { Unknown = 0, Ofdm5 = 1, Other = 2, Ofdm24 = 3 };
enum class ScanBssType : uint32_t { Infrastructure = 1, Independent = 2 };

// Bits of ScanSecurity::Authentication.
inline constexpr uint32_t kAuthWpa = 0x02;
inline constexpr uint32_t kAuthWpaPsk = 0x04;
inline constexpr uint32_t kAuthOpen = 0x08; // Also beside any WPA list of key management.
inline constexpr uint32_t kAuthSharedKey = 0x10;
inline constexpr uint32_t kAuthRsn = 0x20;
inline constexpr uint32_t kAuthRsnPsk = 0x40;

// Bits of ScanSecurity::Pairwise and Group.
inline constexpr uint32_t kCipherNone = 0x01;
inline constexpr uint32_t kCipherWep40 = 0x02;
inline constexpr uint32_t kCipherTkip = 0x04;
inline constexpr uint32_t kCipherCcmp = 0x10;
inline constexpr uint32_t kCipherWep104 = 0x20;
inline constexpr uint32_t kCipherCisco = 0x40;

// Bits of ScanSecurity::Flags.
inline constexpr uint32_t kScanFlagsCcx = 0x03;
inline constexpr uint32_t kScanFlagCckm = 0x04;
inline constexpr uint32_t kScanFlagRadioMeasurement = 0x08;
inline constexpr uint32_t kScanFlagMixedCell = 0x10;

// Bits of _NELWA_SCAN_ENTRY::VendorBits.
inline constexpr uint32_t kScanHighThroughput = 0x1;
inline constexpr uint32_t kScanMakersElement = 0x2;

// What a network's elements say about its security; each parser adds its bits.
struct ScanSecurity {
    uint32_t Authentication;
    uint32_t Pairwise;
    uint32_t Group;
    uint32_t Flags;

    bool operator==(const ScanSecurity&) const = default;

    ScanSecurity& operator|=(const ScanSecurity& other)
    {
        Authentication |= other.Authentication;
        Pairwise |= other.Pairwise;
        Group |= other.Group;
        Flags |= other.Flags;
        return *this;
    }
};

// One network, as clients get it in the scan list.
struct _NELWA_SCAN_ENTRY {
    char Ssid[33];
    MacAddress Bssid;
    uint8_t Reserved39;
    ScanNetworkType NetworkType;
    ScanBssType BssType;
    int16_t Rssi;
    uint16_t Reserved50;
    uint32_t Privacy;
    ScanSecurity Security;
    uint16_t Channel;
    uint16_t Reserved74;
    uint32_t Hidden;
    uint32_t VendorBits;
    uint32_t ListsFurtherNetworks;
};

using ScanEntry = _NELWA_SCAN_ENTRY;

static_assert(sizeof(ScanEntry) == 88 && std::has_unique_object_representations_v<ScanEntry>);
static_assert(offsetof(ScanEntry, NetworkType) == 40 && offsetof(ScanEntry, Security) == 56);
static_assert(offsetof(ScanEntry, Channel) == 72 && offsetof(ScanEntry, VendorBits) == 80);

} // namespace tavrix
