// The three ways to give the interface the server's address, and taking it away again.

#include "pan/dhcp_manager.h"

#include "base/trace.h"
#include "ip/adapter_configuration.h"
#include "ip/address.h"
#include "ip/binding.h"
#include "ip/interface_manager.h"
#include "pan/debug_delays.h"

namespace tavrix {
namespace {

constexpr int kWmiAttempts = 10;
constexpr DWORD kSettleMs = 500;
constexpr DWORD kRetryMs = 1000;

// The address last confirmed on the interface, which the next stop of the service takes away.
Guarded<std::string> g_SavedStaticAddress;

std::string ConfiguredAddress()
{
    PAN_IP_CONFIG config{};
    CDhcpManager::GetPanDhcpSettings(config);
    return std::string(TextOf(config.Address));
}

std::string FirstOf(std::string_view list)
{
    return CAdapterConfiguration::GetToken(list, 0).value_or("");
}

std::string CurrentAddressOf(const ADAPTER_IP_CONFIG& config)
{
    const std::string address = FirstOf(config.ipAddress);
    if (address.empty())
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress2 - Adapter has no IP address.\r\n");
    if (FirstOf(config.ipSubnet).empty())
        TRACE_INFO("CDhcpManager::InitializePANAdapterIPAddress2 - Adapter has no subnet mask.\r\n");
    if (FirstOf(config.defaultIpGateway).empty())
        TRACE_INFO("CDhcpManager::InitializePANAdapterIPAddress2 - Adapter has no gateway.\r\n");
    return address;
}

void SetGatewayBelow(const CInterfaceManager& interfaces, const GUID& guid, std::string_view address)
{
    const auto gateway = CInterfaceManager::GetGatewayFromIpAddress(address);
    if (!gateway) {
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress3 - GetGatewayFromIpAddress failed (%lu)\r\n",
                      DWORD{ERROR_INVALID_DATA});
    } else if (const DWORD error = interfaces.SetGateway(guid, *gateway)) {
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress3 - SetGateway failed with %lu. Falling back.\r\n",
                      error);
    }
}

} // namespace

bool CDhcpManager::InitializePANAdapterIPAddress(const ProfileRecord* profile)
{
    return AssignThroughTcpip(profile) != AddressOutcome::Failed;
}

CDhcpManager::AddressOutcome CDhcpManager::AssignThroughTcpip(const ProfileRecord* profile)
{
    using enum AddressOutcome;
    if (!IsDhcpServerInUse(profile))
        return Failed;
    CTcpIpMgr& tcpip = m_Owner.TcpIpManager();
    TCPIP_SETTINGS settings = tcpip.GetIPv4Settings();
    const auto configured = ParseIpv4Leniently(ConfiguredAddress());
    if (!configured)
        return Failed;

    const std::string wanted = FormatIpv4(*configured);
    const bool holdsIt = IsUsableAddress(wanted) && TextOf(settings.IpAddress) == wanted;
    if (holdsIt && !settings.DhcpEnabled)
        return Kept;
    if (m_Host.CheckAdaptersIp(wanted).value_or(false)) {
        TRACE_INFO("proposed server IP already in use!");
        return holdsIt ? Kept : Failed;
    }

    const OwnWrite own(*this);
    TRACE_INFO("CDhcpManager: Updating IP Address");
    CopyText(settings.IpAddress, wanted);
    CopyText(settings.SubnetMask, kPanSubnetMask);
    settings.DhcpEnabled = 0;
    tcpip.UpdateSettings(settings);
    RebindTcpip(m_Record.pnpInstanceId);

    settings = tcpip.GetIPv4Settings();
    if (const std::string current(TextOf(settings.IpAddress)); current != wanted) {
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress - Unable to change IP Address from %s to %s\r\n",
                      current.c_str(), wanted.c_str());
        return Failed;
    }
    TRACE_INFO("CDhcpManager::InitializePANAdapterIPAddress - Saving Static IP address of PAN interface.\r\n");
    g_SavedStaticAddress = wanted;
    return Assigned;
}

bool CDhcpManager::InitializePANAdapterIPAddress2(const ProfileRecord* profile)
{
    return AssignThroughWmi(profile) != AddressOutcome::Failed;
}

CDhcpManager::AddressOutcome CDhcpManager::AssignThroughWmi(const ProfileRecord* profile)
{
    using enum AddressOutcome;
    if (!IsDhcpServerInUse(profile)) {
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress2 - DHCP service should be disabled.\r\n");
        return Failed;
    }
    const std::string wanted = ConfiguredAddress();
    const auto current = ReadAddressThroughWmi();
    if (!current) {
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress2 - Unable to create CAdapterConfiguration falling "
                      "back on old method\r\n");
        return AssignThroughTcpip(profile);
    }
    if (IsUsableAddress(*current) && *current == wanted) {
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress2 - Not changing existing IP address %s\r\n",
                      wanted.c_str());
        return Kept;
    }

    TRACE_INFO("CDhcpManager::InitializePANAdapterIPAddress2 - Setting Static IP address %s to PAN interface.\r\n",
               wanted.c_str());
    const OwnWrite own(*this);
    if (!SetAddressThroughWmi(wanted))
        return IsShuttingDown() ? Failed : AssignThroughTcpip(profile);
    g_SavedStaticAddress = wanted;
    TRACE_INFO("CDhcpManager::InitializePANAdapterIPAddress2 - Saving Static IP address %s of PAN interface.\r\n",
               wanted.c_str());
    return Assigned;
}

std::optional<std::string> CDhcpManager::ReadAddressThroughWmi() const
{
    CAdapterConfiguration wmi;
    if (!wmi.IsConnected())
        return std::nullopt;
    ADAPTER_IP_CONFIG config;
    HRESULT result = wmi.GetIPConfiguration(m_Record.guidText, config);
    if (FAILED(result) && RecoverFromError(result)) {
        if (!wmi.Initialize(COINIT_MULTITHREADED))
            return std::nullopt;
        result = wmi.GetIPConfiguration(m_Record.guidText, config);
    } else if (FAILED(result)) {
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress2 - GetIpConfiguration returned %08x\r\n",
                      static_cast<unsigned>(result));
    }
    return FAILED(result) ? kNoIpv4Address : CurrentAddressOf(config);
}

bool CDhcpManager::SetAddressThroughWmi(const std::string& address) const
{
    for (int attempt = 0; attempt < kWmiAttempts; ++attempt) {
        const CAdapterConfiguration wmi;
        if (!wmi.IsConnected()) {
            TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress2 - Unable to create CAdapterConfiguration, "
                          "falling back on old method\r\n");
            return false;
        }
        const ConfigurationResult outcome = wmi.EnableStatic(m_Record.guidText, address, kPanSubnetMask);
        if (outcome) {
            // Also when shut-down cuts this short, an address that was set must be remembered for its removal.
            Pause(kSettleMs);
            if (HasIpConfiguration(address, kPanSubnetMask))
                return true;
        }
        TRACE_FAILURE("CDhcpManager::InitializePANAdapterIPAddress2 - EnableStatic failed or could not confirm IP with "
                      "%08x and %lu. Trying again.\r\n",
                      static_cast<unsigned>(outcome.result), outcome.detail);
        if (!Pause(kRetryMs))
            return false;
    }
    TRACE_INFO("CDhcpManager::InitializePANAdapterIPAddress2 - Using alternate network API to set IP address");
    return false;
}

// An interface that WMI does not know comes back when TCP/IP is bound to it anew.
bool CDhcpManager::RecoverFromError(HRESULT error) const
{
    if (error != kAdapterConfigurationNotFound)
        return false;
    const OwnWrite own(*this);
    RebindTcpip(m_Record.pnpInstanceId);
    TRACE_INFO("CDhcpManager::RecoverFromError - Recovery for %08x was tried.\r\n", static_cast<unsigned>(error));
    return true;
}

bool CDhcpManager::HasIpConfiguration(std::string_view address, std::string_view mask) const
{
    ADAPTER_IP_CONFIG config;
    return SUCCEEDED(CAdapterConfiguration().GetIPConfiguration(m_Record.guidText, config)) &&
           FirstOf(config.ipAddress) == address && FirstOf(config.ipSubnet) == mask;
}

bool CDhcpManager::InitializePANAdapterIPAddress3(const ProfileRecord* profile)
{
    if (!IsDhcpServerInUse(profile)) {
        TRACE_FAILURE("InitializePANAdapterIPAddress3 - DHCP service should be disabled.\r\n");
        return false;
    }
    const CInterfaceManager interfaces;
    const auto index = interfaces.GetInterfaceIndex(m_Record.guid);
    if (!index) {
        TRACE_INFO("InitializePANAdapterIPAddress3 - Can't find interface.\r\n");
        return false;
    }
    ValidConfiguration current;
    if (interfaces.GetValidConfiguration(*index, current) != ERROR_SUCCESS) {
        TRACE_SEVERE("CDhcpManager::InitializePANAdapterIPAddress3 - GetValidConfiguration failed.\r\n");
        return false;
    }

    const std::string wanted = ConfiguredAddress();
    if (current.hasAddress && !current.addressFromDhcp && current.address == wanted) {
        TRACE_INFO("CDhcpManager::InitializePANAdapterIPAddress3 - Not changing existing IP address\r\n");
        return true;
    }
    const OwnWrite own(*this);
    if (const DWORD error = interfaces.SetTempStaticIp(m_Record.guid, wanted, kPanSubnetMask)) {
        TRACE_FAILURE(
            "CDhcpManager::InitializePANAdapterIPAddress3 - SetTempStaticIp failed with %lu. Falling back.\r\n", error);
        return InitializePANAdapterIPAddress(profile);
    }
    if (EnableDebugDelays("SetGatewayOnApply"))
        SetGatewayBelow(interfaces, m_Record.guid, wanted);
    return true;
}

void CDhcpManager::RemoveStaticAddress(bool returnToDhcp) const
{
    const OwnWrite own(*this);
    const CAdapterConfiguration wmi;
    ConfigurationResult outcome = wmi.NetshDeleteIpAddress(m_Record.guidText, g_SavedStaticAddress.Get());
    if (!outcome) {
        TRACE_FAILURE("CDhcpManager::StartOrStopDHCPService - deleting IP address failed with %08x and %lu\r\n",
                      static_cast<unsigned>(outcome.result), outcome.detail);
    }
    if (!returnToDhcp)
        return;

    outcome = wmi.EnableDhcp(m_Record.guidText);
    if (outcome)
        return;
    TRACE_FAILURE("CDhcpManager::StartOrStopDHCPService - EnableDhcp failed with %08x and %lu\r\n",
                  static_cast<unsigned>(outcome.result), outcome.detail);
    outcome = wmi.NetshSetDhcp(m_Record.guidText);
    if (!outcome) {
        TRACE_INFO("CDhcpManager::StartOrStopDHCPService - EnableDhcpNetsh failed with %08x and %lu\r\n",
                   static_cast<unsigned>(outcome.result), outcome.detail);
    }
}

} // namespace tavrix
