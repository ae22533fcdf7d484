#include "platform/hosted_network.h"

#include "base/lookup.h"
#include "base/os_version.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "base/thread.h"

namespace tavrix {
namespace {

constexpr DWORD kClientVersion = 2;
constexpr int kStatusAttempts = 4;
constexpr DWORD kStatusRetryMs = 100;

// To the numbers of a profile record's ProfileCipher and ProfileAuthMode, which belong to a higher layer.
constexpr Mapping<DOT11_CIPHER_ALGORITHM, uint32_t> kCipherCodes[] = {
    {DOT11_CIPHER_ALGO_NONE, 1}, {DOT11_CIPHER_ALGO_WEP40, 2},  {DOT11_CIPHER_ALGO_TKIP, 6},
    {DOT11_CIPHER_ALGO_CCMP, 7}, {DOT11_CIPHER_ALGO_WEP104, 3}, {DOT11_CIPHER_ALGO_WEP, 3},
};

constexpr Mapping<DOT11_AUTH_ALGORITHM, uint32_t> kAuthCodes[] = {
    {DOT11_AUTH_ALGO_80211_OPEN, 1}, {DOT11_AUTH_ALGO_80211_SHARED_KEY, 2},
    {DOT11_AUTH_ALGO_WPA, 3},        {DOT11_AUTH_ALGO_WPA_PSK, 4},
    {DOT11_AUTH_ALGO_RSNA, 5},       {DOT11_AUTH_ALGO_RSNA_PSK, 6},
};

} // namespace

CHostedNetworkApi::CHostedNetworkApi()
{
    m_Library.Bind(m_FreeMemory, "WlanFreeMemory");
    m_Library.Bind(m_CloseHandle, "WlanCloseHandle");
    m_Library.Bind(m_RegisterNotification, "WlanRegisterNotification");
    if (IsWindows7OrLater()) {
        m_Library.Bind(m_RegisterVirtualStationNotification, "WlanRegisterVirtualStationNotification");
        m_Library.Bind(m_ForceStart, "WlanHostedNetworkForceStart");
        m_Library.Bind(m_ForceStop, "WlanHostedNetworkForceStop");
        m_Library.Bind(m_InitSettings, "WlanHostedNetworkInitSettings");
        m_Library.Bind(m_QueryProperty, "WlanHostedNetworkQueryProperty");
        m_Library.Bind(m_QuerySecondaryKey, "WlanHostedNetworkQuerySecondaryKey");
        m_Library.Bind(m_QueryStatus, "WlanHostedNetworkQueryStatus");
        m_Library.Bind(m_SetProperty, "WlanHostedNetworkSetProperty");
        m_Library.Bind(m_SetSecondaryKey, "WlanHostedNetworkSetSecondaryKey");
    }

    const auto open = m_Library.Find<decltype(WlanOpenHandle)>("WlanOpenHandle");
    DWORD version = 0;
    if (open && open(kClientVersion, nullptr, &version, &m_Client) != ERROR_SUCCESS)
        m_Client = nullptr;
}

CHostedNetworkApi::~CHostedNetworkApi()
{
    if (m_Client && m_CloseHandle)
        m_CloseHandle(m_Client, nullptr);
}

void CHostedNetworkApi::FreeMemory(void* memory) const
{
    if (memory && m_FreeMemory)
        m_FreeMemory(memory);
}

DWORD CHostedNetworkApi::Command(decltype(WlanHostedNetworkForceStart)* command) const
{
    return command ? command(m_Client, nullptr, nullptr) : kUnavailable;
}

DWORD CHostedNetworkApi::QueryProperty(WLAN_HOSTED_NETWORK_OPCODE opcode, Bytes& value) const
{
    if (!m_QueryProperty)
        return kUnavailable;
    DWORD size = 0;
    void* data = nullptr;
    WLAN_OPCODE_VALUE_TYPE type{};
    if (const DWORD error = m_QueryProperty(m_Client, opcode, &size, &data, &type, nullptr))
        return error;
    const ScopeExit freeAnswer([&] { FreeMemory(data); });
    const ByteSpan answer = SpanOf(data, size);
    value.assign(answer.begin(), answer.end());
    return ERROR_SUCCESS;
}

template <Record T>
DWORD CHostedNetworkApi::QueryRecord(WLAN_HOSTED_NETWORK_OPCODE opcode, T& record) const
{
    Bytes value;
    if (const DWORD error = QueryProperty(opcode, value))
        return error;
    if (value.size() < sizeof(T))
        return ERROR_INVALID_DATA;
    record = ReadPadded<T>(value);
    return ERROR_SUCCESS;
}

DWORD CHostedNetworkApi::SetProperty(WLAN_HOSTED_NETWORK_OPCODE opcode, ByteSpan value) const
{
    if (!m_SetProperty)
        return kUnavailable;
    Bytes data(value.begin(), value.end());
    return m_SetProperty(m_Client, opcode, static_cast<DWORD>(data.size()), data.data(), nullptr, nullptr);
}

DWORD CHostedNetworkApi::IsHostedNetworkEnabled(bool& enabled) const
{
    Bytes value;
    const DWORD result = QueryProperty(wlan_hosted_network_opcode_enable, value);
    enabled = ReadAt<BOOL>(value) == TRUE;
    return result;
}

DWORD CHostedNetworkApi::SetHostedNetworkEnabled(bool enable) const
{
    bool enabled = false;
    if (const DWORD error = IsHostedNetworkEnabled(enabled))
        return error;
    return enabled == enable ? ERROR_SUCCESS : SetProperty(wlan_hosted_network_opcode_enable, AsBytes(BOOL{enable}));
}

bool CHostedNetworkApi::EnableIfDisabled() const
{
    bool enabled = false;
    return IsHostedNetworkEnabled(enabled) == ERROR_SUCCESS && !enabled &&
           SetHostedNetworkEnabled(true) == ERROR_SUCCESS;
}

DWORD CHostedNetworkApi::InitSettings() const
{
    return Command(m_InitSettings);
}

bool CHostedNetworkApi::IsHostedNetworkActive(uint32_t* peerCount) const
{
    if (peerCount)
        *peerCount = 0;
    if (!m_QueryStatus)
        return false;

    WLAN_HOSTED_NETWORK_STATUS* status = nullptr;
    DWORD result = m_QueryStatus(m_Client, &status, nullptr);
    for (int attempt = 1; attempt < kStatusAttempts && result == ERROR_INVALID_STATE && Pause(kStatusRetryMs);
         ++attempt)
        result = m_QueryStatus(m_Client, &status, nullptr);
    if (result != ERROR_SUCCESS || !status)
        return false;

    const ScopeExit freeStatus([&] { FreeMemory(status); });
    if (peerCount)
        *peerCount = status->dwNumberOfPeers;
    return status->HostedNetworkState == wlan_hosted_network_active;
}

DWORD CHostedNetworkApi::ForceStartHostedNetwork() const
{
    return m_ForceStart && IsHostedNetworkActive() ? ERROR_SUCCESS : Command(m_ForceStart);
}

DWORD CHostedNetworkApi::ForceStopHostedNetwork() const
{
    return m_ForceStop && !IsHostedNetworkActive() ? ERROR_SUCCESS : Command(m_ForceStop);
}

DWORD CHostedNetworkApi::GetConnectionSettings(std::string& ssid, uint32_t& maxPeers) const
{
    WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS settings{};
    if (const DWORD error = QueryRecord(wlan_hosted_network_opcode_connection_settings, settings))
        return error;
    const auto name = Slice(settings.hostedNetworkSSID.ucSSID, 0, settings.hostedNetworkSSID.uSSIDLength);
    if (!name)
        return ERROR_INVALID_DATA;
    ssid.assign(name->begin(), name->end());
    maxPeers = settings.dwMaxNumberOfPeers;
    return ERROR_SUCCESS;
}

DWORD CHostedNetworkApi::SetConnectionSettings(std::string_view ssid, uint32_t maxPeers) const
{
    if (ssid.size() > DOT11_SSID_MAX_LENGTH)
        return ERROR_INVALID_PARAMETER;
    WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS settings{{static_cast<ULONG>(ssid.size()), {}}, maxPeers};
    CopyBytes(settings.hostedNetworkSSID.ucSSID, TextBytes(ssid));
    return SetProperty(wlan_hosted_network_opcode_connection_settings, AsBytes(settings));
}

DWORD CHostedNetworkApi::GetSecuritySettings(WLAN_HOSTED_NETWORK_SECURITY_SETTINGS& settings) const
{
    return QueryRecord(wlan_hosted_network_opcode_security_settings, settings);
}

DWORD CHostedNetworkApi::QuerySecondaryKey(SECONDARY_KEY_RECORD& record) const
{
    if (!m_QuerySecondaryKey)
        return kUnavailable;
    DWORD length = 0;
    UCHAR* data = nullptr;
    BOOL isPassPhrase = FALSE;
    BOOL persistent = FALSE;
    if (const DWORD error = m_QuerySecondaryKey(m_Client, &length, &data, &isPassPhrase, &persistent, nullptr, nullptr))
        return error;

    const MutableByteSpan key = WritableSpanOf(data, length);
    const ScopeExit freeKey([&] {
        Wipe(key);
        FreeMemory(data);
    });
    if (key.size() > record.Key.size())
        return ERROR_INVALID_DATA;
    record = {static_cast<uint32_t>(key.size()), {}, isPassPhrase != FALSE, persistent != FALSE};
    CopyBytes(record.Key, key);
    return ERROR_SUCCESS;
}

DWORD CHostedNetworkApi::SetSecondaryKey(const SECONDARY_KEY_RECORD& record) const
{
    if (record.Length > record.Key.size())
        return ERROR_INVALID_PARAMETER;
    if (!m_SetSecondaryKey)
        return kUnavailable;
    SecretBytes key = ToSecretBytes(Clip(record.Key, 0, record.Length));
    return m_SetSecondaryKey(m_Client, record.Length, key.data(), record.IsPassPhrase != 0, record.Persistent != 0,
                             nullptr, nullptr);
}

DWORD CHostedNetworkApi::RegisterNotifications(bool enable, WLAN_NOTIFICATION_CALLBACK callback, void* context) const
{
    if (!m_RegisterNotification || !m_RegisterVirtualStationNotification)
        return kUnavailable;
    const DWORD sources = enable ? WLAN_NOTIFICATION_SOURCE_HNWK : WLAN_NOTIFICATION_SOURCE_NONE;
    if (const DWORD error = m_RegisterNotification(m_Client, sources, FALSE, callback, context, nullptr, nullptr))
        return error;
    return m_RegisterVirtualStationNotification(m_Client, enable, nullptr);
}

DWORD CHostedNetworkApi::CopyBuffer(const char* source, std::span<char> destination)
{
    if (!source || destination.empty())
        return ERROR_INVALID_PARAMETER;
    CopyText(destination, source);
    return ERROR_SUCCESS;
}

uint32_t CHostedNetworkApi::MapCipherAlgorithm(DOT11_CIPHER_ALGORITHM algorithm)
{
    return Lookup(kCipherCodes, algorithm).value_or(0);
}

uint32_t CHostedNetworkApi::MapAuthAlgorithm(DOT11_AUTH_ALGORITHM algorithm)
{
    return Lookup(kAuthCodes, algorithm).value_or(0);
}

} // namespace tavrix
