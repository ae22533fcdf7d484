#include "tests/pan/dhcp_fixture.h"

namespace sim::pan {
namespace {

constexpr uint32_t kInvalidRequest = 285535;
constexpr uint32_t kGeneralFailure = 285583;

Bytes IpConfig(std::string_view address, std::string_view start, std::string_view end)
{
    return Bytes(68)
        .PutText(0, address)
        .PutText(16, "255.255.255.0")
        .PutText(32, start)
        .PutText(48, end)
        .PutU32(64, ~0u);
}

auto Failure(uint32_t status)
{
    return testing::AllOf(testing::Field(&Reply::status, status), testing::Field(&Reply::flag, 0u),
                          testing::Field(&Reply::length, 0u));
}

class IpRequests : public DhcpTest {
protected:
    // As the client's own request and both device lists give it.
    Texts AddressesOfFirstClient()
    {
        constexpr uint32_t kListDevicesInFull = 1172;
        return {AddressAt(Ask(kGetClientAddress, kPhone).data, 0), AddressAt(Ask(kListDevices).data, 324),
                AddressAt(Ask(kListDevicesInFull).data, 324)};
    }
};

TEST_F(IpRequests, MissingSettingsGetTheirDefaults)
{
    const Bytes defaults = IpConfig(kServerAddress, "192.168.16.3", "192.168.16.254");
    EXPECT_EQ(Ask(kGetDhcpSettings).data, defaults);
    EXPECT_EQ(kDhcpServerKey.Text("AdapterIP"), kServerAddress);
    EXPECT_EQ(kDhcpServerKey.Text("DHCP_Range"), "192.168.16.3-192.168.16.254");

    kDhcpServerKey.SetText("AdapterIP", std::string(16, '1')).SetText("DHCP_Range", std::string(33, '-'));
    EXPECT_EQ(Ask(kGetDhcpSettings).data, defaults);
}

TEST_F(IpRequests, DamagedRangeStaysInsideItsFields)
{
    kDhcpServerKey.SetText("DHCP_Range", "10.0.0.3");
    EXPECT_EQ(Ask(kGetDhcpSettings, IpConfig("", "first", "last")).data, IpConfig(kServerAddress, "first", "last"));

    kDhcpServerKey.SetText("DHCP_Range", "1-" + std::string(30, '2'));
    EXPECT_EQ(Ask(kGetDhcpSettings).data, IpConfig(kServerAddress, "1", std::string(15, '2')));
}

TEST_F(IpRequests, OnlyAddressesAreStored)
{
    const Bytes longest = IpConfig("172.116.100.200", "172.116.100.201", "172.116.100.250");
    ASSERT_TRUE(Ask(kSetDhcpSettings, Bytes(longest).PutText(16, "no mask")).Succeeded());
    EXPECT_EQ(kDhcpServerKey.Text("DHCP_Range"), "172.116.100.201-172.116.100.250");

    for (const size_t field : {0, 32, 48}) {
        for (const char* text : {"", "1.2.3", "1.2.3.256", "1.2.3.4 & calc", "172.116.100.2001"}) {
            const Bytes request =
                IpConfig("10.0.0.2", "10.0.0.3", "10.0.0.9").Put(field, Bytes(16)).PutText(field, text);
            EXPECT_THAT(Ask(kSetDhcpSettings, request), Failure(kInvalidRequest)) << field << ": " << text;
        }
    }
    EXPECT_EQ(Ask(kGetDhcpSettings).data, longest);
}

TEST_F(IpRequests, SettingsThatCannotBeWrittenAreAFailure)
{
    machine.module.Hook("RegSetValueExA",
                        [](HKEY, const char*, DWORD, DWORD, const BYTE*, DWORD) -> LSTATUS { return ERROR_CANTWRITE; });
    EXPECT_THAT(Ask(kSetDhcpSettings, IpConfig("10.0.0.2", "10.0.0.3", "10.0.0.9")), Failure(kGeneralFailure));
}

TEST_F(IpRequests, DataThatIsCutShortIsRefused)
{
    const std::pair<uint32_t, Bytes> requests[] = {
        {kSetDhcpSettings, IpConfig("10.0.0.2", "10.0.0.3", "10.0.0.99").Slice(0, 56)},
        {kGetClientAddress, Bytes(5)},
        {kAssignAddress, Bytes(2421).PutU8(2420, 1)},
        {kSetSharing, Bytes(3)},
    };
    for (const auto& [code, data] : requests)
        EXPECT_THAT(Ask(code, data), Failure(kInvalidRequest)) << code;
}

TEST_F(IpRequests, LeaseIsReportedWhileItIsHeldAndTheServerServes)
{
    const Key lease = kDhcpServerKey / ToText(kPhone);
    const Texts none(3, "0.0.0.0");
    ASSERT_TRUE(BringUp());
    ASSERT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
    clients.Join({kPhone});
    EXPECT_THAT(Ask(kGetClientAddress, kPhone), Failure(ERROR_FILE_NOT_FOUND));
    lease.Create();
    EXPECT_THAT(Ask(kGetClientAddress, kPhone), Failure(ERROR_FILE_NOT_FOUND));

    ASSERT_EQ(dhcp.Lease(kPhone), "192.168.16.3");
    EXPECT_EQ(AddressesOfFirstClient(), Texts(3, "192.168.16.3"));

    lease.SetNumber("Released", 1);
    EXPECT_EQ(AddressesOfFirstClient(), none) << "released";
    lease.SetNumber("Released", 0);

    network.Change(station.guid, [](Interface& entry) { entry.sharing = Sharing::Private; });
    EXPECT_EQ(AddressesOfFirstClient(), none) << "shared";
    network.Change(station.guid, [](Interface& entry) { entry.sharing = Sharing::Off; });

    constexpr uint32_t kSetMode = 1161;
    ASSERT_TRUE(Ask(kSetMode, Bytes::Words({3})).Succeeded());
    EXPECT_EQ(AddressesOfFirstClient(), none) << "no group owner";
}

TEST_F(IpRequests, SharingIsListedSwitchedAndReported)
{
    constexpr uint32_t kNotListed = 0x80070491;
    EXPECT_THAT(Ask(kSetSharing, Bytes::Words({1}).AddText("Wired")), Failure(kNotListed));
    EXPECT_EQ(Ask(kGetSharingState).data, (Bytes{0, 0}));
    network.SetSharing(wired, Sharing::Public);
    EXPECT_EQ(Ask(kGetSharingState).data, (Bytes{1, 0}));

    const Reply list = Ask(kListConnections);
    ASSERT_EQ(list.length, 1220u);
    EXPECT_EQ(std::tuple(list.data.U32(0), list.data.U32(4 + 144), list.data.U32(4 + 148)), std::tuple(3u, 1u, 1u));

    EXPECT_TRUE(StopSharing(machine, station).Succeeded());
    // The name ends with the data.
    EXPECT_TRUE(Ask(kSetSharing, Bytes::Words({1}).AddText("Wired")).Succeeded());
    EXPECT_EQ(network.Get(wired).sharing, Sharing::Public);
    EXPECT_EQ(Ask(kGetSharingState).data, (Bytes{1, 1}));
}

TEST_F(IpRequests, SharingManagersFailureIsTheStatus)
{
    network.Fail("EnableSharing Wired", E_ACCESSDENIED);
    EXPECT_THAT(StartSharing(machine, station, "Wired"), Failure(E_ACCESSDENIED));

    network.Fail("CreateInstance NetSharingManager", E_OUTOFMEMORY);
    EXPECT_THAT(Ask(kGetSharingState), Failure(E_OUTOFMEMORY));
    EXPECT_TRUE(Ask(kListConnections).Succeeded());
}

} // namespace
} // namespace sim::pan
