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

// Each way into a half-done switch, from the state named first.
TEST_F(PanDhcpService, FailedSwitchLeavesTheServiceAndTheAddressAsItFoundThem)
{
    std::atomic<DWORD> startRefusal = 0;
    std::atomic<DWORD> stopRefusal = 0;
    machine.module.Hook("StartServiceA", [&](SC_HANDLE handle, DWORD count, const char** arguments) -> BOOL {
        SetLastError(startRefusal);
        return !startRefusal && StartServiceA(handle, count, arguments);
    });
    machine.module.Hook("ControlService", [&](SC_HANDLE handle, DWORD code, SERVICE_STATUS* status) -> BOOL {
        SetLastError(stopRefusal);
        return !stopRefusal && ControlService(handle, code, status);
    });
    const auto refuseTheAddress = [&](DWORD error) {
        network.Fail("ConnectServer", error);
        network.Change(physical.guid, [&](Interface& entry) {
            entry.UseDhcp();
            if (error)
                entry.UseStatic({kServerAddress});
        });
    };
    ApplyProfile();

    struct Case {
        const char* way;
        bool runningWithAddress;
        bool start;
        std::function<void()> fault;
        DWORD stateAfter;
    };
    const Case cases[] = {
        {"stopped: start refused", false, true, [&] { startRefusal = ERROR_SERVICE_DISABLED; }, SERVICE_STOPPED},
        {"running: stop refused", true, false, [&] { stopRefusal = ERROR_ACCESS_DENIED; }, SERVICE_RUNNING},
        {"running: stop slower than 15 s", true, false,
         [&] {
             dhcp.StopSlowly(2000);
             machine.clock.SpeedUpPauses(1000);
         },
         SERVICE_STOP_PENDING},
        {"running without the address: the address cannot be set", false, true,
         [&] {
             dhcp.Start();
             refuseTheAddress(E_ACCESSDENIED);
         },
         SERVICE_RUNNING},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.way);
        if (test.runningWithAddress) {
            ASSERT_TRUE(Switch(true).Succeeded());
        }
        test.fault();
        const Texts addresses = Addresses();

        const Reply reply = Switch(test.start);
        EXPECT_EQ(std::tuple(reply.status, reply.flag), std::tuple(kGeneralFailure, 0u));
        EXPECT_EQ(dhcp.State(), test.stateAfter);
        EXPECT_EQ(Addresses(), addresses);
        EXPECT_EQ(network.Get(station.guid).dhcp, addresses.empty());

        startRefusal = stopRefusal = 0;
        refuseTheAddress(0);
        dhcp.StopSlowly(0);
        machine.clock.SpeedUpPauses(100);
        if (dhcp.State() == SERVICE_STOP_PENDING) {
            ASSERT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
        }
        ASSERT_TRUE(Switch(false).Succeeded());
        ASSERT_THAT(Addresses(), IsEmpty());
    }
}

TEST_F(PanDhcpService, StopThatFindsTheServiceStartingIsSentOnceMoreWhenItRuns)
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
    for (const DWORD startMs : {DWORD{1000}, DWORD{INFINITE}}) {
        SCOPED_TRACE(startMs);
        dhcp.StartSlowly(startMs);
        ASSERT_TRUE(Switch(true).Succeeded());
        ASSERT_TRUE(dhcp.WaitForState(SERVICE_START_PENDING));
        const bool starts = startMs != INFINITE;
        // The wait of 15 s takes 3 where the start ends within it.
        machine.clock.SpeedUpPauses(starts ? 5 : 1000);
        EXPECT_EQ(Switch(false).Succeeded(), starts);
        EXPECT_EQ(dhcp.State(), DWORD(starts ? SERVICE_STOPPED : SERVICE_START_PENDING));
        EXPECT_EQ(Addresses(), starts ? Texts{} : Texts{kServerAddress});
    }
    EXPECT_THAT(dhcp.Controls(), ElementsAre(DWORD{SERVICE_CONTROL_STOP}));
}

TEST_F(PanDhcpService, AccessPointWhoseServiceDoesNotStopSaysSoAndKeepsTheAddress)
{
    const std::function<void()> endings[] = {[&] { Disconnect(machine, station); },
                                             [&] { machine.RemoveAdapter(station); }};
    for (const auto& end : endings) {
        machine.module.Hook("ControlService", [](SC_HANDLE handle, DWORD code, SERVICE_STATUS* status) -> BOOL {
            return ControlService(handle, code, status);
        });
        ASSERT_TRUE(BringUp());
        ASSERT_TRUE(dhcp.WaitForState(SERVICE_RUNNING));
        machine.module.Hook("ControlService", [](SC_HANDLE, DWORD, SERVICE_STATUS*) -> BOOL {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        });
        const size_t traced = machine.traces.Find("the DHCP service did not stop").size();

        end();
        EXPECT_THAT(machine.traces.Find("the DHCP service did not stop"), SizeIs(testing::Gt(traced)));
        EXPECT_EQ(dhcp.State(), DWORD{SERVICE_RUNNING});
        EXPECT_THAT(Addresses(), ElementsAre(kServerAddress));
        dhcp.Stop();
    }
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
    EXPECT_THAT(Addresses(), IsEmpty());

    // A service that is not there does not run either: a stop succeeds, and takes the address away.
    ASSERT_EQ(Ask(kAssignAddress, Bytes(3660).PutU32(2420, 1)).flag, 1u);
    ASSERT_THAT(Addresses(), ElementsAre(kServerAddress));
    EXPECT_TRUE(Switch(false).Succeeded());
    EXPECT_THAT(Addresses(), IsEmpty());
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
