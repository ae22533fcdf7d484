#include "pan/pelno_adapter.h"

#include "base/scope_exit.h"
#include "base/thread.h"
#include "pan/p2p/connect_actions.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

std::vector<MacAddress> AddressesIn(ByteSpan peers)
{
    std::vector<MacAddress> addresses;
    for (size_t offset = 0; const auto address = ReadAt<MacAddress>(peers, offset); offset += sizeof(MacAddress))
        addresses.push_back(*address);
    return addresses;
}

} // namespace

Reply CPelnoAdapter::SetP2pConnectAction(const Request& request)
{
    const auto head = ReadAt<PAN_CONNECT_REQUEST>(request.Data());
    if (!head)
        return Reply::Failure(Status::InvalidRequest);

    const ByteSpan data = Clip(request.Data(), sizeof(*head));
    switch (head->Action) {
    case ConnectAction::ProvisionDiscovery:
        return Reply::Of(SendAction(ConstructProvisionDiscoveryAction(data), P2pConnectionState::ProvisionRequested));
    case ConnectAction::Negotiation:
        return Reply::Of(StartGroupFormation(data, head->SendNegotiationRequest != 0));
    case ConnectAction::Invitation:
        return Reply::Of(SendAction(ConstructInvitationAction(data), P2pConnectionState::InvitationSent));
    }
    return Reply::Success();
}

Reply CPelnoAdapter::AbortGroupFormationRequest(const Request&)
{
    const Status status = OidP2pAbortGroupFormation();
    ForgetGroupFormation();
    return Reply::Of(status);
}

// Left in place, a negotiation would let a device that joins a later access point be registered, and given its key.
void CPelnoAdapter::EndFormedGroup()
{
    if (m_InFormedGroup)
        ForgetGroupFormation();
}

void CPelnoAdapter::ForgetGroupFormation()
{
    DropNegotiation();
    m_InFormedGroup = false;
    *m_wpsMethod = kNoWpsMethod;
    m_NegotiationPeers.clear();
}

// With no negotiation held, the group that stays marked arms nothing.
void CPelnoAdapter::DropNegotiation()
{
    m_P2pState = P2pConnectionState::Idle;
    m_GoNegotiation.reset();
}

// The reset comes without the main lock, and must not wait for it: a step may hold it for seconds, and the
// pre-association workers call the service under it. Counted, the reset has ended the group at once; what is left of
// the negotiation goes now when the lock is free, else as soon as it is.
void CPelnoAdapter::EndGroupAtReset()
{
    ++m_Resets;
    CQ17CriticalSection& mainLock = m_Host.MainLock();
    if (mainLock.TryEnter()) {
        const ScopeExit leave([&] { mainLock.Leave(); });
        EndGroupThatAResetEnded();
        return;
    }
    const bool waits = StartDetachedThread([weak = WeakAs<CPelnoAdapter>(), &mainLock] {
        CAutoLock lock(mainLock);
        if (const auto adapter = weak.lock(); adapter && !adapter->IsRetired())
            adapter->EndGroupThatAResetEnded();
    });
    if (!waits)
        TRACE_FAILURE("CPelnoAdapter::AdapterReset - no thread waits for the main lock: the group's negotiation is "
                      "forgotten at the adapter's next step\r\n");
}

void CPelnoAdapter::EndGroupThatAResetEnded()
{
    if (m_InFormedGroup && m_FormedGroupResets != m_Resets)
        ForgetGroupFormation();
}

bool CPelnoAdapter::IsOurNegotiationPeer(const MacAddress& peer) const
{
    if (peer == MacAddress{})
        return true;
    if (m_GoNegotiation)
        return peer == m_GoNegotiation->Peer;
    return m_NegotiationPeers.empty() || std::ranges::find(m_NegotiationPeers, peer) != m_NegotiationPeers.end();
}

bool CPelnoAdapter::MayRegisterJoiner() const
{
    return m_InFormedGroup && HasNegotiatedRole(P2pRole::GroupOwner) &&
           m_P2pState == P2pConnectionState::NegotiationComplete;
}

Status CPelnoAdapter::SendAction(const std::optional<Bytes>& actionList, P2pConnectionState next)
{
    const Status status = actionList ? OidP2pSetActionList(*actionList) : Status::InvalidRequest;
    if (status == Status::Success)
        m_P2pState = next;
    return status;
}

// Without a request of our own, the credentials let the driver answer a peer's.
Status CPelnoAdapter::StartGroupFormation(ByteSpan connectData, bool sendRequest)
{
    const auto settings = ReadNegotiationSettings(connectData);
    const auto credentials = settings ? ConstructCredentialsReadyData(*settings) : std::nullopt;
    if (!credentials)
        return Status::InvalidRequest;

    if (sendRequest) {
        const auto actionList = ConstructGONegotiationActionData(*settings, DeviceInfoElement());
        if (!actionList)
            return Status::InvalidRequest;
        if (const Status status = OidP2pSetActionList(*actionList); status != Status::Success)
            return status;
    }
    if (const Status status = OidP2pCredentialsReady(*credentials); status != Status::Success)
        return status;

    m_GroupSsid = settings->ssid;
    m_ConnectOption = settings->option;
    m_wpsMethod = settings->wpsMethod;
    m_NegotiationPeers = AddressesIn(settings->peers);
    // The outcome that the driver reports next is this negotiation's, and no repeat of one held before. The group of
    // the one before is not this negotiation's: its end must leave these credentials alone.
    m_GoNegotiation.reset();
    m_InFormedGroup = false;
    if (!settings->peers.empty())
        TraceMacAddress(m_wpsMethod->DestMACAddress, "CPelnoAdapter::SetP2pConnectAction - m_wpsMethod.DestMACAddress");
    m_P2pState = P2pConnectionState::CredentialsReady;
    return Status::Success;
}

} // namespace tavrix
