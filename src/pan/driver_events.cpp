// What the driver reports of the access point and its devices.

#include "pan/pelno_adapter.h"

#include "base/trace.h"
#include "pan/driver_kinds.h"

namespace tavrix {
namespace {

constexpr char kClientJoinedEvent[] = "Global\\TAVRIX_STATUS_PAN_CLIENT_JOINED";

// The driver's event for a join begins with another address, and other programs get the client's in both places.
constexpr size_t kJoinedClientOffset = 6;

constexpr uint32_t kFirstStopReason = 0xFF000000;
constexpr uint32_t kLastStopReason = 0xFF00000E;
constexpr uint32_t kStoppedForWimax = 0xFF000005;

// A channel switch reports two of these.
struct PAN_CHANNEL {
    uint32_t Kind;
    uint16_t Number;
    uint16_t Reserved;
};
static_assert(sizeof(PAN_CHANNEL) == 8);

} // namespace

void CPelnoAdapter::PulsePanEvent(std::string_view name)
{
    if (name == kClientJoinedEvent)
        TRACE_INFO("CPelnoAdapter::PulsePanEvent- got TAVRIX_STATUS_PAN_CLIENT_JOINED\r\n");
    PulseNamedEvent(std::string(name));
}

void CPelnoAdapter::PulseClientConnectionChanged()
{
    PulsePanEvent("Global\\TAVRIX_STATUS_PAN_CLIENT_CONNECTION_CHANGED");
}

void CPelnoAdapter::ProcessAdapterSpecificEvent(const AdapterEvent& event)
{
    EndGroupThatAResetEnded();
    // An event without a handler goes to the provider as it came.
    struct Row {
        EventCode code;
        const char* name;
        const char* namedEvent; // Null for none.
        void (CPelnoAdapter::*handler)(ByteSpan payload);
        ProviderEvent providerEvent = {};
    };
    static constexpr Row kRows[] = {
        {EventCode{96}, "WIFI_EVENT_PAN_PROBE_REQ_RECEIVED", "Global\\TAVRIX_STATUS_PAN_PROBE_REQ_RECEIVED",
         &CPelnoAdapter::OnProbeRequest},
        {EventCode{97}, "WIFI_EVENT_PAN_CLIENT_JOINED", kClientJoinedEvent, &CPelnoAdapter::OnClientJoined},
        {EventCode{98}, "WIFI_EVENT_PAN_CLIENT_LEFT", "Global\\TAVRIX_STATUS_PAN_CLIENT_LEFT", nullptr,
         ProviderEvent::PanClientLeft},
        {EventCode{99}, "WIFI_EVENT_PAN_TEMPORAL_DISCONNECT_START",
         "Global\\TAVRIX_STATUS_PAN_TEMPORAL_DISCONNECT_START", nullptr, ProviderEvent::PanTemporalDisconnectStart},
        {EventCode{100}, "WIFI_EVENT_PAN_TEMPORAL_DISCONNECT_DONE",
         "Global\\TAVRIX_STATUS_PAN_TEMPORAL_DISCONNECT_DONE", nullptr, ProviderEvent::PanTemporalDisconnectDone},
        {EventCode{101}, "WIFI_EVENT_PAN_IBSS_REJECTION_BY_PAN", "Global\\TAVRIX_STATUS_PAN_IBSS_REJECTION_BY_PAN",
         nullptr, ProviderEvent::IbssRejectedByPan},
        {EventCode{102}, "WIFI_EVENT_PAN_PAN_REJECTION_BY_IBSS", "Global\\TAVRIX_STATUS_PAN_PAN_REJECTION_BY_IBSS",
         nullptr, ProviderEvent::PanRejectedByIbss},
        {EventCode{103}, "WIFI_EVENT_PAN_STOP_AP", nullptr, &CPelnoAdapter::OnAccessPointStopped},
        {EventCode{117}, "WIFI_EVENT_PAN_CHANNEL_SWITCH", nullptr, &CPelnoAdapter::OnChannelSwitch},
    };

    if (ProcessP2pEvent(event))
        return;
    const auto row = std::ranges::find(kRows, event.code, &Row::code);
    if (row == std::end(kRows)) {
        TRACE_INFO("Received unexpected event: %04X\r\n", ToNumber(event.code));
        return CBasicabgAdapter::ProcessAdapterSpecificEvent(event);
    }

    TRACE_INFO("Received event: %s\r\n", row->name);
    if (row->namedEvent)
        PulsePanEvent(row->namedEvent);
    if (row->handler)
        (this->*row->handler)(event.data);
    else
        PulseProviderEvent(row->providerEvent, event.data);
}

void CPelnoAdapter::OnProbeRequest(ByteSpan payload)
{
    constexpr size_t kPadding = 4;
    SendEventMsgToKmmdl(kMessageProbeRequestReceived, payload);
    if (payload.empty())
        return PulseProviderEvent(ProviderEvent::PanProbeRequest);

    auto head = ReadPadded<PAN_PROBE_EVENT>(payload);
    const ByteSpan elements = Clip(payload, sizeof(head), head.FrameLength);
    head.Reserved = 0;
    head.FrameLength = static_cast<uint32_t>(elements.size());
    Bytes copy = ByteWriter().Write(head).WriteBytes(elements).WriteZeros(kPadding).ToBytes();
    copy.resize(std::max(copy.size(), payload.size()));
    PulseProviderEvent(ProviderEvent::PanProbeRequest, copy);
    m_DeviceList.AddDevice(m_Record.mac, payload);
}

void CPelnoAdapter::OnClientJoined(ByteSpan payload)
{
    Bytes joined(payload.begin(), payload.end());
    if (const auto client = ReadAt<MacAddress>(payload, kJoinedClientOffset))
        WriteAt(joined, 0, *client);
    PulseProviderEvent(ProviderEvent::PanClientJoined, joined);

    const bool needsKey = IsPskMode(CWifiIHVProfileCrypt(*this)->AuthMode);
    const bool comesForWps = needsKey && IsClientJoinedForWps(joined);
    if (comesForWps && !MayRegisterJoiner())
        return;
    if (!comesForWps || !StartWPSRegistrarRegistration())
        SendEventMsgToKmmdl(kMessagePanClientJoined, joined);
}

// A client that joins a protected network with open authentication has come to be given the key.
bool CPelnoAdapter::IsClientJoinedForWps(ByteSpan payload)
{
    const auto client = ReadAt<MacAddress>(payload, kJoinedClientOffset);
    if (!client)
        return false;
    const OidResult list = m_Driver.Query(Oid::PanDeviceList, kDeviceListQuerySize);
    if (!list)
        return false;
    for (const DriverDevice& device : SplitConnectedDevices(list.Received())) {
        if (device.entry.Address != *client)
            continue;
        if (device.entry.AuthMode == DriverAuthMode::Wpa2Psk)
            return false;
        if (device.entry.AuthMode == DriverAuthMode::Open) {
            TRACE_INFO("Genarating TAVRIX_WIFI_EVENT_CLIENT_JOINED_FOR_WPS event");
            PulseProviderEvent(ProviderEvent::PanClientJoinedForWps, payload);
            return true;
        }
    }
    return false;
}

void CPelnoAdapter::OnAccessPointStopped(ByteSpan payload)
{
    if (m_ServesAsGroupOwner)
        EndFormedGroup();
    if (payload.empty())
        return PulseProviderEvent(ProviderEvent::PanStopped);

    const auto reason = ReadPadded<uint32_t>(payload);
    const bool isKnown = reason >= kFirstStopReason && reason <= kLastStopReason;
    const uint32_t reported = isKnown ? reason - kFirstStopReason + 1 : 0;
    PulseProviderEvent(ProviderEvent::PanStopped, AsBytes(reported));
    if (reason == kStoppedForWimax) {
        PulsePanEvent("Global\\TAVRIX_STATUS_PAN_STOP_AP_REASON_WIMAX");
        PulseProviderEvent(ProviderEvent::PanStoppedForWimax, payload);
    }
}

void CPelnoAdapter::OnChannelSwitch(ByteSpan payload)
{
    if (payload.empty())
        return PulseProviderEvent(ProviderEvent::PanChannelSwitch);

    auto channels = ReadPadded<std::array<PAN_CHANNEL, 2>>(payload);
    for (PAN_CHANNEL& channel : channels)
        channel = {ToClientKind(channel.Kind), channel.Number, 0};
    PulseProviderEvent(ProviderEvent::PanChannelSwitch, AsBytes(channels));
}

} // namespace tavrix
