#include "sim/windows_service.h"
#include "tests/pan/pan_fixture.h"

#include <netlistmgr.h>

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

// How long a link-up waits for a stopped network-event worker to end.
constexpr ULONGLONG kWorkerEndWaitMs = 2000;

class PanStatus : public PanTest {
protected:
    void TearDown() override
    {
        network.Settle();
        PanTest::TearDown();
        EXPECT_EQ(network.SubscriptionCount(), 0u);
        EXPECT_EQ(network.openObjects, 0);
    }

    void ReportConnectionComplete()
    {
        machine.wlan.Notify(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete, station.guid,
                            Bytes(sizeof(WLAN_CONNECTION_NOTIFICATION_DATA)));
    }

    bool BecomesPrivate()
    {
        return WaitUntil([&] { return network.Get(station.guid).privateCategory; });
    }

    bool ComesToSubscriptions(size_t count)
    {
        return WaitUntil([&] { return network.SubscriptionCount() == count; });
    }

    NetworkModel& network = machine.network;
};

TEST_F(PanStatus, LinkUpGivesTheDriverTheSubnetAsItsFilter)
{
    network.GrantLease(station.guid, {.address = "10.1.2.3", .prefixLength = 16});
    ReportLink(machine, station, true);
    Prepare(kGroupOwnerMode, kWpa2Psk8, {.filtersAddresses = true});
    ReportLink(machine, station, true);

    const auto filter = [](uint32_t enable) {
        return Bytes::Words({8, enable, 0}).Add(Bytes::FromHex("0A010000 FFFF0000 000000"));
    };
    EXPECT_THAT(driver.Sets(0xFF100208), ElementsAre(filter(0), filter(1)));
    EXPECT_EQ(machine.pulses.Count("Global\\TAVRIX_STATUS_PAN_PAN_LINK_UP"), 2u);
}

TEST_F(PanStatus, LinkDownReturnsToDeviceModeUnlessTheGroupHadNoTimeout)
{
    ASSERT_TRUE(Ask(1149, Bytes::Words({1})).Succeeded());
    ReportLink(machine, station, false);
    EXPECT_THAT(driver.Sets(kOidOpMode), ElementsAre(Bytes::Words({0})));

    driver.requests.Clear();
    ReportLink(machine, station, false);
    EXPECT_THAT(driver.Sets(kOidOpMode), ElementsAre(Bytes::Words({0}), Bytes::Words({kDeviceMode})));
    EXPECT_THAT(driver.Sets(kOidActivateDevice), SizeIs(1));
    EXPECT_EQ(machine.pulses.Count("Global\\TAVRIX_STATUS_PAN_LINK_DOWN"), 2u);
}

TEST_F(PanStatus, GroupOwnerKeepsTryingUntilItsNetworkIsPrivate)
{
    SetMode(kClientMode);
    ReportConnectionComplete();
    EXPECT_FALSE(machine.traces.Has("NetworkListManagerThread"));

    SetMode(kGroupOwnerMode);
    network.Fail("SetCategory", E_ACCESSDENIED);
    ReportConnectionComplete();
    ASSERT_TRUE(machine.traces.WaitForText("NetworkListManagerThread - count = 2"));
    network.Fail("SetCategory", 0);
    EXPECT_TRUE(BecomesPrivate());
    EXPECT_FALSE(network.Get(physical.guid).privateCategory);
}

TEST_F(PanStatus, CategoryIsPutBackForAsLongAsTheLinkIsUp)
{
    network.SetCategory(station.guid, true);
    network.Settle();
    ReportLink(machine, station, true);
    ASSERT_TRUE(ComesToSubscriptions(1));
    network.SetCategory(station.guid, false);
    EXPECT_TRUE(BecomesPrivate());

    ReportLink(machine, station, false);
    EXPECT_TRUE(ComesToSubscriptions(0));
}

TEST_F(PanStatus, OneNetworkEventWorkerServesEveryLinkUpUntilTheLinkGoesDown)
{
    for (int i = 0; i < 50; ++i)
        ReportLink(machine, station, true);
    ASSERT_TRUE(ComesToSubscriptions(1));
    EXPECT_THAT(network.Calls("Advise"), SizeIs(1));

    ReportLink(machine, station, false);
    ReportLink(machine, station, true);
    ReportLink(machine, station, true);
    EXPECT_TRUE(ComesToSubscriptions(1));
    EXPECT_THAT(network.Calls("Advise"), SizeIs(2));

    ReportLink(machine, station, false);
    EXPECT_TRUE(WaitUntil([&] { return network.SubscriptionCount() == 0 && network.openObjects == 0; }));
}

class PanStatusWithAWorkerThatEndsLate : public PanStatus {
protected:
    // The stopped worker is held at its very end, after it has unsubscribed, until it is let go.
    void StopTheWorkerAndHoldIt()
    {
        machine.module.Hook("CoUninitialize", [this]() {
            while (holding && GetCurrentThreadId() != tester)
                Sleep(1);
            CoUninitialize();
        });
        ReportLink(machine, station, true);
        ASSERT_TRUE(ComesToSubscriptions(1));
        holding = true;
        ReportLink(machine, station, false);
        ASSERT_TRUE(ComesToSubscriptions(0));
    }

    // The last link-up has a worker of its own, the second that subscribed; the link then goes down again.
    void ExpectTheLinkUpsOwnWorker()
    {
        EXPECT_TRUE(ComesToSubscriptions(1));
        EXPECT_THAT(network.Calls("Advise"), SizeIs(2));
        ReportLink(machine, station, false);
    }

    const DWORD tester = GetCurrentThreadId();
    std::atomic<bool> holding = false;
};

TEST_F(PanStatusWithAWorkerThatEndsLate, LinkUpStartsNoNetworkEventWorkerBesideIt)
{
    StopTheWorkerAndHoldIt();
    ReportLink(machine, station, true);
    EXPECT_TRUE(machine.traces.Has("the stopped worker has not ended"));
    EXPECT_THAT(network.Calls("Advise"), SizeIs(1));

    holding = false;
    ReportLink(machine, station, true);
    ExpectTheLinkUpsOwnWorker();
}

TEST_F(PanStatusWithAWorkerThatEndsLate, LinkUpWaitsForTheStoppedWorkerToEndAndThenStartsItsOwn)
{
    constexpr DWORD kEndsAfterMs = 300;
    StopTheWorkerAndHoldIt();
    auto release = std::async(std::launch::async, [this] {
        Sleep(kEndsAfterMs);
        holding = false;
    });
    ReportLink(machine, station, true);
    release.get();
    EXPECT_FALSE(machine.traces.Has("the stopped worker has not ended"));
    ExpectTheLinkUpsOwnWorker();
}

TEST_F(PanStatusWithAWorkerThatEndsLate, ShutdownCutsTheLinkUpsWaitForItShort)
{
    constexpr ULONGLONG kBeforeShutdownMs = 300;
    StopTheWorkerAndHoldIt();
    auto linkUp = std::async(std::launch::async, [this] {
        const ULONGLONG start = GetTickCount64();
        ReportLink(machine, station, true);
        return GetTickCount64() - start;
    });
    Sleep(kBeforeShutdownMs);
    auto shutdown = std::async(std::launch::async, [this] { service.DeinitService(); });

    EXPECT_LT(linkUp.get(), kWorkerEndWaitMs - kBeforeShutdownMs);
    holding = false;
    shutdown.get();
    EXPECT_THAT(network.Calls("Advise"), SizeIs(1));
}

TEST_F(PanStatus, RemovalEndsBothWorkersAndThePluginsWhileNotificationsKeepComing)
{
    network.Fail("SetCategory", E_ACCESSDENIED);
    ReportLink(machine, station, true);
    ASSERT_TRUE(ComesToSubscriptions(1));
    std::atomic<bool> done = false;
    auto storm = std::async(std::launch::async, [&] {
        while (!done) {
            network.RaiseNetworkPropertyChange(NLM_NETWORK_PROPERTY_CHANGE_CATEGORY_VALUE);
            Sleep(1);
        }
    });
    EXPECT_TRUE(machine.traces.WaitForText("starting NetworkManagerThread", 3));

    machine.RemoveAdapter(station);
    EXPECT_TRUE(WaitUntil([&] { return network.SubscriptionCount() == 0 && network.openObjects == 0; }));
    done = true;
    EXPECT_THAT(wsc.Calls(10), SizeIs(1));
    EXPECT_THAT(authenticator.Slots(), ElementsAre(Plugin::kStop));
    EXPECT_THAT(supplicant.Slots(), ElementsAre(Plugin::kStop));
}

using PanBinding = UnstartedMachineTest;

TEST_F(PanBinding, EventEngineHearsOfArrivalAndRemoval)
{
    auto& engine = machine.Part<EventEngineService>();
    engine.Start();
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& station = machine.AddVirtualStation(machine.AddAdapter(Generation::Cyrrel));
    ASSERT_TRUE(machine.traces.WaitForText("ControlService (128) succeeded"));
    machine.RemoveAdapter(station);
    ASSERT_TRUE(machine.traces.WaitForText("ControlService (129) succeeded"));
    EXPECT_THAT(engine.Controls(), ElementsAre(128, 129));
}

TEST_F(PanBinding, ArrivalAndRemovalLeaveTheCallersApartmentAsTheyFoundIt)
{
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& station = machine.InstallVirtualStation(machine.AddAdapter(Generation::Cyrrel));
    // A thread of the service's own, which has not entered COM.
    std::async(std::launch::async, [&] {
        ASSERT_EQ(service.InitAdapter(station), 0u);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK) << "left in an apartment";
        machine.RemoveAdapter(station);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE) << "taken out of its apartment";
        CoUninitialize();
        CoUninitialize();
    }).get();
}

TEST_F(PanBinding, StationThatLeftWithTheHostedNetworkIsRequestedAgain)
{
    machine.InstallPanFeature();
    ASSERT_EQ(machine.Start(), 0u);
    Adapter& physical = machine.AddAdapter(Generation::Cyrrel);
    Adapter* station = service.WaitForVirtualStation(physical);
    ASSERT_TRUE(station);
    service.Settle();
    service.GrantVirtualStations(false);
    machine.RemoveAdapter(*station);
    EXPECT_THAT(service.Calls(Api::RequestVirtualStation), SizeIs(1));

    ASSERT_EQ(service.InitAdapter(*station), 0u);
    machine.wlan.Change(
        [](Wlan::State& state) { state.hostedProperties[wlan_hosted_network_opcode_enable] = Bytes(4); });
    machine.RemoveAdapter(*station);
    EXPECT_EQ(machine.wlan.Snapshot().hostedProperties[wlan_hosted_network_opcode_enable], Bytes::Words({1}));
    const auto requests = service.Calls(Api::RequestVirtualStation);
    ASSERT_THAT(requests, SizeIs(2));
    EXPECT_EQ(requests[1].adapter, physical.Handle());

    // The handle of a physical adapter that has left is dead.
    ASSERT_EQ(service.InitAdapter(*station), 0u);
    machine.wlan.Change(
        [](Wlan::State& state) { state.hostedProperties[wlan_hosted_network_opcode_enable] = Bytes(4); });
    machine.RemoveAdapter(physical);
    machine.RemoveAdapter(*station);
    EXPECT_THAT(service.Calls(Api::RequestVirtualStation), SizeIs(2));
}

} // namespace
} // namespace sim::pan
