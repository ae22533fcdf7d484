#include "ip/tcpip_settings.h"

#include "base/text.h"
#include "ip/address.h"

namespace tavrix {

TCPIP_SETTINGS DefaultIpv4Settings()
{
    TCPIP_SETTINGS settings{};
    settings.DhcpEnabled = 1;
    settings.HaveWins = 1;
    for (auto* text : {&settings.IpAddress, &settings.SubnetMask, &settings.DefaultGateway, &settings.DhcpServer,
                       &settings.DhcpServerMask, &settings.PrimaryDns, &settings.SecondaryDns, &settings.PrimaryWins,
                       &settings.SecondaryWins})
        CopyText(*text, kNoIpv4Address);
    return settings;
}

TCPIP_V6_SETTINGS DefaultIpv6Settings()
{
    TCPIP_V6_SETTINGS settings{};
    settings.DhcpEnabled = 1;
    settings.NetbiosOrWins = 1;
    for (auto* text : {&settings.Prefix, &settings.DhcpServer, &settings.DhcpServerMask, &settings.PrimaryDns,
                       &settings.SecondaryDns, &settings.PrimaryWins, &settings.SecondaryWins})
        CopyText(*text, kNoIpv6Address);
    return settings;
}

void AppendAddress(TCPIP_V6_SETTINGS& settings, std::string_view address)
{
    if (settings.AddressCount < std::size(settings.Addresses))
        CopyText(settings.Addresses[settings.AddressCount++], address);
}

void AppendGateway(TCPIP_V6_SETTINGS& settings, std::string_view gateway)
{
    if (settings.GatewayCount < std::size(settings.Gateways))
        CopyText(settings.Gateways[settings.GatewayCount++], gateway);
}

} // namespace tavrix
