#pragma once

#include <string>

#include "adapters/scan/element_reader.h"
#include "adapters/scan/scan_entry.h"

// The information elements of beacons and probe responses. Anyone in radio range chooses these bytes. Each parser takes
// an element's body; one that returns false found it malformed.

namespace tavrix {

bool ParseVendorSpecificIE(ByteSpan body, ScanSecurity& security);
// Suites of a type that the record has no bit for set none, and the element is still read.
bool ParseRSNIE(ByteSpan body, ScanSecurity& security);
// Whether an RSN element holds its version, and so is read; a shorter one is ignored.
bool IsRsnElementRead(ByteSpan body);
bool ParseCcxIE(ByteSpan body, ScanSecurity& security);
// Keeps a name that the entry already has.
void ParseSSIDIE(ByteSpan body, ScanEntry& entry);
void ParseChannelIE(ByteSpan body, ScanEntry& entry);
void CheckVendorAttribute(ByteSpan body, ScanEntry& entry);
// What a network is taken to use when its elements name no key management or no cipher. A network whose RSN element
// was read has only what its suites say: never open, shared key, WEP or no cipher.
void ApplySecurityDefaults(ScanSecurity& security, bool privacy, bool readRsn);

// What a simple-config element tells, and whether the maker's extension in it names this adapter.
struct WpsDetails {
    char deviceName[32] = {};
    bool namesAdapter = false;
    bool namesAdapterB = false;
    uint16_t valueA = 0;
    uint16_t valueB = 0;
};

void ParseWPSIE(ByteSpan body, const MacAddress& adapter, WpsDetails& details);

// The kind that a provider event carries when a scan or a discovery finds this adapter named.
inline constexpr uint32_t kWpsNamingEventKind = 135;

// One of the further networks that an access point lists in its beacon.
struct ListedNetwork {
    uint8_t flags;
    uint32_t capabilities;
    std::string ssid;
};

// Reads the element that lists further networks, up to the first that does not fit.
void BuildWPSProbeRequestIE(ByteSpan body, ScanEntry& entry, std::vector<ListedNetwork>& networks);

} // namespace tavrix
