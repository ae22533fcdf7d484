#include "ip/interface_manager.h"

#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Origin = sim::IpAddress::Origin;
using InterfaceManager = sim::NetworkTest;

TEST_F(InterfaceManager, ValidConfigurationIsTheFirstUsableAddressAndGateway)
{
    struct Case {
        std::vector<sim::IpAddress> addresses;
        std::vector<sim::IpRoute> routes;
        DWORD result;
        const char* address;
        const char* mask;
        bool fromDhcp;
        const char* gateway;
    };
    const sim::IpAddress linkLocal{"169.254.3.4", 16, Origin::Autoconfig};
    const Case cases[] = {
        {{linkLocal, {"10.169.254.1", 20, Origin::Dhcp}, {"10.0.0.9"}},
         {{"0.0.0.0"}, {"10.0.0.1"}, {"10.0.0.2"}},
         NO_ERROR,
         "10.169.254.1",
         "255.255.240.0",
         true,
         "10.0.0.1"},
        {{linkLocal}, {{"10.0.0.1"}}, NO_ERROR, "", "", false, "10.0.0.1"},
        {{{"10.0.0.9", 32}}, {{"0.0.0.0"}}, NO_ERROR, "10.0.0.9", "255.255.255.255", false, ""},
        {{{"10.0.0.9", 0}}, {}, ERROR_NOT_FOUND, "10.0.0.9", "0.0.0.0", false, ""},
    };
    ValidConfiguration found;
    for (const Case& expected : cases) {
        SCOPED_TRACE(&expected - cases);
        network.Change(adapter.guid, [&](sim::Interface& entry) {
            entry.addresses = expected.addresses;
            entry.routes = expected.routes;
        });
        EXPECT_EQ(CInterfaceManager().GetValidConfiguration(Wireless().index, found), expected.result);
        EXPECT_EQ(found.hasAddress, *expected.address != '\0');
        EXPECT_EQ(found.address, expected.address);
        EXPECT_EQ(found.mask, expected.mask);
        EXPECT_EQ(found.addressFromDhcp, expected.fromDhcp);
        EXPECT_EQ(found.hasGateway, *expected.gateway != '\0');
        EXPECT_EQ(found.gateway, expected.gateway);
    }
}

TEST_F(InterfaceManager, SetsAnAddressAndAGatewayAndUpdatesThemTheSecondTime)
{
    CInterfaceManager manager;
    for (const char* mask : {"255.255.0.0", "255.255.255.0"}) {
        EXPECT_EQ(manager.SetTempStaticIp(adapter.guid, "192.168.16.2", mask), DWORD{NO_ERROR});
        EXPECT_EQ(manager.SetGateway(adapter.guid, "192.168.16.1"), DWORD{NO_ERROR});
    }
    EXPECT_THAT(Wireless().addresses, ElementsAre(sim::IpAddress{"192.168.16.2", 24, Origin::Temporary}));
    EXPECT_THAT(Wireless().Gateways(), ElementsAre("192.168.16.1"));

    EXPECT_EQ(manager.GetUnicastAddressCount(Wireless().index), 0u);
    manager.RefreshAddressTable();
    manager.RefreshRouteTable();
    EXPECT_EQ(manager.AddressToText(manager.GetUnicastAddressByGuid(adapter.guid, 0).value().Address), "192.168.16.2");
    EXPECT_EQ(manager.AddressToText(manager.GetRouteByGuid(adapter.guid, 1).value().NextHop), "192.168.16.1");
    EXPECT_FALSE(manager.GetRouteByGuid(adapter.guid, 2));
}

TEST_F(InterfaceManager, RefusesWhatIsNoAddressOrNoInterface)
{
    const CInterfaceManager manager;
    EXPECT_EQ(manager.SetTempStaticIp(adapter.guid, "server", "255.0.0.0"), DWORD{ERROR_INVALID_DATA});
    EXPECT_EQ(manager.SetTempStaticIp(adapter.guid, "10.0.0.9", ""), DWORD{ERROR_INVALID_DATA});
    EXPECT_EQ(manager.SetGateway(adapter.guid, "10.0.0.256"), DWORD{ERROR_INVALID_DATA});
    EXPECT_EQ(manager.SetTempStaticIp(GUID{}, "10.0.0.9", "255.0.0.0"), DWORD{ERROR_NOT_FOUND});
    EXPECT_EQ(manager.SetGateway(GUID{}, "10.0.0.1"), DWORD{ERROR_NOT_FOUND});
    EXPECT_THAT(network.Calls("Create"), IsEmpty());
}

TEST_F(InterfaceManager, TableThatCannotBeReadIsEmpty)
{
    CInterfaceManager manager;
    EXPECT_EQ(manager.GetInterfaceIndex(adapter.guid), Wireless().index);
    network.Fail("GetIfTable2", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(manager.RefreshInterfaceTable(), DWORD{ERROR_NOT_ENOUGH_MEMORY});
    EXPECT_FALSE(manager.GetInterface(adapter.guid));
}

TEST_F(InterfaceManager, DeletingRoutesGoesOnAfterAFailureAndReportsIt)
{
    network.GrantLease(adapter.guid);
    network.Fail("DeleteIpForwardEntry2 0.0.0.0", ERROR_ACCESS_DENIED);

    EXPECT_EQ(CInterfaceManager().DeleteRoutes(Wireless().index), DWORD{ERROR_ACCESS_DENIED});
    EXPECT_THAT(Wireless().Gateways(), IsEmpty());
    EXPECT_THAT(network.Get(wired).Gateways(), ElementsAre("172.16.0.1"));
    EXPECT_EQ(CInterfaceManager().DeleteRoutes(999), DWORD{ERROR_NOT_FOUND});
}

TEST(GatewayOfAnAddress, IsTheAddressJustBelow)
{
    EXPECT_EQ(CInterfaceManager::GetGatewayFromIpAddress("192.168.16.2"), "192.168.16.1");
    EXPECT_EQ(CInterfaceManager::GetGatewayFromIpAddress("10.0.0.100"), "10.0.0.99");
    for (const char* address : {"10.0.0.1", "10.0.1.0", "10.0.5", "10.0.0.999", ""})
        EXPECT_EQ(CInterfaceManager::GetGatewayFromIpAddress(address), std::nullopt) << address;
}

} // namespace
} // namespace tavrix
