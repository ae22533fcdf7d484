#include "pan/pelno_adapter.h"

#include "pan/p2p/connect_actions.h"
#include "pan/pan_trace.h"

namespace tavrix {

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
    if (std::exchange(m_InFormedGroup, false))
        ForgetGroupFormation();
}

void CPelnoAdapter::ForgetGroupFormation()
{
    m_P2pState = P2pConnectionState::Idle;
    m_GoNegotiation = {};
    m_InFormedGroup = false;
    *m_wpsMethod = kNoWpsMethod;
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
    if (!settings->peers.empty())
        TraceMacAddress(m_wpsMethod->DestMACAddress, "CPelnoAdapter::SetP2pConnectAction - m_wpsMethod.DestMACAddress");
    m_P2pState = P2pConnectionState::CredentialsReady;
    return Status::Success;
}

} // namespace tavrix
