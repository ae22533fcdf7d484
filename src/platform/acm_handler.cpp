#include "platform/acm_handler.h"

#include "base/named_objects.h"
#include "base/os_version.h"
#include "base/scope_exit.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr DWORD kClientVersion = 1;

constexpr char kAutoConfigEvent[] = "Global\\OLVAST_XP_REG_MON_EVENT";
constexpr char kNetworkExcludeEvent[] = "Global\\TAVRIX_WLAN_NETWORK_EXCLUDE_EVT";
constexpr char kProfileUpdateEvent[] = "Global\\TAVRIX_WLAN_PROFILE_UPDATE_EVENT";
constexpr char kSoftApOnEvent[] = "Global\\TAVRIX_STATUS_PAN_SOFT_AP_ON";
constexpr char kSoftApOffEvent[] = "Global\\TAVRIX_STATUS_PAN_SOFT_AP_OFF";

struct Conversion {
    DWORD notification;
    EventCode event;
    const char* pulse = nullptr;
};

constexpr Conversion kAcmConversions[] = {
    {wlan_notification_acm_autoconf_enabled, EventCode::None, kAutoConfigEvent},
    {wlan_notification_acm_autoconf_disabled, EventCode::None, kAutoConfigEvent},
    {wlan_notification_acm_scan_complete, EventCode::EndScan},
    {wlan_notification_acm_connection_start, EventCode::ConnectionStart},
    {wlan_notification_acm_connection_complete, EventCode::ConnectionEnd},
    {wlan_notification_acm_connection_attempt_fail, EventCode::ConnectionAttemptFailed},
    {wlan_notification_acm_filter_list_change, EventCode::None, kNetworkExcludeEvent},
    {wlan_notification_acm_profile_change, EventCode::None, kProfileUpdateEvent},
    {wlan_notification_acm_profiles_exhausted, EventCode::None, kProfileUpdateEvent},
};

constexpr Conversion kMsmConversions[] = {
    {wlan_notification_msm_associating, EventCode::AssociationStart},
    {wlan_notification_msm_associated, EventCode::LinkUp},
    {wlan_notification_msm_connected, EventCode::ConnectionSuccess},
    {wlan_notification_msm_roaming_start, EventCode::RoamStart},
    {wlan_notification_msm_roaming_end, EventCode::RoamEnd},
    {wlan_notification_msm_radio_state_change, EventCode::RadioToggle},
    {wlan_notification_msm_disassociating, EventCode::DisassociationStart},
    {wlan_notification_msm_disconnected, EventCode::LinkDown},
    {wlan_notification_msm_peer_join, EventCode::LinkUp},
};

constexpr Conversion kHostedNetworkConversions[] = {
    {wlan_hosted_network_state_change, EventCode::HostedNetworkState},
    {wlan_hosted_network_peer_state_change, EventCode::HostedNetworkPeerState, kSoftApOnEvent},
    {wlan_hosted_network_radio_state_change, EventCode::HostedNetworkRadioState},
};

enum class Pulses { Send, Skip };

EventCode Apply(std::span<const Conversion> table, DWORD notification, Pulses pulses = Pulses::Send)
{
    const auto row = std::ranges::find(table, notification, &Conversion::notification);
    if (row == table.end())
        return EventCode::None;
    if (row->pulse && pulses == Pulses::Send)
        CAcmHandler::PulseGlobalEvent(row->pulse);
    return row->event;
}

// Empty for the sources that carry no adapter event.
std::span<const Conversion> ConversionsOf(DWORD source)
{
    switch (source) {
    case WLAN_NOTIFICATION_SOURCE_ACM:
        return kAcmConversions;
    case WLAN_NOTIFICATION_SOURCE_MSM:
        return kMsmConversions;
    case WLAN_NOTIFICATION_SOURCE_HNWK:
        return kHostedNetworkConversions;
    default:
        return {};
    }
}

// The number of bytes written; 0 when the key does not fit.
size_t WriteKey(MutableByteSpan output, ByteSpan key, bool isPassPhrase)
{
    if (isPassPhrase)
        return key.size() <= output.size() ? CopyBytes(output, key) : 0;
    if (output.size() <= 2 * key.size())
        return 0;

    // Digit by digit, so that no copy of the key is left in a string.
    constexpr std::string_view kDigits = "0123456789abcdef";
    size_t written = 0;
    for (const uint8_t byte : key) {
        output[written++] = kDigits[byte / kDigits.size()];
        output[written++] = kDigits[byte % kDigits.size()];
    }
    output[written++] = '\0';
    return written;
}

} // namespace

CAcmHandler::WlanApi::WlanApi(const Library& library)
{
    library.Bind(m_pfWlanOpenHandle, "WlanOpenHandle");
    library.Bind(m_pfWlanCloseHandle, "WlanCloseHandle");
    library.Bind(m_pfWlanRegisterNotification, "WlanRegisterNotification");
    library.Bind(m_pfWlanSetInterface, "WlanSetInterface");
    library.Bind(m_pfWlanQueryInterface, "WlanQueryInterface");
    library.Bind(m_pfWlanFreeMemory, "WlanFreeMemory");
    if (IsWindows7OrLater()) {
        library.Bind(m_pfWlanHostedNetworkQuerySecondaryKey, "WlanHostedNetworkQuerySecondaryKey");
        library.Bind(m_pfWlanRegisterVirtualStationNotification, "WlanRegisterVirtualStationNotification");
    }
}

bool CAcmHandler::OpenMsAcmHandle()
{
    if (m_Client)
        return true;
    if (!m_Api->m_pfWlanOpenHandle) {
        TRACE_FAILURE("OpenMsAcmHandle- NULL function m_pfWlanOpenHandle");
        return false;
    }
    DWORD negotiatedVersion = 0;
    if (m_Api->m_pfWlanOpenHandle(kClientVersion, nullptr, &negotiatedVersion, &m_Client) != ERROR_SUCCESS) {
        TRACE_FAILURE("OpenMsAcmHandle- Failed OpenMsAcmHandle");
        m_Client = nullptr;
        return false;
    }
    return true;
}

void CAcmHandler::CloseMsAcmHandle()
{
    const HANDLE client = std::exchange(m_Client, nullptr);
    if (!client)
        return;
    if (!m_Api->m_pfWlanCloseHandle)
        TRACE_FAILURE("CloseMsAcmHandle- NULL function m_pfWlanCloseHandle");
    else if (m_Api->m_pfWlanCloseHandle(client, nullptr) != ERROR_SUCCESS)
        TRACE_FAILURE("Failed CloseMsAcmHandle");
}

void CAcmHandler::RegisterNotifications()
{
    RegisterNotifications(WLAN_NOTIFICATION_SOURCE_ALL, this);
}

HRESULT CAcmHandler::RegisterNotifications(DWORD sources, CAcmHandler* context)
{
    return Register(sources, context, true);
}

void CAcmHandler::UnregisterNotifications()
{
    Register(WLAN_NOTIFICATION_SOURCE_NONE, nullptr, false);
}

HRESULT CAcmHandler::Register(DWORD sources, CAcmHandler* context, bool virtualStations)
{
    if (!m_Api->m_pfWlanRegisterNotification)
        return E_FAIL;
    DWORD previousSources = 0;
    const DWORD error = m_Api->m_pfWlanRegisterNotification(m_Client, sources, FALSE, OnWlanNotification, context,
                                                            nullptr, &previousSources);
    if (error != ERROR_SUCCESS)
        TRACE_FAILURE("RegisterNotifications: Failed WlanRegisterNotification");
    if (m_Api->m_pfWlanRegisterVirtualStationNotification)
        m_Api->m_pfWlanRegisterVirtualStationNotification(m_Client, virtualStations, nullptr);
    return error == ERROR_SUCCESS ? S_OK : E_FAIL;
}

std::wstring CAcmHandler::ConnectionProfileName() const
{
    CAutoLock lock(m_ProfileNameLock);
    return m_ConnectionProfileName;
}

void CAcmHandler::PulseGlobalEvent(const std::string& name)
{
    PulseNamedEvent(name);
}

void WINAPI CAcmHandler::OnWlanNotification(WLAN_NOTIFICATION_DATA* notification, void* context)
{
    if (!notification || !context)
        return;
    try {
        auto& handler = *static_cast<CAcmHandler*>(context);
        if (const EventCode event = handler.Convert(*notification); event != EventCode::None)
            handler.m_Sink(notification->InterfaceGuid, event);
    } catch (...) {
        TRACE_FAILURE("OnWlanNotification() - Unknown Exception");
    }
}

EventCode CAcmHandler::Convert(const WLAN_NOTIFICATION_DATA& notification)
{
    const ByteSpan data = SpanOf(notification.pData, notification.dwDataSize);
    switch (notification.NotificationSource) {
    case WLAN_NOTIFICATION_SOURCE_ACM:
        return ConvertAcmNotification(notification.NotificationCode, data);
    case WLAN_NOTIFICATION_SOURCE_MSM:
        return Apply(kMsmConversions, notification.NotificationCode);
    case WLAN_NOTIFICATION_SOURCE_HNWK:
        return ConvertHNWKNotification(notification.NotificationCode, data);
    default:
        return EventCode::None;
    }
}

EventCode CAcmHandler::EventCodeOf(const WLAN_NOTIFICATION_DATA& notification)
{
    return Apply(ConversionsOf(notification.NotificationSource), notification.NotificationCode, Pulses::Skip);
}

EventCode CAcmHandler::ConvertAcmNotification(DWORD code, ByteSpan data)
{
    if (code == wlan_notification_acm_connection_start && !data.empty()) {
        // One character short of the field, whose last is the terminator's.
        using Name = std::array<wchar_t, WLAN_MAX_NAME_LENGTH - 1>;
        const auto name = ReadPadded<Name>(data, offsetof(WLAN_CONNECTION_NOTIFICATION_DATA, strProfileName));
        CAutoLock lock(m_ProfileNameLock);
        m_ConnectionProfileName = TextOf(name);
    }
    return Apply(kAcmConversions, code);
}

EventCode CAcmHandler::ConvertHNWKNotification(DWORD code, ByteSpan data)
{
    if (code == wlan_hosted_network_state_change) {
        if (const auto state = ReadAt<DWORD>(data, offsetof(WLAN_HOSTED_NETWORK_STATE_CHANGE, NewState)))
            PulseGlobalEvent(*state == wlan_hosted_network_active ? kSoftApOnEvent : kSoftApOffEvent);
    }
    const EventCode event = Apply(kHostedNetworkConversions, code);
    if (data.empty())
        TRACE_FAILURE("ConvertHNWKNotification - pData is NULL\r\n");
    return event;
}

void CAcmHandler::FreeMemory(void* memory)
{
    if (memory && m_Api->m_pfWlanFreeMemory)
        m_Api->m_pfWlanFreeMemory(memory);
}

DWORD CAcmHandler::SetSoftwareRadioState(const GUID& interfaceGuid, bool on)
{
    if (!m_Api->m_pfWlanQueryInterface || !m_Api->m_pfWlanSetInterface)
        return ERROR_GEN_FAILURE;

    DWORD size = 0;
    void* answer = nullptr;
    WLAN_OPCODE_VALUE_TYPE valueType{};
    if (m_Api->m_pfWlanQueryInterface(m_Client, &interfaceGuid, wlan_intf_opcode_radio_state, nullptr, &size, &answer,
                                      &valueType) != ERROR_SUCCESS) {
        TRACE_FAILURE("Olvast Api: WlanQueryInterface - Failed to get the radio state");
        return ERROR_GEN_FAILURE;
    }
    const ScopeExit release([&] { FreeMemory(answer); });

    ByteReader reader(SpanOf(answer, size));
    const uint32_t phyCount = reader.ReadU32Le().value_or(0);
    if (phyCount == 0 || phyCount > reader.Remaining() / sizeof(WLAN_PHY_RADIO_STATE))
        return ERROR_GEN_FAILURE;

    const DOT11_RADIO_STATE wanted = on ? dot11_radio_state_on : dot11_radio_state_off;
    for (DWORD index = 0; index < phyCount; ++index) {
        if (reader.Read<WLAN_PHY_RADIO_STATE>()->dot11SoftwareRadioState == wanted)
            continue;
        WLAN_PHY_RADIO_STATE state{index, wanted, dot11_radio_state_unknown};
        if (m_Api->m_pfWlanSetInterface(m_Client, &interfaceGuid, wlan_intf_opcode_radio_state, sizeof(state), &state,
                                        nullptr) != ERROR_SUCCESS) {
            TRACE_SEVERE("Olvast Api: WlanSetInterface Failed to set the radio state");
            return ERROR_GEN_FAILURE;
        }
    }
    return ERROR_SUCCESS;
}

DWORD CAcmHandler::QueryHostedNetworkSecondaryKey(uint8_t* buffer, DWORD* length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    const MutableByteSpan output(buffer, std::exchange(*length, 0));
    if (!m_Api->m_pfWlanHostedNetworkQuerySecondaryKey)
        return ERROR_GEN_FAILURE;

    DWORD keyLength = 0;
    UCHAR* key = nullptr;
    BOOL isPassPhrase = TRUE;
    BOOL isPersistent = FALSE;
    WLAN_HOSTED_NETWORK_REASON reason = 0;
    const DWORD error = m_Api->m_pfWlanHostedNetworkQuerySecondaryKey(m_Client, &keyLength, &key, &isPassPhrase,
                                                                      &isPersistent, &reason, nullptr);
    const MutableByteSpan keyBytes = WritableSpanOf(key, error == ERROR_SUCCESS ? keyLength : 0);
    if (!keyBytes.empty() && isPersistent)
        *length = static_cast<DWORD>(WriteKey(output, keyBytes, isPassPhrase));
    Wipe(keyBytes);
    FreeMemory(key);
    return *length != 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

} // namespace tavrix
