#include "sim/p2p_peers.h"

#include <algorithm>

namespace sim::p2p {
namespace {

constexpr uint32_t kProvisionAction = 1;
constexpr uint32_t kNegotiationAction = 2;

Bytes ConnectRequest(uint32_t action, Bytes data, size_t countOffset, const std::vector<Mac>& peers)
{
    data.PutU32(countOffset, peers.size());
    for (const Mac& peer : peers)
        data.Add(peer);
    return Bytes::Words({action, 1, 0}).Add(data);
}

} // namespace

void Peers::Discover(std::vector<Peer> peers)
{
    m_Peers = std::move(peers);
    std::vector<Bytes> items;
    for (const Peer& peer : m_Peers) {
        items.push_back(DiscoveryItem(peer));
        m_Driver.Indicate(kEventProbeResponse, ProbeEvent(peer.address, ProbeResponse(peer)));
    }
    m_Driver.Store(kOidDiscoveredDevices, DiscoveryItems(items));
    m_Driver.Indicate(kEventDiscoveryComplete);
}

bool Peers::AcceptLastAction()
{
    const Bytes list = m_Driver.Stored(kOidActionList);
    const uint32_t action = list.empty() ? 0 : list.U32(0);
    if (action != kProvisionAction && action != kNegotiationAction)
        return false;
    const Bytes data = list.Slice(list.U32(16), list.U32(12));
    const Mac peer = data.MacAt(action == kProvisionAction ? 4 : 60);
    if (std::ranges::find(m_Peers, peer, &Peer::address) == m_Peers.end())
        return false;

    // The answer repeats the request's WPS element.
    const Bytes elements = list.Slice(list.U32(8), list.U32(4));
    if (action == kProvisionAction) {
        m_Driver.Indicate(kEventProvisionResponse, ProvisionResponseEvent(peer, 0, 1, elements));
    } else {
        const uint32_t role = data.U32(44) > kIntent ? kGroupOwnerMode : kClientMode;
        m_Driver.Indicate(kEventNegotiationComplete, NegotiationCompleteEvent(peer, 0, role, elements));
    }
    return true;
}

Bytes NetworkRequest(uint32_t mode, std::string_view ssid, const Mac& address)
{
    Bytes request = Bytes().PutU32(0, ssid.size()).PutText(4, ssid).Put(40, Bytes::Words({1, 6, 7}));
    return request.PutU32(304, 1).PutU16(308, 6).PutU32(312, mode).Put(328, address);
}

Bytes ProvisionRequest(uint8_t configMethod, const std::vector<Mac>& peers)
{
    return ConnectRequest(0, {configMethod}, 80, peers);
}

Bytes NegotiationRequest(std::string_view ssid, uint32_t intent, uint32_t method, const std::vector<Mac>& peers)
{
    return ConnectRequest(1, Bytes::FromText(ssid).PutU32(36, intent).PutU32(44, method), 60, peers);
}

Bytes InvitationRequest(const Mac& groupOwner, std::string_view ssid, const std::vector<Mac>& peers)
{
    return ConnectRequest(2, Bytes(groupOwner).AddText(ssid), 40, peers);
}

} // namespace sim::p2p
