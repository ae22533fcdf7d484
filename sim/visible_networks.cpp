/*
 * Plays both ends of a scan list: the list that a driver reports, and a client's fetching of it in
 * pieces. VisibleNetworks stores a count followed by the records and answers the driver query from
 * that, under a lock. FetchScanList sends its requests through the machine and cuts the joined
 * answer into entries.
 */
#include "sim/visible_networks.h"

#include "sim/machine.h"

#include <stdexcept>

namespace sim {
namespace {

constexpr uint32_t kGetScanResults = 805;
constexpr uint32_t kGetScanListInUse = 806;
constexpr uint32_t kGetScanListData = 831;

constexpr size_t kEnvelopeSize = 8;

} // namespace

VisibleNetworks::VisibleNetworks(Driver& driver)
{
    driver.On(kOidBssList, [this](const OidRequest& request) {
        const std::lock_guard lock(m_Lock);
        // Counts no more of the list than the request's buffer holds: a list of 500 bytes and a
        // buffer of 300 report 308.
        const auto size = static_cast<DWORD>(kEnvelopeSize + std::min(m_List.size(), request.data.size()));
        return OidReply{.data = m_List, .returnedSize = size};
    });
}

void VisibleNetworks::Set(const std::vector<VisibleNetwork>& networks)
{
    std::vector<Bytes> records;
    for (const VisibleNetwork& network : networks)
        records.push_back(network.Record());
    SetRecords(static_cast<uint32_t>(records.size()), records);
}

// Stores the count as claimed, even if it differs from the number of records. Each call replaces
// the previous list.
void VisibleNetworks::SetRecords(uint32_t claimedCount, const std::vector<Bytes>& records)
{
    const std::lock_guard lock(m_Lock);
    m_List = Bytes::Words({claimedCount});
    for (const Bytes& record : records)
        m_List.Add(record);
}

std::vector<Bytes> FetchScanList(Machine& machine, const Adapter& adapter)
{
    Bytes list;
    uint32_t code = kGetScanResults;
    do {
        // The first pass sends kGetScanResults, later ones kGetScanListData. The flag checked at
        // the loop's end tells whether another piece follows.
        const Reply piece = machine.Request(adapter, std::exchange(code, kGetScanListData));
        if (!piece.Succeeded())
            throw std::runtime_error(Format("the scan list was answered with status %u", piece.status));
        list.Add(piece.data);
    } while (machine.Request(adapter, kGetScanListInUse).flag);

    std::vector<Bytes> entries;
    // Splits after joining, so an entry may straddle two pieces. 176 bytes make two entries.
    for (size_t offset = 0; offset < list.size(); offset += kScanEntrySize)
        entries.push_back(list.Slice(offset, kScanEntrySize));
    return entries;
}

} // namespace sim
