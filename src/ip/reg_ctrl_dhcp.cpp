#include "ip/reg_ctrl_dhcp.h"

#include "base/registry.h"
#include "base/text.h"
#include "ip/address.h"
#include "ip/ip_tables.h"
#include "platform/product.h"

namespace tavrix {
namespace {

constexpr char kGuiConfigurationKey[] = "SOFTWARE\\Tavrix\\Wireless\\GuiConfiguration";
constexpr char kAutoconfigEnabledValue[] = "IPAutoconfigurationEnabled";
constexpr char kDhcpAddressValue[] = "DhcpIPAddress";
constexpr size_t kMaxAddressSize = 32;
constexpr uint32_t kDefaultDhcpTimeoutMs = 90000;
constexpr uint32_t kDefaultDhcpMaxRetry = 8;

constexpr const char* kLeaseValues[] = {kDhcpAddressValue, "Lease",          "LeaseObtainedTime", "LeaseTerminatesTime",
                                        "DhcpServer",      "DhcpSubnetMask", "DhcpSubnetMaskOpt"};

RegistryKey OpenInterfaceKey(const std::string& path, REGSAM access = KEY_READ)
{
    return path.empty() ? RegistryKey(UniqueKey()) : RegistryKey::Open(path, access);
}

} // namespace

bool CRegCtrlDhcp::Init(const MacAddress& mac, std::string_view guidText)
{
    if (m_IndexMap || guidText.empty())
        return m_IndexMap.has_value();
    m_KeyPath = TcpipInterfaceKeyPath(guidText);
    m_Mac = mac;
    return EnsureIndexMap();
}

bool CRegCtrlDhcp::FindAdapterIndexMap()
{
    const IpTables tables;
    const IpTable adapters = tables.AdaptersInfo();
    const auto* adapter = adapters.First<IP_ADAPTER_INFO>();
    while (adapter && !HasMacAddress(*adapter, *m_Mac))
        adapter = adapter->Next;
    if (!adapter)
        return false;
    for (const IP_ADAPTER_INDEX_MAP& map : IndexMapsOf(tables.InterfaceInfo())) {
        if (map.Index == adapter->Index) {
            m_IndexMap = map;
            return true;
        }
    }
    return false;
}

bool CRegCtrlDhcp::EnsureIndexMap()
{
    return m_IndexMap || (m_Mac && RetryBriefly([this] { return FindAdapterIndexMap(); }));
}

bool CRegCtrlDhcp::HasDhcpAddress()
{
    if (!EnsureIndexMap() || IsAutoconfigActive().value_or(false))
        return false;
    bool leased = false;
    const IpTable adapters = IpTables().AdaptersInfo();
    for (const auto* adapter = adapters.First<IP_ADAPTER_INFO>(); adapter; adapter = adapter->Next) {
        const std::string_view address = TextOf(adapter->IpAddressList.IpAddress.String);
        if (adapter->Index == m_IndexMap->Index)
            leased = adapter->DhcpEnabled && !address.empty() && address != kNoIpv4Address;
    }
    return leased;
}

bool CRegCtrlDhcp::WaitForDhcpAddress()
{
    return RetryBriefly([this] { return HasDhcpAddress(); });
}

bool CRegCtrlDhcp::ReleaseAddress()
{
    return IsDhcpEnabled() && EnsureIndexMap() && IpTables().ReleaseAddress(*m_IndexMap) == NO_ERROR;
}

std::optional<DWORD> CRegCtrlDhcp::RenewAddress()
{
    if (!EnsureIndexMap())
        return std::nullopt;
    return IpTables().RenewAddress(*m_IndexMap);
}

std::optional<bool> CRegCtrlDhcp::IsAutoconfigActive()
{
    const auto info = EnsureIndexMap() ? IpTables().PerAdapterInfo(m_IndexMap->Index) : std::nullopt;
    if (!info)
        return std::nullopt;
    return info->AutoconfigEnabled && info->AutoconfigActive;
}

bool CRegCtrlDhcp::IsDhcpEnabled() const
{
    return OpenInterfaceKey(m_KeyPath).ReadNumber("EnableDHCP").value_or(1) != 0;
}

bool CRegCtrlDhcp::IsAutoconfigEnabled() const
{
    if (const auto enabled = OpenInterfaceKey(m_KeyPath).ReadNumber(kAutoconfigEnabledValue))
        return *enabled != 0;
    return RegistryKey::Open(kTcpipInterfacesKey).ReadNumber(kAutoconfigEnabledValue).value_or(0) != 0;
}

bool CRegCtrlDhcp::IsOnAutoconfigAddress() const
{
    const auto address = IsAutoconfigEnabled() ? GetAutoconfigAddress() : std::nullopt;
    return address && !address->empty() && *address != kNoIpv4Address && address == GetDhcpAddress();
}

std::optional<std::string> CRegCtrlDhcp::GetAutoconfigAddress() const
{
    return OpenInterfaceKey(m_KeyPath).ReadText("IPAutoconfigurationAddress", kMaxAddressSize);
}

std::optional<std::string> CRegCtrlDhcp::GetDhcpAddress() const
{
    return OpenInterfaceKey(m_KeyPath).ReadText(kDhcpAddressValue, kMaxAddressSize);
}

void CRegCtrlDhcp::DeleteDhcpLeaseValues() const
{
    const RegistryKey key = OpenInterfaceKey(m_KeyPath, KEY_ALL_ACCESS);
    for (const char* name : kLeaseValues)
        key.DeleteValue(name);
}

uint32_t CRegCtrlDhcp::GetDhcpTimeout()
{
    return RegistryKey::Open(kGuiConfigurationKey).ReadNumber("DhcpTimeoutMs").value_or(kDefaultDhcpTimeoutMs);
}

uint32_t CRegCtrlDhcp::GetDhcpMaxRetry()
{
    return RegistryKey::Open(kGuiConfigurationKey).ReadNumber("DhcpMaxRetry").value_or(kDefaultDhcpMaxRetry);
}

} // namespace tavrix
