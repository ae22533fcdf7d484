#pragma once

#include "ip/wmi.h"

#include <span>
#include <vector>

namespace tavrix {

// No adapter configuration has the setting id.
inline constexpr HRESULT kAdapterConfigurationNotFound = static_cast<HRESULT>(0x80040169);

// The address texts are lists, joined by blanks.
struct ADAPTER_IP_CONFIG {
    bool dhcpEnabled = false;
    std::string ipAddress;
    std::string ipSubnet;
    std::string defaultIpGateway;
    bool ipEnabled = false;
    std::string macAddress;
};

// What a snapshot holds of one adapter configuration. The position is that of the configuration in the snapshot.
struct AdapterConfig {
    uint32_t position = 0;
    uint32_t interfaceIndex = 0;
    std::string caption;
    std::string settingId;
    std::string relativePath;
};

struct ConfigurationResult {
    HRESULT result = S_OK;
    // The WMI method's return value, or the Win32 error of a netsh command.
    DWORD detail = 0;

    explicit operator bool() const { return SUCCEEDED(result); }
};

// A snapshot of WMI's adapter configurations, found by setting id (the adapter's GUID text), and the means to change
// them. A change shows only in a later snapshot. The object belongs to the thread that made it.
class CAdapterConfiguration {
public:
    explicit CAdapterConfiguration(COINIT model = COINIT_MULTITHREADED) { Initialize(model); }

    // True when connected.
    bool Initialize(COINIT model);
    bool IsConnected() const { return static_cast<bool>(m_Services); }
    HRESULT EnumerateAdapters();

    std::optional<AdapterConfig> GetAdapterConfig(std::string_view settingId) const;
    std::optional<AdapterConfig> GetAdapterConfigAt(uint32_t position) const;
    HRESULT GetIPConfiguration(std::string_view settingId, ADAPTER_IP_CONFIG& config) const;
    HRESULT GetIPConfigurationAt(uint32_t position, ADAPTER_IP_CONFIG& config) const;

    ConfigurationResult EnableStatic(std::string_view settingId, std::string_view address, std::string_view mask) const;
    ConfigurationResult SetGateways(std::string_view settingId, std::string_view gateway) const;
    ConfigurationResult SetDeadGWDetect(std::string_view settingId, bool enable) const;
    ConfigurationResult EnableDhcp(std::string_view settingId) const;
    ConfigurationResult ExecAdapterMethod(const wchar_t* method, std::string_view settingId) const;

    ConfigurationResult NetshSetDhcp(std::string_view settingId) const;
    // E_INVALIDARG for a text that is no IPv4 address.
    ConfigurationResult NetshDeleteIpAddress(std::string_view settingId, std::string_view address) const;
    ConfigurationResult NetshClearGateway(std::string_view settingId) const;
    static ConfigurationResult NetshSetDhcp(uint32_t interfaceIndex);
    static ConfigurationResult NetshClearGateway(uint32_t interfaceIndex);

    // The word of a list at that index, counted from 0.
    static std::optional<std::string> GetToken(std::string_view text, size_t index);
    // The address one below in its last number, a.b.c.d to a.b.c.(d-1); nothing when d is below 2 or the text is no
    // IPv4 address.
    static std::optional<std::string> PreviousAddress(std::string_view address);

private:
    struct ADAPTER_CONFIG_RECORD : AdapterConfig {
        ComPtr<IWbemClassObject> object;
    };

    struct Argument {
        const wchar_t* name;
        Variant value;
    };

    const ADAPTER_CONFIG_RECORD* Find(std::string_view settingId) const;
    const ADAPTER_CONFIG_RECORD* FindAt(uint32_t position) const;
    static HRESULT ReadIPConfiguration(const ADAPTER_CONFIG_RECORD* record, ADAPTER_IP_CONFIG& config);
    HRESULT BuildInput(const wchar_t* method, std::span<Argument> arguments, ComPtr<IWbemClassObject>& input) const;
    ConfigurationResult Exec(std::wstring_view path, const wchar_t* method, std::span<Argument> arguments) const;
    ConfigurationResult ExecOnAdapter(std::string_view settingId, const wchar_t* method,
                                      std::span<Argument> arguments) const;

    // The arguments go onto the command line as they are.
    static ConfigurationResult NetshSetAddress(uint32_t interfaceIndex, const std::string& arguments);
    static ConfigurationResult NetshDeleteAddress(uint32_t interfaceIndex, const std::string& arguments);

    std::optional<ComScope> m_Com; // First, so that it outlasts every interface.
    ComPtr<IWbemLocator> m_Locator;
    ComPtr<IWbemServices> m_Services;
    std::vector<ADAPTER_CONFIG_RECORD> m_Adapters;
};

} // namespace tavrix
