#include "ip/tcpip_manager.h"

#include "base/text.h"
#include "tests/support/network_fixture.h"

namespace tavrix {
namespace {

using namespace std::string_view_literals;
using testing::ElementsAre;
using testing::IsEmpty;

class TcpipManager : public sim::NetworkTest {
protected:
    static TCPIP_SETTINGS StaticSettings()
    {
        TCPIP_SETTINGS settings{};
        CopyText(settings.IpAddress, "10.0.0.9");
        CopyText(settings.SubnetMask, "255.0.0.0");
        CopyText(settings.DefaultGateway, "10.0.0.254");
        return settings;
    }

    static void ExpectList(const sim::Key& key, const char* name, std::string_view bytes)
    {
        const auto value = key.Get(name).value();
        EXPECT_EQ(value.type, DWORD{REG_MULTI_SZ}) << name;
        EXPECT_EQ(value.data, sim::Bytes::FromText(bytes)) << name;
    }

    ADAPTER_RECORD Record() const
    {
        ADAPTER_RECORD record;
        record.mac = adapter.mac;
        record.guidText = adapter.guidText;
        record.pnpInstanceId = adapter.pnpId;
        return record;
    }

    const sim::Key interfaceKey = sim::kTcpipInterfacesKey / adapter.guidText;
    const sim::Key serviceKey =
        sim::Key("SYSTEM\\CurrentControlSet\\Services") / adapter.guidText / "Parameters\\Tcpip";
    CTcpIpMgr manager{Record()};
};

TEST_F(TcpipManager, StaticSettingsAreWellFormedListsAndHoldAfterARestart)
{
    TCPIP_SETTINGS settings = StaticSettings();
    settings.IpAddress[20] = 'x';
    ASSERT_TRUE(manager.UpdateSettings(settings));

    for (const sim::Key& key : {interfaceKey, serviceKey}) {
        ExpectList(key, "IPAddress", "10.0.0.9\0\0"sv);
        ExpectList(key, "SubnetMask", "255.0.0.0\0\0"sv);
        ExpectList(key, "DefaultGateway", "10.0.0.254\0\0"sv);
        EXPECT_EQ(key.Number("EnableDHCP"), 0u);
    }
    ExpectList(interfaceKey, "DefaultGatewayMetric", "1\0\0"sv);

    EXPECT_TRUE(CTcpIpMgr::RestartAdapter(ToLower(adapter.pnpId)));
    EXPECT_THAT(network.Calls("DisableDevice"), ElementsAre("DisableDevice " + adapter.pnpId));
    EXPECT_STREQ(manager.GetIPv4Settings().IpAddress, "10.0.0.9");
    EXPECT_FALSE(manager.IsDhcpEnabled());
}

TEST_F(TcpipManager, DhcpClearsTheAddressesAlsoInTheCallersRecord)
{
    TCPIP_SETTINGS settings = StaticSettings();
    settings.DhcpEnabled = 7;
    ASSERT_TRUE(manager.UpdateSettings(settings));

    ExpectList(interfaceKey, "IPAddress", "0.0.0.0\0\0"sv);
    ExpectList(interfaceKey, "SubnetMask", "0.0.0.0\0\0"sv);
    ExpectList(interfaceKey, "DefaultGateway", "\0\0"sv);
    ExpectList(interfaceKey, "DefaultGatewayMetric", "\0\0"sv);
    EXPECT_EQ(serviceKey.Number("EnableDHCP"), 1u);
    EXPECT_STREQ(settings.IpAddress, "0.0.0.0");
}

TEST_F(TcpipManager, NameServersAreJoinedUnlessAutomatic)
{
    const std::string unterminated(25, '1');
    const struct {
        bool automatic;
        std::string primary, secondary, stored;
    } cases[] = {
        {false, "10.0.0.1", "10.0.0.2", "10.0.0.1,10.0.0.2"},
        {true, "10.0.0.1", "10.0.0.2", ""},
        {false, "10.0.0.1", "", "10.0.0.1"},
        {false, "", "10.0.0.2", ""},
        {false, "0.0.0.0", "0.0.0.0", ""},
        {false, "10.0.0.1", "0.0.0.0", "10.0.0.1"},
        {false, unterminated, "2", unterminated + ",2"},
    };
    for (const auto& c : cases) {
        TCPIP_SETTINGS settings = StaticSettings();
        settings.AutoDnsEnabled = c.automatic;
        std::ranges::copy(c.primary, settings.PrimaryDns);
        std::ranges::copy(c.secondary, settings.SecondaryDns);
        manager.UpdateSettings(settings);
        EXPECT_EQ(interfaceKey.Text("NameServer"), c.stored);
    }
}

TEST_F(TcpipManager, AnUpdateNeedsBothKeysAndWritesTheOneThatIsThere)
{
    for (const auto& [missing, present] : {std::pair(interfaceKey, serviceKey), std::pair(serviceKey, interfaceKey)}) {
        missing.Delete();
        present.Create();
        TCPIP_SETTINGS settings = StaticSettings();
        EXPECT_FALSE(manager.UpdateSettings(settings));
        EXPECT_EQ(present.Number("EnableDHCP"), 0u);
    }
}

TEST_F(TcpipManager, ARestartThatFindsNoDeviceOrIsRefusedFails)
{
    EXPECT_FALSE(CTcpIpMgr::RestartAdapter(""));
    EXPECT_FALSE(CTcpIpMgr::RestartAdapter("USB\\NOTHING"));
    EXPECT_THAT(network.Calls("DisableDevice"), IsEmpty());

    network.Fail("DisableDevice", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CTcpIpMgr::RestartAdapter(adapter.pnpId));
    EXPECT_THAT(network.Calls("EnableDevice"), IsEmpty());
}

TEST_F(TcpipManager, TheWorkerReleasesOnlyTheNamedInterfaceAndWaitsForTheAdapterList)
{
    network.GrantLease(adapter.guid);
    {
        const CAutoLock listInUse(AdapterListLock());
        EXPECT_TRUE(CTcpIpMgr::StartReleaseThread(""));
        EXPECT_TRUE(CTcpIpMgr::StartReleaseThread(ToLower(adapter.guidText)));
        EXPECT_FALSE(WaitForModuleThreads(200));
        EXPECT_THAT(network.Calls("IpReleaseAddress"), IsEmpty());
    }
    ASSERT_TRUE(WaitForModuleThreads(sim::kPatienceMs));
    EXPECT_THAT(network.Get(adapter.guid).addresses, IsEmpty());
    EXPECT_EQ(network.Get(wired).addresses.size(), 1u);
}

TEST_F(TcpipManager, AnUnboundAdapterKeepsItsLastSettingsUntilItIsBoundAgain)
{
    network.Fail("CreateInstance NetCfg", E_FAIL);
    EXPECT_FALSE(manager.IsBoundToTcpip());
    network.GrantLease(adapter.guid);
    EXPECT_STREQ(manager.GetIPv4Settings().IpAddress, "0.0.0.0");

    network.Fail("CreateInstance NetCfg", 0);
    EXPECT_STREQ(manager.GetIPv4Settings().IpAddress, "10.0.0.5");
}

TEST_F(TcpipManager, TheAddressWatchRefreshesOnChangesAndOnRequestUntilTheManagerGoes)
{
    {
        CTcpIpMgr watching(Record());
        ASSERT_TRUE(watching.StartAddressChangeThread());
        ASSERT_TRUE(sim::WaitUntil([&] { return !network.Calls("NotifyAddrChange").empty(); }));
        const Event refresh(ResetMode::Auto, "Global\\TAVRIX_REFRESH_IP_ADDRESS");
        network.Change(adapter.guid, [](sim::Interface& entry) { entry.dhcp = false; });
        refresh.Set();
        EXPECT_TRUE(sim::WaitUntil([&] { return !watching.IsDhcpEnabled(); }));

        network.GrantLease(adapter.guid);
        EXPECT_TRUE(
            sim::WaitUntil([&] { return watching.IsDhcpEnabled() && network.Calls("NotifyAddrChange").size() == 2; }));
    }
    EXPECT_EQ(network.Calls("CancelIPChangeNotify").size(), 1u);
}

TEST_F(TcpipManager, TheAdaptersIndexIsThePositionOfItsLastEntry)
{
    network.Add({.mac = adapter.mac});
    EXPECT_EQ(CTcpIpMgr::GetAdapterIndex(adapter.mac), 2u);
    EXPECT_EQ(CTcpIpMgr::GetAdapterIndex({2, 9, 9, 9, 9, 9}), std::nullopt);
}

} // namespace
} // namespace tavrix
