// The server's settings and leases in the registry.

#include "pan/dhcp_manager.h"

#include "base/registry.h"
#include "base/trace.h"
#include "ip/address.h"

namespace tavrix {
namespace {

// Shared with the service, which adds a subkey for each client.
constexpr char kServerKey[] = "SOFTWARE\\PANDhcpDns";
constexpr char kAddressValue[] = "AdapterIP";
constexpr char kRangeValue[] = "DHCP_Range";
constexpr char kLeaseValue[] = "IP Address";
constexpr char kReleasedValue[] = "Released";
constexpr char kServerConfigKey[] = "SOFTWARE\\Tavrix\\Wireless\\PAN\\DHCP\\DHCPSrvConfig";

constexpr char kDefaultAddress[] = "192.168.16.2";
constexpr char kDefaultRange[] = "192.168.16.3-192.168.16.254";
constexpr size_t kRangeSize = 33;
constexpr uint32_t kReservedWord = 0xFFFFFFFF;

std::string ClientKeyPath(const MacAddress& client)
{
    return Format("%s\\%s", kServerKey, ToHex(client, ":").c_str());
}

void SplitRange(std::string_view range, PAN_IP_CONFIG& config)
{
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos)
        return;
    CopyText(config.RangeStart, range.substr(0, dash));
    if (dash + 2 < kRangeSize)
        CopyText(config.RangeEnd, range.substr(dash + 1));
}

} // namespace

bool CDhcpManager::GetPanDhcpSettings(PAN_IP_CONFIG& config)
{
    CopyText(config.Address, kDefaultAddress);
    const auto key = RegistryKey::Create(kServerKey, KEY_READ | KEY_WRITE);
    if (!key)
        return false;

    const auto address = key.ReadText(kAddressValue, sizeof(config.Address));
    if (address)
        CopyText(config.Address, *address);
    else
        key.WriteText(kAddressValue, kDefaultAddress);

    const auto range = key.ReadText(kRangeValue, kRangeSize);
    if (!range)
        key.WriteText(kRangeValue, kDefaultRange);
    SplitRange(range.value_or(kDefaultRange), config);
    return address && range;
}

void CDhcpManager::GetPanIpConfig(PAN_IP_CONFIG& config)
{
    GetPanDhcpSettings(config);
    CopyText(config.Mask, kPanSubnetMask);
    config.Reserved = kReservedWord;
}

bool CDhcpManager::SavePanDhcpSettings(const PAN_IP_CONFIG& config)
{
    const std::string range = std::string(TextOf(config.RangeStart)).append("-").append(TextOf(config.RangeEnd));
    const auto key = RegistryKey::Create(kServerKey);
    return key.WriteText(kAddressValue, TextOf(config.Address)) && key.WriteText(kRangeValue, range);
}

bool CDhcpManager::SetDhcpServerEnabled(bool enabled)
{
    return RegistryKey::Create(kServerConfigKey, KEY_READ | KEY_WRITE).WriteNumber("DHCPEnabled", enabled);
}

bool CDhcpManager::IsServerWanted(const ProfileRecord* profile) const
{
    return (profile ? profile->DhcpEnabled : CBasicAdapter::CWifiIHVProfileCrypt(m_Owner)->DhcpEnabled) == 1;
}

bool CDhcpManager::IsDhcpServerInUse(const ProfileRecord* profile) const
{
    return IsServerWanted(profile) && !IsICSEnabled();
}

DWORD CDhcpManager::GetPanClientIpAddress(const MacAddress& client, uint32_t& address) const
{
    address = 0;
    if (!IsDhcpServerInUse())
        return ERROR_SERVICE_DISABLED;
    const auto key = RegistryKey::Open(ClientKeyPath(client));
    if (!key)
        return key.OpenError();
    if (key.ReadNumber(kReleasedValue).value_or(0) != 0)
        return ERROR_SUCCESS;

    const auto lease = key.ReadText(kLeaseValue, PAN_IP_CONFIG::kTextSize);
    address = ParseIpv4Leniently(lease.value_or("")).value_or(0);
    return lease.Error();
}

DWORD CDhcpManager::UpdatePanClientIpAddress(const MacAddress& client) const
{
    if (!IsDhcpServerInUse())
        return ERROR_SERVICE_DISABLED;
    const auto key = RegistryKey::Create(ClientKeyPath(client), KEY_READ | KEY_WRITE);
    if (!key)
        return key.OpenError();

    if (key.ReadNumber(kReleasedValue).value_or(1) != 0)
        return ERROR_SUCCESS;
    if (key.WriteNumber(kReleasedValue, 1))
        TRACE_INFO("UpdatePanClientIpAddress: Successfully overwrite relase field");
    else
        TRACE_FAILURE("UpdatePanClientIpAddress: Error writing registry");
    return ERROR_SUCCESS;
}

} // namespace tavrix
