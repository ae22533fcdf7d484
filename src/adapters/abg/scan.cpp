#include "adapters/abg/abg_adapter.h"

#include "adapters/scan/network_lists.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr size_t kMaxScanEntries = 120;

// Tells the maker's programs of an access point whose simple-config element names this adapter.
struct WPS_NETWORK_EVENT {
    uint8_t Unused[44];
    uint32_t Kind;
    uint32_t EntrySize;
    uint8_t Unused2[8];
    ScanEntry Entry;
    uint8_t Unused3[4];
};
static_assert(sizeof(WPS_NETWORK_EVENT) == 152 && offsetof(WPS_NETWORK_EVENT, Entry) == 60);

} // namespace

void CBasicabgAdapter::GetScanList()
{
    if (IsScanListInUse()) {
        TRACE_INFO("GetScanList: Scanlist is in use\n");
        return;
    }
    const OidResult answer = QueryBssList();
    if (!answer)
        return;

    const auto networks = ReadDriverBssList(answer.Received(), ScanDepth::Full, m_Record.mac, kMaxScanEntries);
    StoreScanList(networks);
    for (const auto& [entry, wps] : networks) {
        if (!wps.namesAdapter && !wps.namesAdapterB)
            continue;
        const WPS_NETWORK_EVENT event{{}, kWpsNamingEventKind, sizeof(entry), {}, entry, {}};
        PulseProviderEvent(wps.namesAdapter ? ProviderEvent::WpsPeerNamesAdapter : ProviderEvent::WpsPeerNamesAdapterB,
                           AsBytes(event));
    }
}

Reply CBasicabgAdapter::GetScanResults(const Request& request)
{
    GetScanList();
    return GetScanListData(request);
}

Reply CBasicabgAdapter::RefreshAndCountScanList(const Request& request)
{
    GetScanList();
    return GetScanListCount(request);
}

} // namespace tavrix
