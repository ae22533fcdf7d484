#pragma once

// What access points announce, and how the driver lists it. No Windows header, so that it also gives fuzzing seeds.

#include "sim/bytes.h"

namespace sim {

// Suite types, the same in the WPA and the RSN element up to CCMP and the pre-shared key; the later ones are RSN's.
inline constexpr uint8_t kSuiteTkip = 2;
inline constexpr uint8_t kSuiteCcmp = 4;
inline constexpr uint8_t kSuiteGcmp256 = 9;
inline constexpr uint8_t kSuiteDot1x = 1;
inline constexpr uint8_t kSuitePsk = 2;
inline constexpr uint8_t kSuiteFtPsk = 4;
inline constexpr uint8_t kSuitePskSha256 = 6;
inline constexpr uint8_t kSuiteSae = 8;

Bytes InformationElement(uint8_t id, const Bytes& body);
// One cipher for both the group and the pairwise list.
Bytes WpaElement(uint8_t cipher, uint8_t keyManagement);
Bytes RsnElement(uint8_t cipher, uint8_t keyManagement);
Bytes RsnElement(uint8_t group, std::initializer_list<uint8_t> pairwise, std::initializer_list<uint8_t> keyManagement);

struct VisibleNetwork {
    std::string ssid = "Harbour";
    Mac bssid = {0x02, 0xA9, 0x00, 0x00, 0x00, 0x01};
    uint32_t frequencyKhz = 2412000;
    int32_t rssi = -50;
    uint32_t privacy = 0;
    Bytes elements = {};
    // 2 is OFDM at 5 GHz, 3 OFDM at 2.4 GHz.
    uint32_t networkType = 3;
    // 1 is an access point, 0 an ad hoc network.
    uint32_t infrastructureMode = 1;

    // As it stands in the driver's list.
    Bytes Record() const;
};

// "Network 0", "Network 1" and so on, on both bands, with the usual elements and every common kind of security.
std::vector<VisibleNetwork> CrowdOfNetworks(size_t count);

} // namespace sim
