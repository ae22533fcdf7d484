#include "tests/pan/dhcp_fixture.h"

#include <fstream>

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr char kSwitchesFile[] = "C:\\DebugDelays.ini";
constexpr DWORD kWmiRefusal = 91;

class PanAddress : public DhcpTest {
protected:
    ~PanAddress() override { std::remove(kSwitchesFile); }

    // The flag of the reply; the status is 0 either way.
    bool Assign(uint32_t dhcpEnabled = 1)
    {
        const Reply reply = Ask(kAssignAddress, Bytes(3660).PutU32(2420, dhcpEnabled));
        EXPECT_EQ(reply.status, 0u);
        return reply.flag == 1;
    }

    void UseIpHelper(const char* moreSwitches = "")
    {
        std::ofstream(kSwitchesFile) << "[DebugDelays]\nUseNonWmiNewMethod=1\n" << moreSwitches;
    }

    void Hold(const GUID& guid, const std::string& address)
    {
        network.Change(guid, [&](Interface& entry) { entry.UseStatic({address}); });
    }
};

TEST_F(PanAddress, WmiSetsTheConfiguredAddressOnce)
{
    kDhcpServerKey.SetText("AdapterIP", "10.9.8.7");
    EXPECT_TRUE(Assign());
    EXPECT_TRUE(Assign());
    EXPECT_THAT(network.Get(station.guid).addresses, ElementsAre(IpAddress{"10.9.8.7", 24}));
    EXPECT_THAT(network.Calls("EnableStatic"), SizeIs(1));
    EXPECT_THAT(network.Calls("UnbindFrom"), IsEmpty());
}

TEST_F(PanAddress, NoMethodTouchesAnInterfaceThatIsNotTheServers)
{
    for (int method = 0; method < 2; ++method, UseIpHelper()) {
        EXPECT_FALSE(Assign(0));
        EXPECT_FALSE(Assign(2));
        EXPECT_THAT(Addresses(), IsEmpty());

        network.SetSharing(station.guid, Sharing::Private);
        EXPECT_FALSE(Assign());
        EXPECT_THAT(Addresses(), ElementsAre(kSharingAddress));
        network.SetSharing(station.guid, Sharing::Off);
    }
}

TEST_F(PanAddress, InterfaceThatWmiHasLostIsBoundAnew)
{
    network.Change(station.guid, [](Interface& entry) { entry.stuck = true; });
    EXPECT_TRUE(Assign());
    EXPECT_TRUE(machine.traces.Has("Recovery for 80040169 was tried."));
    EXPECT_THAT(network.Calls("EnableStatic"), SizeIs(1));
    EXPECT_THAT(Addresses(), ElementsAre(kServerAddress));
}

TEST_F(PanAddress, AddressThatMerelyBeginsWithTheWantedOneIsNoConfirmation)
{
    // Something else takes the interface while the DLL waits for its change to settle.
    machine.module.Hook("WaitForMultipleObjectsEx", [this](DWORD, const HANDLE*, BOOL, DWORD, BOOL) -> DWORD {
        if (network.Calls("EnableStatic").size() == 1)
            Hold(station.guid, kServerAddress + "5");
        return WAIT_TIMEOUT;
    });
    EXPECT_TRUE(Assign());
    EXPECT_THAT(network.Calls("EnableStatic"), SizeIs(2));
    EXPECT_THAT(Addresses(), ElementsAre(kServerAddress));
}

TEST_F(PanAddress, RegistryAndRebindingTakeOverAfterTenRefusals)
{
    network.Fail("EnableStatic", kWmiRefusal);
    EXPECT_TRUE(Assign());
    EXPECT_THAT(network.Calls("EnableStatic"), SizeIs(10));
    EXPECT_THAT(network.Get(station.guid).addresses, ElementsAre(IpAddress{kServerAddress, 24}));
}

TEST_F(PanAddress, RegistryMethodSaysWhetherTheInterfaceHasTheAddress)
{
    network.Fail("ConnectServer", E_ACCESSDENIED);

    Hold(physical.guid, kServerAddress);
    EXPECT_FALSE(Assign()) << "another adapter holds it";
    EXPECT_THAT(network.Calls("UnbindFrom"), IsEmpty());
    Hold(physical.guid, "10.0.0.9");

    kDhcpServerKey.SetText("AdapterIP", "the gateway");
    EXPECT_FALSE(Assign()) << "no address is configured";

    kDhcpServerKey.SetText("AdapterIP", "192.168.16.02");
    network.netCfgLocked = true;
    EXPECT_FALSE(Assign()) << "the interface never reads its new settings";
    network.netCfgLocked = false;
    EXPECT_THAT(Addresses(), IsEmpty());

    EXPECT_TRUE(Assign());
    EXPECT_TRUE(Assign());
    EXPECT_THAT(Addresses(), ElementsAre(kServerAddress));
    EXPECT_THAT(network.Calls("UnbindFrom"), SizeIs(1));
}

TEST_F(PanAddress, IpHelperSetsATemporaryAddressAndSaysSo)
{
    UseIpHelper();
    EXPECT_TRUE(Assign());
    EXPECT_TRUE(Assign());
    const Interface entry = network.Get(station.guid);
    EXPECT_THAT(entry.addresses, ElementsAre(IpAddress{kServerAddress, 24, IpAddress::Origin::Temporary}));
    EXPECT_THAT(entry.Gateways(), IsEmpty());
    EXPECT_THAT(network.Calls("CreateUnicastIpAddressEntry"), SizeIs(1));
}

TEST_F(PanAddress, IpHelperSetsTheGatewayWhenTheSwitchIsOn)
{
    UseIpHelper("SetGatewayOnApply=1\n");
    EXPECT_TRUE(Assign());
    EXPECT_THAT(network.Get(station.guid).Gateways(), ElementsAre("192.168.16.1"));
}

TEST_F(PanAddress, IpHelperFallsBackOnlyWhenItRefusesTheAddress)
{
    UseIpHelper();
    network.Fail("GetIpForwardTable2", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_FALSE(Assign());
    network.Fail("GetIpForwardTable2", 0);

    network.Fail("CreateUnicastIpAddressEntry", ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Assign());
    EXPECT_THAT(network.Get(station.guid).addresses, ElementsAre(IpAddress{kServerAddress, 24}));
}

} // namespace
} // namespace sim::pan
