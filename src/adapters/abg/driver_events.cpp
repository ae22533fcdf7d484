// What the driver reports from the air, on its way to other processes. An event too short for its fields is dropped.

#include "adapters/abg/abg_adapter.h"

#include "adapters/abg/driver_event_codes.h"
#include "adapters/voice/qos_driver_interface.h"
#include "base/lookup.h"
#include "base/text.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr uint32_t kTghMessageId = 285643;
constexpr uint32_t kTgkMessageId = 285644;
constexpr uint32_t kThrottlingMessageId = 0x800403DF;

constexpr size_t kShortestEventWithData = 3;

struct EXCLUSION_EVENT {
    uint8_t Unused[12];
    char Name[32];
    uint32_t Reasons;
};
static_assert(sizeof(EXCLUSION_EVENT) == 48);

constexpr uint32_t kExcludedByDriver = 0x80000000;
constexpr uint32_t kOtherReportedExclusions = 0x0401001E;

struct ExclusionMessage {
    uint32_t reason;
    uint32_t messageId;
    const char* textAfterName;
};

constexpr ExclusionMessage kExclusionMessages[] = {
    {0x20000, 0x800403B6, " is excluded due to failed associations."},
    {0x40000, 0x800403B7, " is excluded due to failed 802.11 authentication."},
    {0x80000, 0x800403B8,
     " is excluded due to at least two detected TKIP Michael Integrity Check failures within 60 seconds."},
    {0x100000, 0x800403B9, " is excluded due to the receiving of a Class 2 frame from a non-authenticated station."},
    {0x200000, 0x800403BA,
     " is excluded due to the receiving of a Class 3 frame from a non-associated, but authenticated, station."},
    {0x400000, 0x800403BB, " is excluded due to re-association failure."},
    {0x800000, 0x800403BC, " is excluded due to invalid Information Element."},
    {0x1000000, 0x800403BD, " is excluded due to EAPOL-Key protocol 4-way handshake failure."},
    {0x2000000, 0x800403BE, " is excluded due to 802.1X authentication failure."},
};

constexpr Mapping<EventCode, EventBit> kEventBits[] = {
    {EventCode::ConnectionAttemptFailed, EventBit::ProfileFail},
    {EventCode::ProfileFailed2, EventBit::ProfileFail},
    {EventCode::ProfileFailed4, EventBit::ProfileFail},
    {kHardwareRadioSwitchEvent, EventBit::RadioToggle},
    {EventCode::RadioToggle, EventBit::RadioToggle},
    {kExcludeListChangedEvent, EventBit::NetworkExcluded},
    {kAssociationStatusEvent, EventBit::LinkUp},
    {EventCode::LinkUp, EventBit::LinkUp},
    {kRadarCheckEvent, EventBit::RadarCheck},
    {kRadarDetectedEvent, EventBit::RadarDetected},
    {kChannelSwitchEvent, EventBit::ChannelSwitch},
    {EventCode::LinkDown, EventBit::LinkDown},
    {EventCode::Bind, EventBit::Bind},
    {EventCode::Unbind, EventBit::Unbind},
    {EventCode::Registration, EventBit::Registration},
    {EventCode::AdapterState, EventBit::AdapterState},
    {EventCode::StartScan, EventBit::StartScan},
    {EventCode::EndScan, EventBit::EndScan},
};

void LogForUser(uint32_t messageId, const std::string& text, const char* secondText = nullptr)
{
    EvTraceString(TraceLevel::LogFailure, messageId, text.c_str(), secondText);
}

void LogExclusion(const EXCLUSION_EVENT& exclusion)
{
    const std::string name(TextOf(exclusion.Name));
    TRACE_INFO("Nelwa - driver excluding %s!", name.c_str());
    const auto message =
        std::ranges::find_if(kExclusionMessages, [&](const auto& row) { return exclusion.Reasons & row.reason; });
    if (message != std::end(kExclusionMessages) && IsTraceRegistered())
        LogForUser(message->messageId, name + message->textAfterName, name.c_str());
}

// Whether other processes are to hear of this change to the exclusion list.
bool ReviewExclusion(ByteSpan data)
{
    if (data.size() < kShortestEventWithData)
        return true;
    const auto exclusion = ReadAt<EXCLUSION_EVENT>(data);
    if (exclusion && (exclusion->Reasons & kExcludedByDriver))
        LogExclusion(*exclusion);
    return exclusion && (exclusion->Reasons & (kExcludedByDriver | kOtherReportedExclusions));
}

} // namespace

bool CBasicabgAdapter::IsEventAllowed(EventCode code) const
{
    const auto bit = Lookup(kEventBits, code);
    return !bit || IsInEventMask(*bit);
}

void CBasicabgAdapter::ProcessAdapterSpecificEvent(const AdapterEvent& event)
{
    using Self = CBasicabgAdapter;
    struct Row {
        EventCode code;
        void (Self::*handler)(ByteSpan data);
        const char* trace = nullptr;
        TraceLevel level = TraceLevel::Information;
    };
    static constexpr Row kRows[] = {
        {kHardwareRadioSwitchEvent, &Self::OnHardwareRadioSwitch,
         "Nelwa - Got a WIFI_EVENT_HARDWARE_RADIO_SWITCH - HW toggle event!"},
        {kRadioToggleEvent, &Self::OnRadioToggle},
        {kExcludeListChangedEvent, &Self::OnExcludeListChanged, "Nelwa - Got a exclude list changed event!"},
        {kAssociationStatusEvent, &Self::OnAssociationStatus},
        {kScanCompleteEvent, &Self::OnScanEnded, "Nelwa - Got a scan complete event!", TraceLevel::Failure},
        {EventCode::EndScan, &Self::OnScanEnded, "Nelwa - Got an end scan event!"},
        {kRadarCheckEvent, &Self::OnRadarCheck},
        {kRadarDetectedEvent, &Self::OnRadarDetected},
        {kChannelSwitchEvent, &Self::OnChannelSwitch},
        {kTgkReportEvent, &Self::OnTgkReport},
        {kAdHocRefusedEvent, &Self::OnAdHocRefused, "Nelwa - Got an Adhoc Status event!"},
        {kAdHocNotAllowedEvent, &Self::OnAdHocNotAllowed, "Nelwa - Got an Adhoc Not Allowed event!"},
        {kRoamingEvent, &Self::OnRoaming, "Nelwa - Got a WIFI_EVENT_ROAMING event!"},
        {kThermalThrottlingEvent, &Self::ProcessTemperatureThrottlingEvent,
         "Nelwa - Got a WIFI_EVENT_THERMAL_THROTTLING event!"},
        {EventCode::ConnectionEnd, &Self::OnConnectionEnd, "ADAPTER_STATUS_EVENT_CONN_END"},
        {EventCode::ConnectionSuccess, &Self::OnConnectionSuccess},

        // For the plug-ins
        {kAssociationStartEvent, &Self::OnAssociationStart, "Received WIFI_EVENT_APP_ASSOCIATION_START"},
        {kAssociationCompleteEvent, &Self::OnAssociationComplete, "Received WIFI_EVENT_APP_ASSOCIATION_COMPLETE"},
        {kSendPacketCompleteEvent, &Self::OnSendPacketComplete, "Received WIFI_EVENT_CCX_SDK_SEND_PACKET_COMPLETE"},
        {kIappPacketReceivedEvent, &Self::ForwardAs<kPluginIappPacketReceived>,
         "Received WIFI_EVENT_CCX_SDK_IAPP_PACKET_RECEIVED"},
        {kRoamStartEvent, &Self::OnRoamStart, "Received WIFI_EVENT_APP_ROAM_START"},
        {kRoamCompleteEvent, &Self::ForwardAs<kPluginRoamComplete>, "Received WIFI_EVENT_APP_ROAM_COMPLETE"},
        {kRadioMeasurementReportEvent, &Self::ForwardAs<kPluginRadioMeasurementReport>,
         "Received WIFI_EVENT_CCX_SDK_RM_REPORT"},
        {kDisassociationEvent, &Self::ForwardAs<kPluginDisassociation, kDisassociationEvent>,
         "Received WIFI_EVENT_APP_DISASSOCIATION"},
    };

    const auto row = std::ranges::find(kRows, event.code, &Row::code);
    if (row == std::end(kRows))
        return ProcessVoiceEvent(event);
    if (row->trace)
        TRACE_AT(row->level, "%s", row->trace);
    (this->*row->handler)(event.data);
}

void CBasicabgAdapter::Publish(const char* name, EventBit bit, ProviderEvent event, ByteSpan data) const
{
    PulseGlobalEvent(name, bit);
    PulseProviderEvent(event, data);
}

void CBasicabgAdapter::OnHardwareRadioSwitch(ByteSpan data)
{
    ProcessHWRadioSwitchEvent(data);
    OnRadioToggle({});
}

void CBasicabgAdapter::OnRadioToggle(ByteSpan data)
{
    SettleProfileApplication();
    Publish("Global\\OLVAST_RF_TOGGLE_EVENT", EventBit::RadioToggle, ProviderEvent::RadioToggle, data);
}

void CBasicabgAdapter::OnExcludeListChanged(ByteSpan data)
{
    if (Settings().GetExcludeEnable() && ReviewExclusion(data))
        Publish("Global\\TAVRIX_WLAN_NETWORK_EXCLUDE_EVT", EventBit::NetworkExcluded, ProviderEvent::NetworkExcluded);
}

void CBasicabgAdapter::OnAssociationStatus(ByteSpan)
{
    SetAssociationStatus();
    m_StatusFlagB = true;
}

void CBasicabgAdapter::OnScanEnded(ByteSpan)
{
    GetScanList();
}

void CBasicabgAdapter::OnRadarCheck(ByteSpan data)
{
    const auto state = ReadAt<uint32_t>(data);
    if (!state)
        return;
    SetAssociationStatus();
    if (*state == 1) {
        LogForUser(kTghMessageId, "TGh radar check turned ON.");
        Publish("Global\\OLVAST_TGH_CHECK_ON_EVENT", EventBit::RadarCheck, ProviderEvent::RadarCheckOn);
    } else {
        LogForUser(kTghMessageId, "TGh radar check turned OFF.");
        Publish("Global\\OLVAST_TGH_CHECK_OFF_EVENT", EventBit::RadarCheck, ProviderEvent::RadarCheckOff);
    }
    m_StatusFlagB = true;
}

void CBasicabgAdapter::OnRadarDetected(ByteSpan data)
{
    if (const auto channel = ReadAt<uint16_t>(data)) {
        LogForUser(kTghMessageId, Format("Radar detected on channel %d.", *channel));
        Publish("Global\\OLVAST_TGH_RADAR_DETECTED_EVENT", EventBit::RadarDetected, ProviderEvent::RadarDetected);
    }
}

void CBasicabgAdapter::OnChannelSwitch(ByteSpan data)
{
    if (const auto channel = ReadAt<uint16_t>(data)) {
        LogForUser(kTghMessageId, Format("IBSS TGh channel switched to %d.", *channel));
        Publish("Global\\OLVAST_TGH_CHANNEL_SWITCH_EVENT", EventBit::ChannelSwitch, ProviderEvent::TghChannelSwitch);
    }
}

void CBasicabgAdapter::OnTgkReport(ByteSpan data)
{
    if (const auto report = Slice(data, sizeof(uint32_t), ReadPadded<uint32_t>(data))) {
        LogForUser(kTgkMessageId, "TGk report notification.");
        PulseProviderEvent(ProviderEvent::TgkReport, *report);
    }
}

void CBasicabgAdapter::ReportAdHocRejection(uint32_t messageId, const char* text)
{
    SetAssociationStatus();
    LogForUser(messageId, text);
    Publish(kIbssRejectedEventName, EventBit::IbssRejected, ProviderEvent::IbssRejected);
}

void CBasicabgAdapter::OnAdHocRefused(ByteSpan)
{
    ReportAdHocRejection(kIbssPolicyMessageId, "IBSS profile rejected due to policy.");
}

void CBasicabgAdapter::OnAdHocNotAllowed(ByteSpan)
{
    ReportAdHocRejection(kIbssSkuMessageId, "IBSS profile rejected due to adapter SKU.");
}

void CBasicabgAdapter::OnRoaming(ByteSpan)
{
    Publish("Global\\OLVAST_DEVICE_ROAMING_EVENT", EventBit::DeviceRoaming, ProviderEvent::DeviceRoaming);
}

void CBasicabgAdapter::ProcessTemperatureThrottlingEvent(ByteSpan data)
{
    constexpr size_t kEventSize = 8;
    TRACE_INFO("ProcessTemperatureThrottlingEvent\n");
    if (data.size() >= kEventSize && ReadPadded<uint32_t>(data) != 0) {
        TRACE_INFO("Thermal Throttling Active\n");
        LogForUser(kThrottlingMessageId, "The wireless adapter's thermal throttling is active.");
    }
}

void CBasicabgAdapter::OnConnectionEnd(ByteSpan)
{
    if (CWifiIHVProfileCrypt(*this)->ProfileOptions & kProfileOptionLaunchApplication) {
        TRACE_INFO("LAUNCH_APP_ENABLE");
        PulseNamedEvent("Global\\TAVRIX_CONN_APP_LAUNCH");
    }
}

void CBasicabgAdapter::OnConnectionSuccess(ByteSpan)
{
    if (IsPanAdapter())
        return;
    TRACE_INFO("ADAPTER_STATUS_EVENT_CONN_SUCCESS");
    SendComputerName();
}

void CBasicabgAdapter::ProcessLinkUpEvent()
{
    TRACE_INFO("inside CBasicabgAdapter::ProcessLinkUpEvent");
    SetAssociationStatus();
    m_LinkUp = true;
    if (m_ConnectionPending)
        SettleProfileApplication();
    SaveLegacyProfile();
}

void CBasicabgAdapter::ProcessLinkDownEvent()
{
    SetAssociationStatus();
    SaveLegacyProfile();
    QosProcessLinkDown(m_Host.TrafficStreams());
}

void CBasicabgAdapter::ProcessResumeEvent()
{
    RestorePowerState();
    SetAssociationStatus();
}

void CBasicabgAdapter::SaveLegacyProfile()
{
    if (!std::exchange(m_LegacyProfileSaved, true))
        Settings().WriteLegacyProfile(*CWifiIHVProfileCrypt(*this, ProfileAccess::Write));
}

} // namespace tavrix
