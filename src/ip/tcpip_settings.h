#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavrix {

// An adapter's IPv4 settings as clients and plug-ins see them.
struct TCPIP_SETTINGS {
    static constexpr size_t kTextSize = 25;

    uint32_t DhcpEnabled;
    uint32_t AutoDnsEnabled;
    uint32_t HaveWins;
    char IpAddress[kTextSize];
    char SubnetMask[kTextSize];
    char DefaultGateway[kTextSize];
    char DhcpServer[kTextSize];
    char DhcpServerMask[kTextSize];
    char PrimaryDns[kTextSize];
    char SecondaryDns[kTextSize];
    char PrimaryWins[kTextSize];
    char SecondaryWins[kTextSize];
    char Unused[2 * kTextSize + 1];
    uint32_t AutoconfigEnabled;
    uint32_t AutoconfigActive;
};
static_assert(sizeof(TCPIP_SETTINGS) == 296);
static_assert(offsetof(TCPIP_SETTINGS, IpAddress) == 12);
static_assert(offsetof(TCPIP_SETTINGS, PrimaryDns) == 137);
static_assert(offsetof(TCPIP_SETTINGS, SecondaryWins) == 212);
static_assert(offsetof(TCPIP_SETTINGS, AutoconfigEnabled) == 288);

// An adapter's IPv6 settings as clients and plug-ins see them. List entries beyond their count are zero.
struct TCPIP_V6_SETTINGS {
    static constexpr size_t kTextSize = 50;
    static constexpr size_t kMaxAddresses = 10;

    uint32_t DhcpEnabled;
    uint32_t HaveDns;
    uint32_t NetbiosOrWins; // NetBIOS is enabled (from IP Helper), or a WINS server is known (from ipconfig).
    uint32_t AddressCount;
    char Addresses[kMaxAddresses][kTextSize];
    char Prefix[kTextSize];
    uint8_t Padding[2];
    uint32_t GatewayCount;
    char Gateways[kMaxAddresses][kTextSize];
    char DhcpServer[kTextSize];
    char DhcpServerMask[kTextSize];
    char PrimaryDns[kTextSize];
    char SecondaryDns[kTextSize];
    char PrimaryWins[kTextSize];
    char SecondaryWins[kTextSize];
    char Unused[2 * kTextSize];
    uint32_t AutoconfigEnabled;
    uint32_t AutoconfigActive;
    uint32_t HaveAdapterData;
};
static_assert(sizeof(TCPIP_V6_SETTINGS) == 1484);
static_assert(offsetof(TCPIP_V6_SETTINGS, Prefix) == 516);
static_assert(offsetof(TCPIP_V6_SETTINGS, GatewayCount) == 568);
static_assert(offsetof(TCPIP_V6_SETTINGS, DhcpServer) == 1072);
static_assert(offsetof(TCPIP_V6_SETTINGS, PrimaryDns) == 1172);
static_assert(offsetof(TCPIP_V6_SETTINGS, AutoconfigEnabled) == 1472);

// What is reported of an adapter about which nothing is known.
TCPIP_SETTINGS DefaultIpv4Settings();
TCPIP_V6_SETTINGS DefaultIpv6Settings();

// Both cut a text that is too long, and drop it when the list is full.
void AppendAddress(TCPIP_V6_SETTINGS& settings, std::string_view address);
void AppendGateway(TCPIP_V6_SETTINGS& settings, std::string_view gateway);

} // namespace tavrix
