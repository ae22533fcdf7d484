#include "ip/reg_ctrl_dhcp.h"

#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using testing::IsEmpty;

class DhcpControl : public sim::NetworkTest {
protected:
    const sim::Key key = sim::kTcpipInterfacesKey / adapter.guidText;
    CRegCtrlDhcp control{adapter.mac, adapter.guidText};
};

TEST_F(DhcpControl, ALeaseIsSeenReleasedAndRenewed)
{
    EXPECT_FALSE(control.HasDhcpAddress());
    network.GrantLease(adapter.guid);
    EXPECT_TRUE(control.WaitForDhcpAddress());

    EXPECT_TRUE(control.ReleaseAddress());
    EXPECT_FALSE(control.HasDhcpAddress());
    EXPECT_EQ(network.Get(wired).addresses.size(), 1u);

    EXPECT_EQ(control.RenewAddress(), DWORD{NO_ERROR});
    EXPECT_TRUE(control.HasDhcpAddress());
    network.Fail("IpReleaseAddress", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(control.ReleaseAddress());
}

TEST_F(DhcpControl, NeitherAnAutoconfiguredNorAStaticAddressIsALease)
{
    network.Change(adapter.guid, [](auto& entry) {
        entry.addresses = {{"169.254.3.4", 16, sim::IpAddress::Origin::Autoconfig}};
    });
    EXPECT_EQ(control.IsAutoconfigActive(), true);
    EXPECT_FALSE(control.HasDhcpAddress());

    network.Change(adapter.guid, [](auto& entry) { entry.UseStatic({"10.0.0.9"}); });
    EXPECT_FALSE(control.HasDhcpAddress());
    EXPECT_FALSE(control.ReleaseAddress());
    EXPECT_THAT(network.Calls("IpReleaseAddress"), IsEmpty());
}

TEST_F(DhcpControl, AnInterfaceThatComesLateIsFoundByTheNextOperation)
{
    const MacAddress mac = {2, 9, 9, 9, 9, 9};
    CRegCtrlDhcp late;
    EXPECT_FALSE(late.Init(mac, "{00000000-0000-0000-0000-000000000009}"));
    EXPECT_FALSE(late.WaitForDhcpAddress());
    EXPECT_EQ(late.RenewAddress(), std::nullopt);

    network.GrantLease(network.Add({.mac = mac}));
    EXPECT_TRUE(late.ReleaseAddress());
}

TEST_F(DhcpControl, AutoconfigurationIsReadFromTheInterfaceOrElseFromAllInterfaces)
{
    key.SetText("IPAutoconfigurationAddress", "169.254.3.4").SetText("DhcpIPAddress", "169.254.3.4");
    EXPECT_FALSE(control.IsOnAutoconfigAddress());
    sim::kTcpipInterfacesKey.SetNumber("IPAutoconfigurationEnabled", 1);
    EXPECT_TRUE(control.IsOnAutoconfigAddress());
    key.SetNumber("IPAutoconfigurationEnabled", 0);
    EXPECT_FALSE(control.IsOnAutoconfigAddress());

    key.SetNumber("IPAutoconfigurationEnabled", 1);
    control.DeleteDhcpLeaseValues();
    EXPECT_FALSE(control.IsOnAutoconfigAddress());
    EXPECT_EQ(control.GetAutoconfigAddress(), "169.254.3.4");
}

} // namespace
} // namespace tavrix
