#pragma once

// The networks that a driver's last scan found, and the client's way to them.
//     adapter.driver.Part<VisibleNetworks>().Set({{.ssid = "Harbour", .elements = RsnElement(4, 2)}});
//     std::vector<Bytes> entries = FetchScanList(machine, adapter);

#include "sim/driver.h"
#include "sim/scan_records.h"

namespace sim {

class Machine;
struct Adapter;

inline constexpr uint32_t kOidBssList = 0x0D010217;
inline constexpr size_t kScanEntrySize = 88;
inline constexpr size_t kScanEntryAuthenticationOffset = 56;
inline constexpr size_t kScanEntryPairwiseOffset = 60;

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
