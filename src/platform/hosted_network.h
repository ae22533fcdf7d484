#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/library.h"
#include "base/wipe.h"
#include "platform/wlan_api_types.h"

namespace tavrix {

// The hosted network's key as the system holds it: a pass phrase with its terminator, or a binary key.
struct SECONDARY_KEY_RECORD {
    uint32_t Length;
    std::array<uint8_t, 64> Key;
    uint32_t IsPassPhrase;
    uint32_t Persistent;
};
static_assert(sizeof(SECONDARY_KEY_RECORD) == 76 && offsetof(SECONDARY_KEY_RECORD, IsPassPhrase) == 68);

// The hosted-network half of the WLAN API, with a client handle of its own: build one around each use. Results are
// Win32 codes, and kUnavailable for an entry point that is missing, as all are before Windows 7.
class CHostedNetworkApi {
public:
    static constexpr DWORD kUnavailable = ERROR_INVALID_FUNCTION;

    CHostedNetworkApi();
    CHostedNetworkApi(const CHostedNetworkApi&) = delete;
    CHostedNetworkApi& operator=(const CHostedNetworkApi&) = delete;
    ~CHostedNetworkApi();

    DWORD IsHostedNetworkEnabled(bool& enabled) const;
    DWORD SetHostedNetworkEnabled(bool enable) const;
    // True only when the hosted network was found disabled and is now enabled.
    bool EnableIfDisabled() const;

    DWORD InitSettings() const;
    // False also when the status cannot be had.
    bool IsHostedNetworkActive(uint32_t* peerCount = nullptr) const;
    DWORD ForceStartHostedNetwork() const;
    DWORD ForceStopHostedNetwork() const;

    DWORD GetConnectionSettings(std::string& ssid, uint32_t& maxPeers) const;
    DWORD SetConnectionSettings(std::string_view ssid, uint32_t maxPeers) const;
    DWORD GetSecuritySettings(WLAN_HOSTED_NETWORK_SECURITY_SETTINGS& settings) const;
    DWORD QuerySecondaryKey(SECONDARY_KEY_RECORD& record) const;
    DWORD SetSecondaryKey(const SECONDARY_KEY_RECORD& record) const;

    DWORD RegisterNotifications(bool enable, WLAN_NOTIFICATION_CALLBACK callback, void* context) const;

    static DWORD CopyBuffer(const char* source, std::span<char> destination);
    // The codes of the vendor's profiles; 0 for an algorithm that has none.
    static uint32_t MapCipherAlgorithm(DOT11_CIPHER_ALGORITHM algorithm);
    static uint32_t MapAuthAlgorithm(DOT11_AUTH_ALGORITHM algorithm);

private:
    DWORD QueryProperty(WLAN_HOSTED_NETWORK_OPCODE opcode, Bytes& value) const;
    DWORD SetProperty(WLAN_HOSTED_NETWORK_OPCODE opcode, ByteSpan value) const;
    template <Record T>
    DWORD QueryRecord(WLAN_HOSTED_NETWORK_OPCODE opcode, T& record) const;
    DWORD Command(decltype(WlanHostedNetworkForceStart)* command) const;
    void FreeMemory(void* memory) const;

    Library m_Library{"wlanapi.dll"};
    HANDLE m_Client = nullptr;
    decltype(WlanCloseHandle)* m_CloseHandle = nullptr;
    decltype(WlanFreeMemory)* m_FreeMemory = nullptr;
    decltype(WlanRegisterNotification)* m_RegisterNotification = nullptr;
    decltype(WlanRegisterVirtualStationNotification)* m_RegisterVirtualStationNotification = nullptr;
    decltype(WlanHostedNetworkForceStart)* m_ForceStart = nullptr;
    decltype(WlanHostedNetworkForceStop)* m_ForceStop = nullptr;
    decltype(WlanHostedNetworkInitSettings)* m_InitSettings = nullptr;
    decltype(WlanHostedNetworkQueryProperty)* m_QueryProperty = nullptr;
    decltype(WlanHostedNetworkQuerySecondaryKey)* m_QuerySecondaryKey = nullptr;
    decltype(WlanHostedNetworkQueryStatus)* m_QueryStatus = nullptr;
    decltype(WlanHostedNetworkSetProperty)* m_SetProperty = nullptr;
    decltype(WlanHostedNetworkSetSecondaryKey)* m_SetSecondaryKey = nullptr;
};

} // namespace tavrix
