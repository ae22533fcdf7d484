#include "pan/pelno_adapter.h"

#include "base/lookup.h"
#include "base/trace.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

constexpr uint32_t kPeerAccepted = 1;

PairingMethod MethodOfConfig(uint16_t configMethods)
{
    if (configMethods & (kConfigDisplay | kConfigLabel))
        return PairingMethod::Display;
    if (configMethods & kConfigPushButton)
        return PairingMethod::PushButton;
    return configMethods & kConfigKeypad ? PairingMethod::Keypad : PairingMethod::None;
}

constexpr Mapping<PasswordId, PairingMethod> kRequestedMethods[] = {
    {PasswordId::RegistrarSpecified, PairingMethod::Display},
    {PasswordId::PushButton, PairingMethod::PushButton},
    {PasswordId::UserSpecified, PairingMethod::Keypad},
};

} // namespace

bool CPelnoAdapter::ProcessP2pEvent(const AdapterEvent& event)
{
    struct Row {
        EventCode code;
        const char* name;
        void (CPelnoAdapter::*handler)(ByteSpan payload);
    };
    static constexpr Row kRows[] = {
        {EventCode{104}, "WIFI_EVENT_PAN_P2P_PROVISION_DISCOVERY_RESPONSE", &CPelnoAdapter::OnProvisionResponse},
        {EventCode{105}, "WIFI_EVENT_PAN_P2P_PROVISION_DISCOVERY_REQUEST", &CPelnoAdapter::OnProvisionRequest},
        {EventCode{106}, "WIFI_EVENT_PAN_P2P_GO_NEGOTIATION_REQUEST", &CPelnoAdapter::OnNegotiationRequest},
        {EventCode{107}, "WIFI_EVENT_PAN_P2P_INVITATION_REQUEST", &CPelnoAdapter::OnInvitationRequest},
        {EventCode{108}, "WIFI_EVENT_PAN_P2P_GO_NEGOTIATION_COMPLETE", &CPelnoAdapter::OnNegotiationComplete},
        {EventCode{109}, "WIFI_EVENT_PAN_P2P_CONNECTION_TIMEOUT", &CPelnoAdapter::OnConnectionTimeout},
        {EventCode{110}, "WIFI_EVENT_PAN_P2P_DISCOVERY_COMPLETE", &CPelnoAdapter::OnDiscoveryComplete},
        {EventCode{112}, "WIFI_EVENT_PAN_PROBE_RSP_RECEIVED", &CPelnoAdapter::OnProbeResponse},
    };
    const auto row = std::ranges::find(kRows, event.code, &Row::code);
    if (row == std::end(kRows))
        return false;
    TRACE_INFO("Received event: %s\r\n", row->name);
    (this->*row->handler)(event.data);
    return true;
}

void CPelnoAdapter::OnProvisionResponse(ByteSpan payload)
{
    const auto response = m_p2pParser.ProcessPDResponseData(payload);
    if (!response)
        return;
    PulseProviderEvent(ProviderEvent::P2pProvisionResponse, AsBytes(*response));
    if (response->Outcome == P2pOutcome::Success && response->PeerWord == kPeerAccepted)
        m_P2pState = P2pConnectionState::ProvisionAccepted;
}

void CPelnoAdapter::OnProvisionRequest(ByteSpan payload)
{
    if (const auto request = m_p2pParser.ProcessPDRequestData(payload)) {
        const PAN_PEER_REQUEST_RECORD record{request->peer, 0, MethodOfConfig(request->configMethods)};
        PulseProviderEvent(ProviderEvent::P2pProvisionRequest, AsBytes(record));
    }
}

void CPelnoAdapter::OnNegotiationRequest(ByteSpan payload)
{
    if (const auto request = m_p2pParser.ProcessGONRequestData(payload)) {
        const PairingMethod method = Lookup(kRequestedMethods, request->passwordId).value_or(PairingMethod::None);
        const PAN_PEER_REQUEST_RECORD record{request->peer, 0, method};
        PulseProviderEvent(ProviderEvent::P2pNegotiationRequest, AsBytes(record));
    }
}

void CPelnoAdapter::OnInvitationRequest(ByteSpan payload)
{
    if (const auto invitation = m_p2pParser.ProcessInvitationRequestData(payload))
        PulseProviderEvent(ProviderEvent::P2pInvitationRequest, AsBytes(*invitation));
}

// Only a negotiation that succeeded is kept, and none has a part in a group that came before it. A failed outcome of
// another peer's leaves ours alone, and the driver may report the outcome that is held once more.
void CPelnoAdapter::OnNegotiationComplete(ByteSpan payload)
{
    auto record = payload.empty() ? std::nullopt : m_p2pParser.ProcessGONCompleteData(payload);
    if (!record)
        return DropNegotiation();
    if (record->Role == P2pRole::GroupOwner)
        CopyText(record->GroupSsid, m_GroupSsid);
    else if (record->Option != 0)
        record->Option = m_ConnectOption != 0;
    PulseProviderEvent(ProviderEvent::P2pNegotiationComplete, AsBytes(*record));

    if (record->Outcome != P2pOutcome::Success) {
        if (IsOurNegotiationPeer(record->Peer))
            DropNegotiation();
        return;
    }
    if (IsRepeatOfHeldNegotiation(*record))
        return;
    m_InFormedGroup = false;
    m_GoNegotiation = *record;
    AdoptNegotiatedMethod(*record);
    m_P2pState = P2pConnectionState::NegotiationComplete;
}

// Once the state has moved on from the negotiation, and no group of its is up, the same outcome again is the peer's new
// negotiation.
bool CPelnoAdapter::IsRepeatOfHeldNegotiation(const PAN_GO_NEGOTIATION_COMPLETE_RECORD& record) const
{
    const P2pConnectionState state = m_P2pState;
    const bool lasts = state == P2pConnectionState::NegotiationComplete ||
                       state == P2pConnectionState::RegistrarRunning || m_InFormedGroup;
    // The words that only the driver reads may differ from one report to the next.
    return lasts && m_GoNegotiation && m_GoNegotiation->Peer == record.Peer && m_GoNegotiation->Role == record.Role &&
           m_GoNegotiation->Method == record.Method;
}

void CPelnoAdapter::AdoptNegotiatedMethod(const PAN_GO_NEGOTIATION_COMPLETE_RECORD& record)
{
    m_wpsMethod->DestMACAddress = record.Peer;
    TraceMacAddress(record.Peer, "CPelnoAdapter::ProcessAdapterSpecificEvent - m_wpsMethod.DestMACAddress");
    m_wpsMethod->Method = record.Method == PairingMethod::PushButton ? PasswordId::PushButton : PasswordId::DefaultPin;
    if (const auto wsc = WscPlugin(); wsc && record.Role == P2pRole::GroupOwner)
        wsc->SetWpsMethod(ToNumber(m_wpsMethod->Method), true);
}

void CPelnoAdapter::OnConnectionTimeout(ByteSpan)
{
    PulseProviderEvent(ProviderEvent::P2pConnectionTimeout);
    ForgetGroupFormation();
}

void CPelnoAdapter::OnDiscoveryComplete(ByteSpan)
{
    PulseProviderEvent(ProviderEvent::P2pDiscoveryComplete);
}

void CPelnoAdapter::OnProbeResponse(ByteSpan payload)
{
    const auto event = ReadPadded<PAN_PROBE_EVENT>(payload);
    if (const auto result = m_FrameCache.Put(event.Sender, Clip(payload, sizeof(event), event.FrameLength));
        result != CFrameCache::PutResult::Stored) {
        TRACE_SEVERE("CPelnoAdapter::ProcessAdapterSpecificEvent - AddFrame failed with error %lu\r\n",
                     ULong(ToNumber(result)));
    }
}

} // namespace tavrix
