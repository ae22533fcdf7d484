#pragma once

#include "base/win32.h"
#include "sim/bytes.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct IpAddress {
    // A temporary address is a manual one that the registry does not hold.
    enum class Origin { Static, Temporary, Dhcp, Autoconfig };

    std::string text;
    uint8_t prefixLength = 24;
    Origin origin = Origin::Static;

    bool operator==(const IpAddress&) const = default;
};

struct IpRoute {
    std::string nextHop = "0.0.0.0";
    std::string destination = "0.0.0.0";
    uint8_t prefixLength = 0;

    bool operator==(const IpRoute&) const = default;
};

struct Lease {
    std::string address = "10.0.0.5";
    uint8_t prefixLength = 24;
    std::string gateway = "10.0.0.1";
    std::string server = "10.0.0.2";
};

// A text that is no IPv6 address is reported as an address of no known family.
struct Ipv6Settings {
    std::vector<std::string> addresses = {};
    std::vector<std::string> prefixes = {};
    std::vector<std::string> gateways = {};
    std::vector<std::string> dnsServers = {};
};

enum class Sharing { Off, Public, Private };

// One network device with its interface and its connection, as every service of Windows sees it.
struct Interface {
    // The model fills in an index or a GUID that is zero.
    uint32_t index = 0;
    GUID guid = {};
    Mac mac = {};
    uint32_t type = IF_TYPE_ETHERNET_CSMACD;
    // UTF-8, as are the command lines that the model reads.
    std::string name = {};
    std::string description = {};
    std::string pnpId = {};
    bool mediaConnected = true;

    std::set<std::string> protocols = {"ms_tcpip", "ms_tcpip6"};
    // A stuck interface is missing from WMI until TCP/IP is bound to it again.
    bool stuck = false;

    bool dhcp = true;
    // What the network's DHCP server hands out at a renewal.
    std::optional<Lease> offer = {};
    std::string dhcpServer = {};
    bool autoconfigEnabled = true;
    std::vector<IpAddress> addresses = {};
    std::vector<IpRoute> routes = {{.destination = "255.255.255.255", .prefixLength = 32}};
    std::vector<std::string> dnsServers = {};
    std::vector<std::string> winsServers = {};
    bool netbios = true;
    Ipv6Settings ipv6 = {};

    bool reachesInternet = false;
    bool privateCategory = false;
    Sharing sharing = Sharing::Off;

    bool HasTcpip() const { return protocols.contains("ms_tcpip"); }

    std::vector<std::string> AddressTexts() const
    {
        std::vector<std::string> texts;
        for (const IpAddress& address : addresses)
            texts.push_back(address.text);
        return texts;
    }

    std::vector<std::string> Gateways() const
    {
        std::vector<std::string> gateways;
        for (const IpRoute& route : routes) {
            if (route.prefixLength == 0)
                gateways.push_back(route.nextHop);
        }
        return gateways;
    }

    void SetGateways(const std::vector<std::string>& gateways)
    {
        std::erase_if(routes, [](const IpRoute& route) { return route.prefixLength == 0; });
        for (const std::string& gateway : gateways)
            routes.push_back({gateway});
    }

    void Release()
    {
        addresses.clear();
        dhcpServer.clear();
        SetGateways({});
    }

    // False when no server answers.
    bool Renew()
    {
        if (!dhcp || !offer)
            return false;
        addresses = {{offer->address, offer->prefixLength, IpAddress::Origin::Dhcp}};
        dhcpServer = offer->server;
        SetGateways({offer->gateway});
        return true;
    }

    void UseDhcp()
    {
        dhcp = true;
        Release();
        Renew();
    }

    void UseStatic(const IpAddress& address)
    {
        if (std::exchange(dhcp, false))
            Release();
        addresses = {address};
    }
};

inline std::string Dotted(in_addr address)
{
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, text, sizeof(text));
}

inline std::optional<in_addr> ParseDotted(const std::string& text)
{
    in_addr address = {};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 ? std::optional(address) : std::nullopt;
}

inline std::string MaskOf(const IpAddress& address)
{
    in_addr mask = {};
    mask.s_addr = htonl(static_cast<uint32_t>(0xFFFFFFFF00000000 >> address.prefixLength));
    return Dotted(mask);
}

inline uint8_t PrefixLengthOf(const std::string& mask)
{
    return static_cast<uint8_t>(__builtin_popcount(ParseDotted(mask).value_or(in_addr{}).s_addr));
}

} // namespace sim
