/*
 * Plays the life of an access point: it comes up with a DHCP service, serves a phone, hands its
 * interface to Internet sharing, takes it back and goes down. The four parts share one machine and
 * one station, and each starts from the state that the one before it left, so their order is
 * fixed. Step throws at the first check that fails, which ends the scene there.
 */
#include "sim/access_point.h"
#include "sim/pan_clients.h"
#include "sim/programs/demo/scene.h"
#include "sim/windows_service.h"

namespace sim {
namespace {

using namespace pan;

constexpr Mac kPhone = {0x02, 0xAD, 0xA0, 0x00, 0x00, 0x01};
constexpr size_t kFirstDevice = 4;
// Counted from the start of a device's record. The first record begins at byte 4, so its lease is
// read at 4 + 320 = 324.
constexpr size_t kLeaseOffset = 320;
constexpr char kWiredName[] = "Local Area Connection";

// Compares the whole list, so an interface with no address, or with a second one beside the right
// one, fails.
bool HasAddress(Machine& machine, const Adapter& station, const std::string& address)
{
    return machine.network.Get(station.guid).AddressTexts() == std::vector{address};
}

void ShowBringUp(Machine& machine, Adapter& station)
{
    Step(StartAccessPoint(machine, station, AccessPointNetwork(machine.service, station)),
         "A program makes the virtual station a group owner, and Windows connects it to its own network");

    // The reply holds texts 16 bytes apart: the interface's address at 0, the text printed after
    // the slash at 16, and the two ends of the range at 32 and 48.
    const Bytes settings = machine.Request(station, kGetDhcpSettings).data;
    Step(HasAddress(machine, station, settings.Text(0)), "The interface gets the server's address");
    Detail("address  " + settings.Text(0) + " / " + settings.Text(16));
    Step(machine.Part<DhcpService>().WaitForState(SERVICE_RUNNING), "The DHCP service runs");
    Detail("range    " + settings.Text(32) + " to " + settings.Text(48));
}

void ShowClient(Machine& machine, Adapter& station)
{
    station.driver.Part<Clients>().Join({kPhone});
    const std::string lease = machine.Part<DhcpService>().Lease(kPhone);
    Step(!lease.empty(), "A phone joins and asks for an address");

    const Reply list = machine.Request(station, kListDevices);
    // The lease that the DLL lists must equal the one that the DHCP service gave. The success test
    // comes first, so the data of a failed request is not read.
    Step(list.Succeeded() && list.data.U32(0) == 1 && AddressAt(list.data, kFirstDevice + kLeaseOffset) == lease,
         "It is listed with its lease");
    Detail(ToText(list.data.MacAt(kFirstDevice)) + "  " + AddressAt(list.data, kFirstDevice + kLeaseOffset));
}

void ShowSharing(Machine& machine, Adapter& station)
{
    // Evaluated from left to right: sharing is switched on before its state and the interface's
    // address are looked at.
    Step(StartSharing(machine, station, kWiredName).Succeeded() &&
             machine.Request(station, kGetSharingState).data == Bytes{1, 1} &&
             HasAddress(machine, station, kSharingAddress),
         "The wired connection is shared, and Windows takes the interface over");
    Detail("address  " + kSharingAddress);
    Step(machine.provider.WaitForEvent(kDhcpServiceChangedEvent) &&
             machine.Part<DhcpService>().WaitForState(SERVICE_STOPPED),
         "The DLL notices, and stops its own DHCP service");
    // The phone leaves in its own time, so the list of connected clients is checked until it is
    // empty.
    Step(WaitUntil([&] { return station.driver.Part<Clients>().Connected().empty(); }),
         "The phone is sent away, to come back for a new address");
}

void ShowTakeDown(Machine& machine, Adapter& station)
{
    // This is the scene's second wait for this event, hence the 2; ShowSharing waited for the
    // first, when the service stopped.
    Step(StopSharing(machine, station).Succeeded() && machine.provider.WaitForEvent(kDhcpServiceChangedEvent, 2) &&
             machine.Part<DhcpService>().WaitForState(SERVICE_RUNNING),
         "Sharing is switched off, and the DHCP service returns");

    Disconnect(machine, station);
    // The interface is read right after the disconnection and before the wait for the service, so
    // its address must be gone by then.
    const Interface after = machine.network.Get(station.guid);
    Step(machine.Part<DhcpService>().WaitForState(SERVICE_STOPPED) && after.dhcp && after.addresses.empty(),
         "The access point goes down: the service stops and the interface gives its address up");
}

} // namespace

void ShowAccessPoint(Machine& machine)
{
    // The result is dropped; the call is made for its effect, ahead of the start.
    machine.Part<DhcpService>();
    machine.network.AddEthernet(kWiredName);
    Step(machine.Start() == ERROR_SUCCESS, "The service starts on a machine with a wired connection to the Internet");
    Adapter& station = machine.AddVirtualStation(machine.AddAdapter(Generation::Cyrrel));

    ShowBringUp(machine, station);
    ShowClient(machine, station);
    ShowSharing(machine, station);
    ShowTakeDown(machine, station);
}

} // namespace sim
