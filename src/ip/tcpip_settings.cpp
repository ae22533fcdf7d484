#include "ip/tcpip_settings.h"

#include "base/text.h"
#include "ip/address.h"

namespace tavrix {

TCPIP_SETTINGS DefaultIpv4Settings()
{
    TCPIP_SETTINGS s{};
    s.DhcpEnabled = 1;
    s.HaveWins = 1;
    for (auto* text : {&s.IpAddress, &s.SubnetMask, &s.DefaultGateway, &s.DhcpServer, &s.DhcpServerMask, &s.PrimaryDns,
                       &s.SecondaryDns, &s.PrimaryWins, &s.SecondaryWins})
        CopyText(*text, kNoIpv4Address);
    return s;
}

TCPIP_V6_SETTINGS DefaultIpv6Settings()
{
    TCPIP_V6_SETTINGS s{};
    s.DhcpEnabled = 1;
    s.NetbiosOrWins = 1;
    for (auto* text : {&s.Prefix, &s.DhcpServer, &s.DhcpServerMask, &s.PrimaryDns, &s.SecondaryDns, &s.PrimaryWins,
                       &s.SecondaryWins})
        CopyText(*text, kNoIpv6Address);
    return s;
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
