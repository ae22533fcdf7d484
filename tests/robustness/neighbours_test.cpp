// An honest driver that passes on whatever is in the air.

#include "sim/p2p_peers.h"
#include "sim/pan_clients.h"
#include "sim/visible_networks.h"
#include "tests/robustness/hostile_fixture.h"
#include "tests/robustness/valid_inputs.h"

namespace sim {
namespace {

using namespace p2p;

using HostileNeighbours = HostileTest;

TEST_P(HostileNeighbours, NoNetworkCostsAnotherItsPlaceInTheScanList)
{
    const Bytes valid = RichElements().Add(PeerElements(cyrrel.mac));
    for (int round = 0; round < 60; ++round) {
        std::vector<VisibleNetwork> networks = CrowdOfNetworks(round % 10 ? 20 : 80);
        for (VisibleNetwork& network : networks) {
            network.elements = random.Mutate(valid);
            network.elements.resize(std::min<size_t>(network.elements.size(), valid.size()));
        }
        cyrrel.driver.Part<VisibleNetworks>().Set(networks);
        Trying("scan", round, {});
        const std::vector<Bytes> entries = FetchScanList(machine, cyrrel);
        ASSERT_EQ(entries.size(), networks.size());
        for (const Bytes& entry : entries)
            ExpectNoPoison("a scan entry", entry);
    }
}

TEST_P(HostileNeighbours, PeersAndClientsAreListedWhateverTheySend)
{
    constexpr uint32_t kListDevicesWithDetails = 1172;
    const Bytes valid = PeerElements(station.mac);
    ASSERT_EQ(Ask(station, kAddNetwork, NetworkRequest(kGroupOwnerMode, "Desk", station.mac)).status, 0u);
    for (int round = 0; round < 200; ++round) {
        std::vector<Bytes> items;
        std::vector<pan::Device> clients;
        for (uint32_t count = random.Below(round % 10 ? 8 : 80); count > 0; --count) {
            const Mac peer = PeerAddress(random.Below(256));
            const Bytes elements = random.Mutate(valid);
            Trying("peer's elements", 0, elements);
            station.driver.Indicate(kEventProbeRequest, ProbeEvent(peer, elements));
            station.driver.Indicate(kEventProbeResponse, ProbeEvent(peer, Beacon(elements)));
            items.push_back(DiscoveryItem(peer, Beacon(random.Mutate(valid)), random.OneIn(2) ? "DIRECT-xy" : ""));
            clients.push_back({.address = peer, .associationRequest = pan::AssociationRequest(elements)});
        }
        station.driver.Store(kOidDiscoveredDevices, DiscoveryItems(items));
        station.driver.Store(pan::kOidDeviceList, pan::DeviceList(clients));
        Ask(station, kGetDiscoveryList);
        Ask(station, kListDevicesWithDetails);
        ExpectStillServing();
        ASSERT_FALSE(HasFailure());
    }
}

INSTANTIATE_TEST_SUITE_P(, HostileNeighbours, testing::Values(Plugins::With), testing::PrintToStringParamName());

} // namespace
} // namespace sim
