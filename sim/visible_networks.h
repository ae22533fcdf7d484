#pragma once

// The networks that a driver's last scan found, and the client's way to them.
//     adapter.driver.Part<VisibleNetworks>().Set({{.ssid = "Harbour", .elements = RsnElement(4, 2)}});
//     std::vector<Bytes> entries = FetchScanList(machine, adapter);

#include "sim/driver.h"

namespace sim {

class Machine;
struct Adapter;

inline constexpr uint32_t kOidBssList = 0x0D010217;
inline constexpr size_t kScanEntrySize = 88;

// Suite types, the same in the WPA and the RSN element.
inline constexpr uint8_t kSuiteTkip = 2;
inline constexpr uint8_t kSuiteCcmp = 4;
inline constexpr uint8_t kSuiteDot1x = 1;
inline constexpr uint8_t kSuitePsk = 2;

Bytes InformationElement(uint8_t id, const Bytes& body);
Bytes WpaElement(uint8_t cipher, uint8_t keyManagement);
Bytes RsnElement(uint8_t cipher, uint8_t keyManagement);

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

// Answers the driver's query for its list of networks.
class VisibleNetworks {
public:
    explicit VisibleNetworks(Driver& driver);

    void Set(const std::vector<VisibleNetwork>& networks);
    // For a list that lies.
    void SetRecords(uint32_t claimedCount, const std::vector<Bytes>& records);

private:
    std::mutex m_Lock;
    Bytes m_List = Bytes::Words({0});
};

// Has the list refreshed and fetches all its pieces, as a client does. Throws when a request fails.
std::vector<Bytes> FetchScanList(Machine& machine, const Adapter& adapter);

} // namespace sim
