#include "host/status_events.h"

namespace tavrix {
namespace {

struct StatusEvent {
    const char* name;
    EventCode code = EventCode::None;
    ProviderEvent providerEvent = {};
};

constexpr StatusEvent kEvents[] = {
    {"Global\\OLVAST_LINK_UP_EVENT", EventCode::LinkUp, ProviderEvent::LinkUp},
    {"Global\\OLVAST_LINK_DOWN_EVENT", EventCode::LinkDown, ProviderEvent::LinkDown},
    {"Global\\OLVAST_BIND_EVENT", EventCode::Bind, ProviderEvent::Bind},
    {"Global\\OLVAST_UNBIND_EVENT", EventCode::Unbind, ProviderEvent::Unbind},
    {"Global\\OLVAST_SUSPEND_EVENT", EventCode::Suspend, ProviderEvent::Suspend},
    {"Global\\OLVAST_RESUME_EVENT", EventCode::Resume, ProviderEvent::Resume},
    {"Global\\OLVAST_RF_TOGGLE_EVENT", EventCode::RadioToggle, ProviderEvent::RadioToggle},
    {"Global\\OLVAST_LOGOFF_EVENT", EventCode::Logoff, ProviderEvent::Logoff},
    {"Global\\OLVAST_PROFILE_FAIL_EVENT", EventCode::ConnectionAttemptFailed, ProviderEvent::ProfileFail},
    {"Global\\OLVAST_REGISTRATION_EVENT", EventCode::Registration, ProviderEvent::Registration},
    {"Global\\OLVAST_ADAPTER_STATE_EVENT", EventCode::AdapterState, ProviderEvent::AdapterState},
    {"Global\\OLVAST_START_SCAN_EVENT", EventCode::StartScan, ProviderEvent::StartScan},
    {"Global\\OLVAST_END_SCAN_EVENT", EventCode::EndScan, ProviderEvent::EndScan},
    {"Global\\OLVAST_ASSOC_START_EVENT", EventCode::AssociationStart, ProviderEvent::AssociationStart},
    {"Global\\OLVAST_ROAM_START_EVENT", EventCode::RoamStart, ProviderEvent::RoamStart},
    {"Global\\OLVAST_ROAM_END_EVENT", EventCode::RoamEnd, ProviderEvent::RoamEnd},
    {"Global\\OLVAST_DISASSOC_START_EVENT", EventCode::DisassociationStart, ProviderEvent::DisassociationStart},
    {"Global\\OLVAST_CONN_START_EVENT", EventCode::ConnectionStart, ProviderEvent::ConnectionStart},
    {"Global\\OLVAST_CONN_END_EVENT", EventCode::ConnectionEnd, ProviderEvent::ConnectionEnd},
    {"Global\\OLVAST_NETWORK_STATE_CHANGE_EVENT", EventCode::HostedNetworkState, ProviderEvent::NetworkStateChange},
    {"Global\\OLVAST_PEER_STATE_CHANGE_EVENT", EventCode::HostedNetworkPeerState, ProviderEvent::PeerStateChange},
    {"Global\\OLVAST_RADIO_STATE_CHANGE_EVENT", EventCode::HostedNetworkRadioState, ProviderEvent::RadioStateChange},

    // Only kept in existence, so that programs can open them; those that are pulsed at all are pulsed by name.
    {"Global\\OLVAST_NDIS_5_1_OID_EVENT"},
    {"Global\\OLVAST_PREEMPTIVE_ROAM_EVENT"},
    {"Global\\TAVRIX_WLAN_NETWORK_EXCLUDE_EVT"},
    {"Global\\OLVAST_XP_REG_MON_EVENT"},
};

} // namespace

StatusEvents::StatusEvents()
{
    for (const StatusEvent& event : kEvents)
        m_Events.push_back(Event::Shared(ResetMode::Manual, event.name));
}

std::optional<ProviderEvent> StatusEvents::Pulse(EventCode code) const
{
    if (code == EventCode::ProfileFailed2 || code == EventCode::ProfileFailed4)
        code = EventCode::ConnectionAttemptFailed;
    const auto* event = std::ranges::find(kEvents, code, &StatusEvent::code);
    if (code == EventCode::None || event == std::end(kEvents))
        return std::nullopt;
    m_Events[event - kEvents].Pulse();
    return event->providerEvent;
}

} // namespace tavrix
