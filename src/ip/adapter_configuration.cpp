#include "ip/adapter_configuration.h"

#include <array>
#include <bit>

#include "base/system_text.h"
#include "base/text.h"
#include "ip/address.h"
#include "ip/system_command.h"

namespace tavrix {
namespace {

constexpr wchar_t kClassName[] = L"Win32_NetworkAdapterConfiguration";
constexpr uint32_t kDoneButRestartNeeded = 1;
constexpr DWORD kNetshTimeoutMs = 4000;
constexpr size_t kMaxTokenInput = 255;
constexpr uint8_t kLowestPreviousOctet = 2;

Variant Truth(bool truth)
{
    Variant value;
    value.vt = VT_BOOL;
    value.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
    return value;
}

// A command that takes too long is left to finish: ending it could leave the interface half changed.
ConfigurationResult RunNetsh(const char* command, uint32_t interfaceIndex, const std::string& arguments)
{
    const UniqueHandle process =
        StartSystemTool("netsh.exe", Format("interface ip %s name=%u %s", command, interfaceIndex, arguments.c_str()));
    if (!process)
        return {E_FAIL, GetLastError()};

    const DWORD waited = WaitForSingleObject(process.Get(), kNetshTimeoutMs);
    if (waited == WAIT_TIMEOUT)
        return {E_FAIL, WAIT_TIMEOUT};
    DWORD exitCode = 0;
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process.Get(), &exitCode))
        return {E_FAIL, GetLastError()};
    return exitCode == 0 ? ConfigurationResult{} : ConfigurationResult{E_FAIL, ERROR_FUNCTION_FAILED};
}

} // namespace

bool CAdapterConfiguration::Initialize(COINIT model)
{
    m_Adapters.clear();
    m_Services.Reset();
    m_Locator.Reset();
    m_Com.emplace(model);

    if (FAILED(m_Locator.Create(CLSID_WbemLocator, IID_IWbemLocator, CLSCTX_INPROC_SERVER)) ||
        FAILED(ConnectWmiNamespace(*m_Locator.Get(), L"root\\cimv2", m_Services)) ||
        FAILED(SetWmiProxyBlanket(*m_Services.Get())))
        m_Services.Reset();
    EnumerateAdapters();
    return IsConnected();
}

HRESULT CAdapterConfiguration::EnumerateAdapters()
{
    if (!IsConnected())
        return CO_E_NOTINITIALIZED;
    m_Adapters.clear();

    const Bstr query(L"select * from Win32_NetworkAdapterConfiguration");
    ComPtr<IEnumWbemClassObject> instances;
    if (FAILED(m_Services->ExecQuery(Bstr(kWmiQueryLanguage).Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr,
                                     instances.Put())))
        return E_FAIL;

    ComPtr<IWbemClassObject> instance;
    for (ULONG count = 0; SUCCEEDED(instances->Next(WBEM_NO_WAIT, 1, instance.Put(), &count)) && count != 0;) {
        IWbemClassObject& object = *instance.Get();
        m_Adapters.push_back(
            {{static_cast<uint32_t>(m_Adapters.size()), ReadWmiNumber(object, L"InterfaceIndex").value_or(0),
              ReadWmiText(object, L"Caption").value_or(""), ReadWmiText(object, L"SettingID").value_or(""),
              ReadWmiText(object, L"__RELPATH").value_or("")},
             std::move(instance)});
    }
    return S_OK;
}

const CAdapterConfiguration::ADAPTER_CONFIG_RECORD* CAdapterConfiguration::Find(std::string_view settingId) const
{
    const auto found = std::ranges::find_if(m_Adapters, [&](const ADAPTER_CONFIG_RECORD& record) {
        return EqualsIgnoringCase(record.settingId, settingId);
    });
    return settingId.empty() || found == m_Adapters.end() ? nullptr : &*found;
}

const CAdapterConfiguration::ADAPTER_CONFIG_RECORD* CAdapterConfiguration::FindAt(uint32_t position) const
{
    return position < m_Adapters.size() ? &m_Adapters[position] : nullptr;
}

std::optional<AdapterConfig> CAdapterConfiguration::GetAdapterConfig(std::string_view settingId) const
{
    const ADAPTER_CONFIG_RECORD* record = Find(settingId);
    return record ? std::optional<AdapterConfig>(*record) : std::nullopt;
}

std::optional<AdapterConfig> CAdapterConfiguration::GetAdapterConfigAt(uint32_t position) const
{
    const ADAPTER_CONFIG_RECORD* record = FindAt(position);
    return record ? std::optional<AdapterConfig>(*record) : std::nullopt;
}

HRESULT CAdapterConfiguration::GetIPConfiguration(std::string_view settingId, ADAPTER_IP_CONFIG& config) const
{
    return ReadIPConfiguration(Find(settingId), config);
}

HRESULT CAdapterConfiguration::GetIPConfigurationAt(uint32_t position, ADAPTER_IP_CONFIG& config) const
{
    return ReadIPConfiguration(FindAt(position), config);
}

HRESULT CAdapterConfiguration::ReadIPConfiguration(const ADAPTER_CONFIG_RECORD* record, ADAPTER_IP_CONFIG& config)
{
    config = {};
    if (!record)
        return kAdapterConfigurationNotFound;

    IWbemClassObject& object = *record->object.Get();
    config.ipAddress = ReadWmiText(object, L"IPAddress").value_or("");
    config.ipSubnet = ReadWmiText(object, L"IPSubnet").value_or("");
    config.dhcpEnabled = ReadWmiNumber(object, L"DHCPEnabled").value_or(0) != 0;
    config.defaultIpGateway = ReadWmiText(object, L"DefaultIPGateway").value_or("");
    config.macAddress = ReadWmiText(object, L"MACAddress").value_or("");
    config.ipEnabled = ReadWmiNumber(object, L"IPEnabled").value_or(0) != 0;
    return S_OK;
}

HRESULT CAdapterConfiguration::BuildInput(const wchar_t* method, std::span<Argument> arguments,
                                          ComPtr<IWbemClassObject>& input) const
{
    ComPtr<IWbemClassObject> classObject;
    HRESULT result = m_Services->GetObject(Bstr(kClassName).Get(), 0, nullptr, classObject.Put(), nullptr);
    if (FAILED(result) || arguments.empty())
        return result;

    ComPtr<IWbemClassObject> signature;
    result = classObject->GetMethod(method, 0, signature.Put(), nullptr);
    if (SUCCEEDED(result))
        result = signature ? signature->SpawnInstance(0, input.Put()) : E_FAIL;
    for (Argument& argument : arguments) {
        if (SUCCEEDED(result))
            result = argument.value.vt == VT_EMPTY ? E_OUTOFMEMORY : input->Put(argument.name, 0, &argument.value, 0);
    }
    return result;
}

ConfigurationResult CAdapterConfiguration::Exec(std::wstring_view path, const wchar_t* method,
                                                std::span<Argument> arguments) const
{
    ComPtr<IWbemClassObject> input;
    ComPtr<IWbemClassObject> output;
    HRESULT result = BuildInput(method, arguments, input);
    if (SUCCEEDED(result))
        result = m_Services->ExecMethod(Bstr(path).Get(), Bstr(method).Get(), 0, nullptr, input.Get(), output.Put(),
                                        nullptr);
    if (FAILED(result) || !output)
        return {result};

    const auto returned = ReadWmiNumber(*output.Get(), L"ReturnValue");
    return {returned && *returned <= kDoneButRestartNeeded ? S_OK : E_FAIL, returned.value_or(0)};
}

ConfigurationResult CAdapterConfiguration::ExecOnAdapter(std::string_view settingId, const wchar_t* method,
                                                         std::span<Argument> arguments) const
{
    const ADAPTER_CONFIG_RECORD* record = Find(settingId);
    if (!record)
        return {kAdapterConfigurationNotFound};
    return Exec(ToWide(record->relativePath), method, arguments);
}

ConfigurationResult CAdapterConfiguration::EnableStatic(std::string_view settingId, std::string_view address,
                                                        std::string_view mask) const
{
    if (!IsConnected())
        return {E_UNEXPECTED};
    Argument arguments[] = {{L"IPAddress", WmiTextArray(address)}, {L"SubnetMask", WmiTextArray(mask)}};
    return ExecOnAdapter(settingId, L"EnableStatic", arguments);
}

ConfigurationResult CAdapterConfiguration::SetGateways(std::string_view settingId, std::string_view gateway) const
{
    Argument arguments[] = {{L"DefaultIPGateway", WmiTextArray(gateway)}, {L"GatewayCostMetric", WmiTextArray("1")}};
    return ExecOnAdapter(settingId, L"SetGateways", arguments);
}

ConfigurationResult CAdapterConfiguration::SetDeadGWDetect(std::string_view settingId, bool enable) const
{
    if (!Find(settingId))
        return {kAdapterConfigurationNotFound};
    Argument arguments[] = {{L"DeadGWDetectEnabled", Truth(enable)}};
    return Exec(kClassName, L"SetDeadGWDetect", arguments);
}

ConfigurationResult CAdapterConfiguration::EnableDhcp(std::string_view settingId) const
{
    return ExecAdapterMethod(L"EnableDhcp", settingId);
}

ConfigurationResult CAdapterConfiguration::ExecAdapterMethod(const wchar_t* method, std::string_view settingId) const
{
    return method ? ExecOnAdapter(settingId, method, {}) : ConfigurationResult{E_INVALIDARG};
}

ConfigurationResult CAdapterConfiguration::NetshSetAddress(uint32_t interfaceIndex, const std::string& arguments)
{
    return RunNetsh("set address", interfaceIndex, arguments);
}

ConfigurationResult CAdapterConfiguration::NetshDeleteAddress(uint32_t interfaceIndex, const std::string& arguments)
{
    return RunNetsh("delete address", interfaceIndex, arguments);
}

ConfigurationResult CAdapterConfiguration::NetshSetDhcp(std::string_view settingId) const
{
    const ADAPTER_CONFIG_RECORD* record = Find(settingId);
    return record ? NetshSetDhcp(record->interfaceIndex) : ConfigurationResult{kAdapterConfigurationNotFound};
}

ConfigurationResult CAdapterConfiguration::NetshClearGateway(std::string_view settingId) const
{
    const ADAPTER_CONFIG_RECORD* record = Find(settingId);
    return record ? NetshClearGateway(record->interfaceIndex) : ConfigurationResult{kAdapterConfigurationNotFound};
}

ConfigurationResult CAdapterConfiguration::NetshSetDhcp(uint32_t interfaceIndex)
{
    return NetshSetAddress(interfaceIndex, "source=dhcp");
}

ConfigurationResult CAdapterConfiguration::NetshClearGateway(uint32_t interfaceIndex)
{
    return NetshSetAddress(interfaceIndex, "gateway=none");
}

ConfigurationResult CAdapterConfiguration::NetshDeleteIpAddress(std::string_view settingId,
                                                                std::string_view address) const
{
    const auto parsed = ParseIpv4(address);
    if (!parsed)
        return {E_INVALIDARG};
    const ADAPTER_CONFIG_RECORD* record = Find(settingId);
    if (!record)
        return {kAdapterConfigurationNotFound};
    return NetshDeleteAddress(record->interfaceIndex, "addr=" + FormatIpv4(*parsed));
}

std::optional<std::string> CAdapterConfiguration::GetToken(std::string_view text, size_t index)
{
    for (text = Trim(text.substr(0, kMaxTokenInput)); !text.empty(); --index) {
        const std::string_view word = text.substr(0, text.find(' '));
        if (index == 0)
            return std::string(word);
        text = Trim(text.substr(word.size()));
    }
    return std::nullopt;
}

std::optional<std::string> CAdapterConfiguration::PreviousAddress(std::string_view address)
{
    const auto parsed = ParseIpv4(address);
    if (!parsed)
        return std::nullopt;
    // In network byte order the last number is the last byte.
    auto octets = std::bit_cast<std::array<uint8_t, sizeof(uint32_t)>>(*parsed);
    if (octets.back() < kLowestPreviousOctet)
        return std::nullopt;
    --octets.back();
    return FormatIpv4(std::bit_cast<uint32_t>(octets));
}

} // namespace tavrix
