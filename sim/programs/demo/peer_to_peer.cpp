#include "sim/p2p_peers.h"
#include "sim/programs/demo/scene.h"

namespace sim {
namespace {

using namespace p2p;

constexpr uint32_t kDiscoveryCompleteEvent = 1378;
constexpr uint32_t kNegotiationCompleteEvent = 1376;
constexpr uint8_t kPushButtonConfig = 0x80;
constexpr size_t kRecordSize = 340;
constexpr size_t kFirstRecord = 16;

const Peer kPhone = {.address = PeerAddress(1), .name = "Ada's phone"};
const Peer kCamera = {.address = PeerAddress(2), .name = "Camera"};
const Peer kTv = {.address = PeerAddress(3), .name = "Living room", .groupSsid = "DIRECT-tv", .clients = {kCamera}};

Adapter& BringUpVirtualStation(Machine& machine)
{
    machine.InstallPanFeature();
    Step(machine.Start() == ERROR_SUCCESS, "The service starts on a machine with the personal-area-network feature");
    Adapter& physical = machine.AddAdapter(Generation::Cyrrel);
    Step(machine.service.WaitForCall(Api::RequestVirtualStation).has_value(),
         "An adapter arrives, and the DLL requests a virtual station for it");
    Adapter* const station = machine.service.WaitForVirtualStation(physical);
    Step(station != nullptr, "The virtual station arrives");
    Detail("address  " + ToText(station->mac));
    return *station;
}

void ShowDiscovery(Machine& machine, Adapter& station)
{
    Step(machine.Request(station, kAddNetwork, NetworkRequest(kDeviceMode, "DIRECT-", station.mac)).status == 0 &&
             machine.Request(station, kStartDevice).Succeeded(),
         "A program makes it a peer-to-peer device and starts a search");
    station.driver.Part<Peers>().Discover({kPhone, kTv});
    Step(machine.provider.WaitForEvent(kDiscoveryCompleteEvent).has_value(), "Two peers answer, and the search ends");

    const Reply list = machine.Request(station, kGetDiscoveryList);
    Step(list.Succeeded() && list.data.U32(12) == 3,
         "The discovery list holds them, and the client that one announces");
    constexpr const char* kRoles[] = {"", "device", "group owner", "client"};
    for (size_t i = 0; i < list.data.U32(12); ++i) {
        const Bytes record = list.data.Slice(kFirstRecord + i * kRecordSize, kRecordSize);
        Detail(Format("%s  %-12s %s %s", ToText(record.MacAt(0)).c_str(), record.Text(62).c_str(),
                      kRoles[record.U32(20) % std::size(kRoles)], record.Text(24).c_str()));
    }
}

void ShowNegotiation(Machine& machine, Adapter& station)
{
    const auto accepted = [&](const Bytes& request, uint32_t state) {
        return machine.Request(station, kConnect, request).Succeeded() &&
               station.driver.Part<Peers>().AcceptLastAction() &&
               machine.Request(station, kGetState).data == Bytes::Words({state});
    };
    Step(accepted(ProvisionRequest(kPushButtonConfig, {kPhone.address}), 2), "The phone agrees to pair by push button");
    Step(accepted(NegotiationRequest("DIRECT-desk", 15, kPushButton, {kPhone.address}), 4),
         "The group negotiation completes");

    const auto outcome = machine.provider.WaitForEvent(kNegotiationCompleteEvent);
    Step(outcome && outcome->data.U32(12) == kGroupOwnerMode && outcome->data.U32(76) == 0,
         "Other programs learn that this machine owns the group");
    Detail("peer  " + ToText(outcome->data.MacAt(0)));
    Detail("SSID  " + outcome->data.Text(24));
}

} // namespace

void ShowPeerToPeer(Machine& machine)
{
    Adapter& station = BringUpVirtualStation(machine);
    ShowDiscovery(machine, station);
    ShowNegotiation(machine, station);
}

} // namespace sim
