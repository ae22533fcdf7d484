#include "tests/pan/dhcp_fixture.h"

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr uint32_t kGeneralFailure = 285583;

class PanDhcpService : public DhcpTest {
protected:
    Reply Switch(bool on) { return Ask(kSwitchDhcpService, {on}); }

    // Leaves the profile in place, without the watch that would act on what the test does.
    void ApplyProfile(bool withDhcpServer = true)
    {
        ASSERT_TRUE(Associate(machine, station, AccessPointNetwork(service, station, withDhcpServer)));
    }

    void RefuseStarts()
    {
        machine.module.Hook("StartServiceA", [](SC_HANDLE, DWORD, const char**) -> BOOL {
            SetLastError(ERROR_SERVICE_DISABLED);
            return FALSE;
        });
    }
};

TEST_F(PanDhcpService, RunsWithItsAddressForAsLongAsTheAccessPoint)
{
    const std::function<void()> endings[] = {[&] { Disconnect(machine, station); },
                                             [&] { machine.RemoveAdapter(station); }};
    for (const auto& end : endings) {
        ASSERT_TRUE(BringUp());
        EXPECT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
        EXPECT_THAT(Addresses(), ElementsAre(kServerAddress));

        end();
        EXPECT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
        EXPECT_THAT(Addresses(), IsEmpty());
        EXPECT_TRUE(network.Get(station.guid).dhcp);
    }
    EXPECT_EQ(dhcp.Starts(), 2u);
}

TEST_F(PanDhcpService, StartDoesNothingWhileTheServerIsNotInUse)
{
    ApplyProfile(false);
    EXPECT_TRUE(Switch(true).Succeeded());

    ApplyProfile();
    network.SetSharing(station.guid, Sharing::Private);
    EXPECT_TRUE(Switch(true).Succeeded());
    EXPECT_EQ(dhcp.State(), DWORD{SERVICE_STOPPED});
    EXPECT_THAT(network.Calls("EnableStatic"), IsEmpty());
}

TEST_F(PanDhcpService, SwitchingTwiceIsNoFailure)
{
    ApplyProfile();
    for (const bool on : {true, true, false, false}) {
        EXPECT_TRUE(Switch(on).Succeeded());
        EXPECT_TRUE(dhcp.WaitForState(on ? SERVICE_RUNNING : SERVICE_STOPPED));
    }
    EXPECT_EQ(dhcp.Starts(), 1u);
}

TEST_F(PanDhcpService, StopRemovesTheAddressThatWasSetAndFallsBackOnNetsh)
{
    ApplyProfile();
    ASSERT_TRUE(Switch(true).Succeeded());
    kDhcpServerKey.SetText("AdapterIP", "10.9.8.7");
    network.Fail("EnableDhcp", 91);

    EXPECT_TRUE(Switch(false).Succeeded());
    EXPECT_THAT(network.Calls("netsh"),
                ElementsAre(testing::EndsWith("addr=" + kServerAddress), testing::EndsWith("source=dhcp")));
    EXPECT_TRUE(network.Get(station.guid).dhcp);
}

TEST_F(PanDhcpService, FailuresAreReported)
{
    ApplyProfile();
    RefuseStarts();
    Reply reply = Switch(true);
    EXPECT_EQ(std::tuple(reply.status, reply.flag), std::tuple(kGeneralFailure, 0u));

    dhcp.Start();
    machine.module.Hook("ControlService", [](SC_HANDLE, DWORD, SERVICE_STATUS*) -> BOOL {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    });
    reply = Switch(false);
    EXPECT_EQ(std::tuple(reply.status, reply.flag), std::tuple(kGeneralFailure, 0u));
}

TEST_F(PanDhcpService, ServiceThatIsStillStartingIsNotReportedStopped)
{
    // Windows refuses the stop so; Wine answers ERROR_INVALID_SERVICE_CONTROL.
    machine.module.Hook("ControlService", [](SC_HANDLE handle, DWORD code, SERVICE_STATUS* status) -> BOOL {
        if (QueryServiceStatus(handle, status) && status->dwCurrentState == SERVICE_START_PENDING) {
            SetLastError(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
            return FALSE;
        }
        return ControlService(handle, code, status);
    });
    ApplyProfile();
    dhcp.StartSlowly(INFINITE);
    ASSERT_TRUE(Switch(true).Succeeded());
    ASSERT_TRUE(dhcp.WaitForState(SERVICE_START_PENDING));
    machine.clock.SpeedUpPauses(1000);
    EXPECT_EQ(Switch(false).status, kGeneralFailure);
    EXPECT_EQ(dhcp.State(), DWORD{SERVICE_START_PENDING});
}

TEST_F(PanDhcpService, ServiceDoesNotStartWithoutTheServersAddress)
{
    ApplyProfile();
    network.Fail("ConnectServer", E_ACCESSDENIED);
    network.Change(physical.guid, [](Interface& entry) { entry.UseStatic({kServerAddress}); });
    EXPECT_EQ(Switch(true).status, kGeneralFailure);
    EXPECT_EQ(dhcp.State(), DWORD{SERVICE_STOPPED});
    EXPECT_EQ(dhcp.Starts(), 0u);
}

TEST_F(PanDhcpService, AccessPointComesUpAfterFiveFailedStarts)
{
    RefuseStarts();
    EXPECT_TRUE(BringUp());
    EXPECT_THAT(machine.traces.Find("StartService failed with error 1058"), SizeIs(5));
    EXPECT_THAT(machine.clock.pauses.Where([](DWORD length) { return length == 3000; }), SizeIs(4));
}

TEST_F(PanDhcpService, AccessPointComesUpWhereTheServiceIsNotInstalled)
{
    machine.module.Hook("OpenServiceA", [](SC_HANDLE, const char*, DWORD) -> SC_HANDLE {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    });
    EXPECT_TRUE(BringUp());
    EXPECT_TRUE(Ask(kGetDhcpSettings).Succeeded());
    EXPECT_EQ(Switch(true).status, kGeneralFailure);
    EXPECT_EQ(dhcp.State(), DWORD{SERVICE_STOPPED});
}

TEST_F(PanDhcpService, StartWaitsForAStopThatTookTooLong)
{
    ApplyProfile();
    dhcp.Start();
    dhcp.StopSlowly(3000);
    machine.clock.SpeedUpPauses(1000);
    EXPECT_EQ(Switch(false).status, kGeneralFailure) << "not stopped after 15 s";
    EXPECT_THAT(machine.traces.Find("Waiting for DHCP service to stop"), SizeIs(30));
    ASSERT_EQ(dhcp.State(), DWORD{SERVICE_STOP_PENDING});

    machine.clock.SpeedUpPauses(1);
    EXPECT_TRUE(Switch(true).Succeeded());
    EXPECT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
}

class PanDhcpServiceWithRegistrar : public PanDhcpService {
protected:
    Plugin& wsc = InstallPlugin(machine, kSimpleConfigPlugin);
};

TEST_F(PanDhcpServiceWithRegistrar, LinkThatGoesDownFirstStillEndsWhatTheAccessPointStarted)
{
    constexpr unsigned kStopRegistrationSlot = 10;
    ASSERT_TRUE(BringUp());
    ASSERT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
    ReportLink(machine, station, false);
    service.StopPostAssociate(station);
    service.AdapterReset(station);

    EXPECT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
    EXPECT_THAT(Addresses(), IsEmpty());
    EXPECT_THAT(wsc.Calls(kStopRegistrationSlot), SizeIs(1));
}

} // namespace
} // namespace sim::pan
