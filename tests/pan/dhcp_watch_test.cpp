#include "tests/pan/dhcp_fixture.h"

#include "base/system_text.h"

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr uint32_t kOidRemoveExcluded = 0xFF10020D;
constexpr char kNotified[] = "Received Ics change notification";

class SharingWatch : public DhcpTest {
protected:
    void SetUp() override
    {
        machine.module.Hook("RegNotifyChangeKeyValue",
                            [this](HKEY key, BOOL subtree, DWORD filter, HANDLE event, BOOL async) -> LSTATUS {
                                const LSTATUS result = RegNotifyChangeKeyValue(key, subtree, filter, event, async);
                                ++armings;
                                return result;
                            });
        DhcpTest::SetUp();
        ASSERT_TRUE(BringUp());
        ASSERT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
        clients.Join({kPhone});
    }

    // Returns when the watch has dealt with the change: it asks for the next one under the main lock, which a request
    // needs too.
    void Write(const char* value, const std::string& text)
    {
        const int before = armings;
        settings.Set(value, REG_MULTI_SZ, Bytes::FromText(text).AddU16(0));
        ASSERT_TRUE(WaitUntil([&] { return armings > before; }));
        Ask(kGetDhcpSettings);
    }

    std::vector<Bytes> Deauthentications() const { return station.driver.Sets(kOidDeauthDevice); }

    std::atomic<int> armings = 0;
    const Key settings = kTcpipInterfacesKey / tavrix::GuidToString(station.guid);
};

TEST_F(SharingWatch, ServerGivesWayToSharingAndReturns)
{
    ASSERT_TRUE(StartSharing(machine, station, "Wired").Succeeded());
    ASSERT_TRUE(station.driver.WaitForRequest(kOidRemoveExcluded));
    EXPECT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
    EXPECT_THAT(Addresses(), ElementsAre(kSharingAddress));
    EXPECT_THAT(Deauthentications(), ElementsAre(Bytes(kPhone).AddU16(0).AddU32(9).AddU32(1)));
    EXPECT_THAT(station.driver.Sets(kOidRemoveExcluded), ElementsAre(Bytes(kPhone)));
    EXPECT_THAT(machine.provider.Events(kDhcpServiceChangedEvent),
                ElementsAre(testing::Field(&ProviderEvent::mac, station.mac)));

    ASSERT_TRUE(StopSharing(machine, station).Succeeded());
    ASSERT_TRUE(machine.provider.WaitForEvent(kDhcpServiceChangedEvent, 2));
    EXPECT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
    EXPECT_THAT(Addresses(), ElementsAre(kServerAddress));
}

TEST_F(SharingWatch, ProgramsHearOfNoSwitchThatFailed)
{
    std::atomic<DWORD> refusal = ERROR_ACCESS_DENIED;
    machine.module.Hook("ControlService", [&](SC_HANDLE handle, DWORD code, SERVICE_STATUS* status) -> BOOL {
        SetLastError(refusal);
        return !refusal && ControlService(handle, code, status);
    });
    machine.module.Hook("StartServiceA", [&](SC_HANDLE handle, DWORD count, const char** arguments) -> BOOL {
        SetLastError(refusal);
        return !refusal && StartServiceA(handle, count, arguments);
    });
    const auto watchHasActed = [&](size_t times) {
        return WaitUntil([&] { return station.driver.Sets(kOidRemoveExcluded).size() == times; });
    };

    ASSERT_TRUE(StartSharing(machine, station, "Wired").Succeeded());
    ASSERT_TRUE(watchHasActed(1));
    EXPECT_EQ(dhcp.State(), DWORD{SERVICE_RUNNING}) << "stop refused";

    dhcp.Stop();
    clients.Join({kPhone});
    ASSERT_TRUE(StopSharing(machine, station).Succeeded());
    ASSERT_TRUE(watchHasActed(2));
    EXPECT_EQ(dhcp.State(), DWORD{SERVICE_STOPPED}) << "start refused";
    EXPECT_THAT(machine.provider.Events(kDhcpServiceChangedEvent), IsEmpty());

    refusal = 0;
    clients.Join({kPhone});
    Write("IPAddress", "10.0.0.1");
    EXPECT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
    EXPECT_THAT(machine.provider.Events(kDhcpServiceChangedEvent), SizeIs(1));
}

TEST_F(SharingWatch, SharingThatReturnsInALaterSessionStopsTheServerAgain)
{
    ASSERT_TRUE(StartSharing(machine, station, "Wired").Succeeded());
    ASSERT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
    Disconnect(machine, station);
    ASSERT_TRUE(StopSharing(machine, station).Succeeded());

    ASSERT_TRUE(BringUp());
    ASSERT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
    ASSERT_TRUE(StartSharing(machine, station, "Wired").Succeeded());
    EXPECT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
    EXPECT_THAT(Addresses(), ElementsAre(kSharingAddress));
}

TEST_F(SharingWatch, ClientsLeaveOnlyForANewAddressWhileTheLinkIsUp)
{
    ReportLink(machine, station, false);
    Write("IPAddress", "10.0.0.1");
    ReportLink(machine, station, true);
    Write("NameServer", "10.0.0.53");
    EXPECT_THAT(Deauthentications(), IsEmpty());

    Write("IPAddress", "10.0.0.2");
    EXPECT_THAT(Deauthentications(), SizeIs(1));
    EXPECT_THAT(machine.provider.Events(kDhcpServiceChangedEvent), IsEmpty());

    Write("IPAddress", "");
    clients.Join({kPhone});
    Write("NameServer", "10.0.0.54");
    EXPECT_THAT(Deauthentications(), SizeIs(2)) << "without an address every change counts";
}

TEST_F(SharingWatch, DriverThatRefusesOrListsTooManyLosesNoClient)
{
    clients.Join({.address = kCamera, .associationRequest = AssociationRequest({})});
    station.driver.FailWithStatus(kOidDeauthDevice);
    Write("IPAddress", "10.0.0.1");
    EXPECT_THAT(Deauthentications(), SizeIs(2));
    EXPECT_EQ(Deauthentications().back().MacAt(0), kCamera);
    EXPECT_THAT(station.driver.Sets(kOidRemoveExcluded), IsEmpty());

    station.driver.On(kOidDeviceList,
                      [](const OidRequest&) { return OidReply{DeviceList(std::vector<Device>(9, {kPhone}))}; });
    Write("IPAddress", "10.0.0.2");
    EXPECT_THAT(Deauthentications(), SizeIs(2));
}

TEST_F(SharingWatch, AddressThatTheDllAssignsItselfStartsNoService)
{
    dhcp.Stop();
    kDhcpServerKey.SetText("AdapterIP", "10.9.8.7");
    network.Fail("ConnectServer", E_ACCESSDENIED);
    machine.clock.SpeedUpPauses(1);
    ASSERT_TRUE(Ask(kAssignAddress, Bytes(3660).PutU32(2420, 1)).Succeeded());

    ASSERT_TRUE(station.driver.WaitForRequest(kOidRemoveExcluded));
    EXPECT_EQ(dhcp.State(), DWORD{SERVICE_STOPPED});
}

TEST_F(SharingWatch, StopThatOvertakesAChangeNeitherWaitsForItNorLetsItAct)
{
    constexpr uint32_t kSetParameters = 1104;
    constexpr uint32_t kOidParameters = 0xFF100202;
    // A request holds the main lock while its OID is served.
    station.driver.On(kOidParameters, [this](const OidRequest&) {
        settings.Set("IPAddress", REG_MULTI_SZ, Bytes::FromText("10.0.0.1").AddU16(0));
        EXPECT_TRUE(machine.traces.WaitForText(kNotified));
        service.StopPostAssociate(station);
        return OidReply{};
    });
    const size_t threads = machine.threads.Running();
    ASSERT_TRUE(Ask(kSetParameters, Bytes(36)).Succeeded());

    ASSERT_TRUE(WaitUntil([&] { return machine.threads.Running() < threads; }));
    EXPECT_EQ(dhcp.Starts(), 1u);
    EXPECT_THAT(Deauthentications(), IsEmpty());
}

TEST_F(SharingWatch, RemovalWaitsForAChangeThatCallsBackIntoTheDll)
{
    std::future<void> removal;
    station.driver.On(kOidDeauthDevice, [&](const OidRequest&) {
        removal = std::async(std::launch::async, [this] { machine.RemoveAdapter(station); });
        EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        clients.Leave(kPhone);
        return OidReply{};
    });
    settings.Set("IPAddress", REG_MULTI_SZ, Bytes::FromText("10.0.0.1").AddU16(0));

    ASSERT_TRUE(station.driver.WaitForRequest(kOidDeauthDevice));
    removal.get();
    EXPECT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
}

} // namespace
} // namespace sim::pan
