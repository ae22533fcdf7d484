/*
 * Drives a station as a soft access point through requests to the machine. A network is built
 * first, then the station becomes group owner and connects to it, and sharing is switched on or
 * off after that. Both switches go through one helper that keeps the order of requests.
 */
#include "sim/access_point.h"

#include "sim/p2p_peers.h"

namespace sim::pan {
namespace {

Reply SetSharing(Machine& machine, const Adapter& station, const Bytes& request)
{
    // Only the order counts here; the reply to the listing is not looked at.
    machine.Request(station, kListConnections);
    return machine.Request(station, kSetSharing, request);
}

} // namespace

Network AccessPointNetwork(Service& service, Adapter& station, bool withDhcpServer)
{
    Network network = {.ssid = "Desk"};
    network.profile.security = BuildSection(
        service, station, SecurityFields{.auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .passPhrase = "tide and time"});
    // Of the sections that the DLL writes, only a discovered profile's has the DHCP flag set.
    network.profile.connectivity =
        withDhcpServer
            ? service.CreateDiscoveryProfiles(station, EnterpriseNetwork(service, station)).profiles.at(0).connectivity
            : BuildSection(service, station, ConnectionFields{});
    return network;
}

bool StartAccessPoint(Machine& machine, Adapter& station, const Network& network)
{
    // The group-owner request has to succeed before the connection is tried. If its status is not
    // 0, Connect is never called.
    const Bytes request = p2p::NetworkRequest(p2p::kGroupOwnerMode, network.ssid, station.mac);
    return machine.Request(station, p2p::kAddNetwork, request).status == 0 && Connect(machine, station, network);
}

Reply StartSharing(Machine& machine, const Adapter& station, const std::string& publicName)
{
    // A word of 1, the name and its terminator, which AddText does not write: "Desk" gives 4 + 4 +
    // 1 = 9 bytes.
    return SetSharing(machine, station, Bytes::Words({1}).AddText(publicName).AddU8(0));
}

Reply StopSharing(Machine& machine, const Adapter& station)
{
    return SetSharing(machine, station, Bytes::Words({0}));
}

std::string AddressAt(const Bytes& data, size_t offset)
{
    // s_addr holds the address in network order, and U32 keeps the bytes as they lie: C0 00 02 07
    // reads as 192.0.2.7.
    in_addr address = {};
    address.s_addr = data.U32(offset);
    return Dotted(address);
}

} // namespace sim::pan
