#include "ip/tcpip_reader.h"

#include "base/os_version.h"
#include "base/scope_exit.h"
#include "base/trace.h"
#include "ip/address.h"
#include "ip/ip_tables.h"
#include "ip/language_resources.h"
#include "ip/spawn.h"
#include "ip/system_command.h"

namespace tavrix {
namespace {

template <typename Settings>
void CopyAutoconfig(Settings& settings, const IpTables& tables, ULONG index)
{
    if (const auto info = tables.PerAdapterInfo(index)) {
        settings.AutoconfigEnabled = info->AutoconfigEnabled;
        settings.AutoconfigActive = info->AutoconfigActive;
    }
}

void CopyIpv4Entry(TCPIP_SETTINGS& settings, const IP_ADAPTER_INFO& entry)
{
    settings.DhcpEnabled = entry.DhcpEnabled;
    settings.HaveWins = entry.HaveWins;
    CopyText(settings.IpAddress, TextOf(entry.IpAddressList.IpAddress.String));
    CopyText(settings.SubnetMask, TextOf(entry.IpAddressList.IpMask.String));
    CopyText(settings.DefaultGateway, TextOf(entry.GatewayList.IpAddress.String));
    CopyText(settings.DhcpServer, TextOf(entry.DhcpServer.IpAddress.String));
    CopyText(settings.DhcpServerMask, TextOf(entry.DhcpServer.IpMask.String));
    CopyText(settings.PrimaryWins, TextOf(entry.PrimaryWinsServer.IpAddress.String));
    CopyText(settings.SecondaryWins, TextOf(entry.SecondaryWinsServer.IpAddress.String));
}

std::optional<std::string> AddressText(const SOCKET_ADDRESS& address, const char* what)
{
    char text[TCPIP_V6_SETTINGS::kTextSize] = {};
    DWORD size = sizeof(text);
    if (address.lpSockaddr &&
        WSAAddressToStringA(address.lpSockaddr, address.iSockaddrLength, nullptr, text, &size) == 0)
        return std::string(TextOf(text));
    TRACE_FAILURE("CTcpIpMgr::RetrieveIPV6SettingsWinLH - failed to convert %s", what);
    return std::nullopt;
}

// The addresses of one of an entry's lists that convert.
template <typename Node>
std::vector<std::string> AddressTexts(const Node* node, const char* what)
{
    std::vector<std::string> texts;
    for (; node; node = node->Next) {
        if (auto text = AddressText(node->Address, what))
            texts.push_back(std::move(*text));
    }
    return texts;
}

void CopyAddress(std::span<char> field, const SOCKET_ADDRESS& address, const char* what)
{
    if (const auto text = AddressText(address, what))
        CopyText(field, *text);
}

void CopyIpv6Entry(TCPIP_V6_SETTINGS& settings, const IP_ADAPTER_ADDRESSES& entry)
{
    settings.DhcpEnabled = (entry.Flags & IP_ADAPTER_DHCP_ENABLED) != 0;
    settings.NetbiosOrWins = (entry.Flags & IP_ADAPTER_NETBIOS_OVER_TCPIP_ENABLED) != 0;
    for (const std::string& address : AddressTexts(entry.FirstUnicastAddress, "FirstUnicastAddress"))
        AppendAddress(settings, address);
    if (entry.FirstPrefix)
        CopyAddress(settings.Prefix, entry.FirstPrefix->Address, "FirstPrefix");
    const auto dnsServers = AddressTexts(entry.FirstDnsServerAddress, "FirstDnsServerAddress");
    if (!dnsServers.empty())
        CopyText(settings.PrimaryDns, dnsServers[0]);
    if (dnsServers.size() > 1)
        CopyText(settings.SecondaryDns, dnsServers[1]);

    // Earlier systems' entries end before these fields.
    if (!IsOsVersion(OsClass::VistaOrLater))
        return;
    for (const std::string& gateway : AddressTexts(entry.FirstGatewayAddress, "FirstGatewayAddress"))
        AppendGateway(settings, gateway);
    if (settings.DhcpEnabled)
        CopyAddress(settings.DhcpServer, entry.Dhcpv4Server, "Dhcpv4Server");
    if (entry.FirstWinsServerAddress)
        CopyAddress(settings.PrimaryWins, entry.FirstWinsServerAddress->Address, "FirstWinsServerAddress");
}

void RetrieveIPV6SettingsWinLH(TCPIP_V6_SETTINGS& settings, const AdapterIdentity& adapter)
{
    TRACE_INFO("CTcpIpMgr::RetrieveIPV6SettingsWinLH - enter");
    const ScopeExit traceExit([] { TRACE_INFO("CTcpIpMgr::RetrieveIPV6SettingsWinLH - exit"); });
    const IpTables tables;
    const IpTable entries = tables.Ipv6Addresses();
    if (entries.failure == IpTable::Failure::Missing || entries.failure == IpTable::Failure::Sizing)
        return;
    settings.HaveAdapterData = 1;

    WSADATA sockets;
    if (WSAStartup(MAKEWORD(2, 0), &sockets) != 0) {
        TRACE_FAILURE("CTcpIpMgr::RetrieveIPV6SettingsWinLH - error starting up Windows Sockets service provider");
        return;
    }
    const ScopeExit cleanUp(WSACleanup);
    for (const auto* entry = entries.First<IP_ADAPTER_ADDRESSES>(); entry; entry = entry->Next) {
        if (!HasMacAddress(*entry, adapter.mac) && !(entry->AdapterName && adapter.name == entry->AdapterName))
            continue;
        TRACE_INFO("CTcpIpMgr::RetrieveIPV6SettingsWinLH - found the adapter");
        CopyIpv6Entry(settings, *entry);
        CopyAutoconfig(settings, tables, entry->IfIndex);
    }
}

void RetrieveIPV6SettingsFromIpconfig(TCPIP_V6_SETTINGS& settings, const MacAddress& mac)
{
    const auto command = SystemToolCommand("ipconfig.exe", "/all");
    if (!command)
        throw SpawnError("Create process failed");
    COutputConsumer consumer(settings);
    CSpawn().Execute(*command, consumer);
    consumer.ParseIpconfigAll(mac, LoadIpconfigLabels());
}

} // namespace

TCPIP_SETTINGS RetrieveSettingsInternal(const AdapterIdentity& adapter)
{
    TRACE_INFO("CTcpIpMgr::RetrieveSettingsInternal - Enter");
    TCPIP_SETTINGS settings = DefaultIpv4Settings();
    const IpTables tables;
    const IpTable entries = tables.AdaptersInfo();
    for (const auto* entry = entries.First<IP_ADAPTER_INFO>(); entry; entry = entry->Next) {
        if (!HasMacAddress(*entry, adapter.mac) && TextOf(entry->AdapterName) != adapter.name)
            continue;
        CopyIpv4Entry(settings, *entry);
        CopyAutoconfig(settings, tables, entry->Index);
        if (IsUsableAddress(TextOf(settings.IpAddress)))
            break;
    }
    return settings;
}

TCPIP_V6_SETTINGS RetrieveIPV6Settings(const AdapterIdentity& adapter)
{
    TCPIP_V6_SETTINGS settings = DefaultIpv6Settings();
    if (IsOsVersion(OsClass::VistaOrLater) || IsOsVersion(OsClass::XpOrServer2003))
        RetrieveIPV6SettingsWinLH(settings, adapter);
    else
        RetrieveIPV6SettingsFromIpconfig(settings, adapter.mac);
    return settings;
}

} // namespace tavrix
