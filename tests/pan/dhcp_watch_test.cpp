#include "tests/pan/dhcp_fixture.h"

#include "base/system_text.h"

#include <future>
#include <mutex>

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

// What the DLL writes under the interface's key, and what writes from outside land beside it. Each case runs on a
// machine of its own, with a phone joined once its scene is set.
class WatchBesideTheDllsOwnWrites;

struct WatchCase {
    const char* name;
    void (*scene)(WatchBesideTheDllsOwnWrites&);
    void (*change)(WatchBesideTheDllsOwnWrites&);
    DWORD stateAfter;
    // For the change: attempts to start the service, and how often every client was deauthenticated: by each of the
    // watch's actions, and by an address that a program moved.
    size_t starts;
    size_t actions;
    size_t switchEvents;
};

void PrintTo(const WatchCase& test, std::ostream* out)
{
    *out << test.name;
}

class WatchBesideTheDllsOwnWrites : public DhcpTest, public testing::WithParamInterface<WatchCase> {
public:
    using DhcpTest::Ask;
    using DhcpTest::dhcp;
    using DhcpTest::machine;
    using DhcpTest::network;
    using DhcpTest::station;

    // Long enough for the watch to act on what a change wrote, and for a loop to show.
    static constexpr DWORD kActingMs = 1500;
    static constexpr DWORD kQuietMs = 500;

    struct Counts {
        size_t wakes;
        size_t starts;
        size_t actions;
        size_t switchEvents;
    };

    void SetUp() override
    {
        machine.module.Hook("StartServiceA", [this](SC_HANDLE handle, DWORD count, const char** arguments) -> BOOL {
            ++starts;
            if (const auto during = TakeDuringStart())
                during();
            if (refuseStarts) {
                SetLastError(ERROR_SERVICE_DISABLED);
                return FALSE;
            }
            return StartServiceA(handle, count, arguments);
        });
        DhcpTest::SetUp();
    }

    Counts Count() const
    {
        return {machine.traces.Find(kNotified).size(), starts, station.driver.Requests(kOidDeviceList).size(),
                machine.provider.Events(kDhcpServiceChangedEvent).size()};
    }

    void UpWithTheService() { ASSERT_TRUE(BringUp() && dhcp.WaitForState(SERVICE_RUNNING)); }

    // Five starts are refused on the way up.
    void UpWithoutTheService()
    {
        refuseStarts = true;
        ASSERT_TRUE(BringUp());
    }

    void UpWhileSharing()
    {
        UpWithTheService();
        SharingOn();
    }

    // Sharing ends at the first call, as if the sharing manager had just switched it.
    std::function<void()> EndSharingOnce()
    {
        auto once = std::make_shared<std::atomic<bool>>(true);
        return [this, once] {
            if (once->exchange(false))
                network.SetSharing(station.guid, Sharing::Off);
        };
    }

    void SharingOn()
    {
        ASSERT_TRUE(StartSharing(machine, station, "Wired").Succeeded());
        ASSERT_TRUE(dhcp.WaitForState(SERVICE_STOPPED));
        Sleep(kActingMs);
    }

    void Switch(bool on) { ASSERT_TRUE(Ask(kSwitchDhcpService, {on}).Succeeded()); }
    // With a profile that asks for the server; the address is the configured one.
    void AssignAddress(const std::string& address)
    {
        kDhcpServerKey.SetText("AdapterIP", address);
        ASSERT_TRUE(Ask(kAssignAddress, Bytes(3660).PutU32(2420, 1)).Succeeded());
    }
    void WriteFromOutside(const char* value, const std::string& text)
    {
        settings.Set(value, REG_MULTI_SZ, Bytes::FromText(text).AddU16(0));
    }
    // Written while the stop holds the main lock, ahead of its removal of the address.
    void StopWithAWriteFromOutside(const char* value, std::string text)
    {
        machine.module.Hook("ControlService",
                            [this, value, text](SC_HANDLE handle, DWORD code, SERVICE_STATUS* status) {
                                WriteFromOutside(value, text);
                                return ControlService(handle, code, status);
                            });
        Switch(false);
    }

    void DuringStart(std::function<void()> during)
    {
        const std::lock_guard lock(m_DuringLock);
        m_DuringStart = std::move(during);
    }

    std::atomic<bool> refuseStarts = false;
    std::atomic<size_t> starts = 0;
    const Key settings = kTcpipInterfacesKey / tavrix::GuidToString(station.guid);

private:
    std::function<void()> TakeDuringStart()
    {
        const std::lock_guard lock(m_DuringLock);
        return std::exchange(m_DuringStart, nullptr);
    }

    std::mutex m_DuringLock;
    std::function<void()> m_DuringStart;
};

TEST_P(WatchBesideTheDllsOwnWrites, ActsOnceOnEachChangeFromOutsideAndOnNoneOfItsOwn)
{
    const WatchCase& test = GetParam();
    test.scene(*this);
    clients.Join({kPhone});
    const Counts before = Count();

    test.change(*this);
    Sleep(kActingMs);
    const Counts after = Count();
    EXPECT_EQ(dhcp.State(), test.stateAfter);
    EXPECT_EQ(after.starts - before.starts, test.starts);
    EXPECT_EQ(after.actions - before.actions, test.actions);
    EXPECT_EQ(after.switchEvents - before.switchEvents, test.switchEvents);
    EXPECT_LE(after.wakes - before.wakes, 3u);
    Sleep(kQuietMs);
    EXPECT_EQ(Count().wakes, after.wakes) << "the watch falls quiet";
}

using Watch = WatchBesideTheDllsOwnWrites;

const WatchCase kWatchCases[] = {
    // The DLL's own writes, and what follows them.
    {"OutsideWriteAfterFiveRefusedStarts", [](Watch& t) { t.UpWithoutTheService(); },
     [](Watch& t) { t.WriteFromOutside("NameServer", "10.0.0.53"); }, SERVICE_STOPPED, 1, 1, 0},
    {"SharingEndsWhileTheServiceCannotStart",
     [](Watch& t) {
         t.UpWhileSharing();
         t.refuseStarts = true;
     },
     [](Watch& t) { ASSERT_TRUE(StopSharing(t.machine, t.station).Succeeded()); }, SERVICE_STOPPED, 1, 1, 0},
    {"StopAskedForWhileTheAccessPointRuns", [](Watch& t) { t.UpWithTheService(); }, [](Watch& t) { t.Switch(false); },
     SERVICE_STOPPED, 0, 1, 0},
    {"StartAskedForAfterFiveRefusedStarts",
     [](Watch& t) {
         t.UpWithoutTheService();
         t.refuseStarts = false;
     },
     [](Watch& t) { t.Switch(true); }, SERVICE_RUNNING, 1, 1, 0},
    {"AddressAssignedThroughWmi",
     [](Watch& t) {
         t.UpWithTheService();
         t.dhcp.Stop();
     },
     [](Watch& t) { t.AssignAddress("10.9.8.7"); }, SERVICE_STOPPED, 0, 1, 0},
    {"AddressAssignedThroughTheRegistry",
     [](Watch& t) {
         t.UpWithTheService();
         t.dhcp.Stop();
         t.network.Fail("ConnectServer", E_ACCESSDENIED);
     },
     [](Watch& t) { t.AssignAddress("10.9.8.7"); }, SERVICE_STOPPED, 0, 1, 0},
    {"AddressThatIsThereAlready", [](Watch& t) { t.UpWithTheService(); },
     [](Watch& t) { t.AssignAddress(kServerAddress); }, SERVICE_RUNNING, 0, 0, 0},
    // Changes from outside, also beside the DLL's own.
    {"SharingBegins", [](Watch& t) { t.UpWithTheService(); },
     [](Watch& t) { ASSERT_TRUE(StartSharing(t.machine, t.station, "Wired").Succeeded()); }, SERVICE_STOPPED, 0, 1, 1},
    {"SharingEnds", [](Watch& t) { t.UpWhileSharing(); },
     [](Watch& t) { ASSERT_TRUE(StopSharing(t.machine, t.station).Succeeded()); }, SERVICE_RUNNING, 1, 1, 1},
    {"OutsideAddressBesideTheRunningService", [](Watch& t) { t.UpWithTheService(); },
     [](Watch& t) { t.WriteFromOutside("IPAddress", "10.0.0.1"); }, SERVICE_RUNNING, 0, 1, 0},
    {"OutsideWriteRightAfterTheAddressOfARefusedStart", [](Watch& t) { t.UpWithoutTheService(); },
     [](Watch& t) {
         t.DuringStart([&t] { t.WriteFromOutside("NameServer", "10.0.0.54"); });
         t.WriteFromOutside("NameServer", "10.0.0.53");
     },
     SERVICE_STOPPED, 1, 1, 0},
    // Taken for the stop's own: only a switch of sharing stays news while the DLL writes.
    {"OutsideWriteWhileAStopIsUnderWay", [](Watch& t) { t.UpWithTheService(); },
     [](Watch& t) { t.StopWithAWriteFromOutside("NameServer", "10.0.0.53"); }, SERVICE_STOPPED, 0, 1, 0},
    {"OutsideAddressWhileAStopIsUnderWay", [](Watch& t) { t.UpWithTheService(); },
     [](Watch& t) { t.StopWithAWriteFromOutside("IPAddress", "10.0.0.1"); }, SERVICE_STOPPED, 0, 1, 0},
    // Once the stop has the main lock, and before it has begun to switch: the stop comes last, and stands.
    {"SharingEndsJustBeforeAStop", [](Watch& t) { t.UpWhileSharing(); },
     [](Watch& t) {
         t.machine.module.Hook("CoCreateInstance", [end = t.EndSharingOnce()](REFCLSID type, IUnknown* outer,
                                                                              DWORD context, REFIID id, void** made) {
             end();
             return CoCreateInstance(type, outer, context, id, made);
         });
         t.Switch(false);
     },
     SERVICE_STOPPED, 0, 1, 0},
    // Sharing's switch comes after the stop began, and moves the service.
    {"SharingEndsWhileAStopIsUnderWay", [](Watch& t) { t.UpWhileSharing(); },
     [](Watch& t) {
         t.machine.module.Hook("QueryServiceStatus",
                               [end = t.EndSharingOnce()](SC_HANDLE handle, SERVICE_STATUS* status) -> BOOL {
                                   end();
                                   return QueryServiceStatus(handle, status);
                               });
         t.Switch(false);
     },
     SERVICE_RUNNING, 1, 1, 1},
    {"RefusedStartAskedFor", [](Watch& t) { t.UpWithoutTheService(); },
     [](Watch& t) { EXPECT_FALSE(t.Ask(kSwitchDhcpService, {true}).Succeeded()); }, SERVICE_STOPPED, 1, 0, 0},
    {"OutsideWriteThatLeavesTheAddress", [](Watch& t) { t.UpWithTheService(); },
     [](Watch& t) { t.WriteFromOutside("NameServer", "10.0.0.53"); }, SERVICE_RUNNING, 0, 0, 0},
    {"SharingBeginsWhileAStopTakesTheAddressAway", [](Watch& t) { t.UpWithTheService(); },
     [](Watch& t) {
         constexpr char kHold[] = "TavrixTestNetshHold";
         const Handle hold(CreateEventA(nullptr, TRUE, FALSE, kHold));
         t.network.HoldCommands(kHold);
         const size_t commands = t.network.Calls("netsh").size();
         auto stop = std::async(std::launch::async, [&t] { return t.Ask(kSwitchDhcpService, {false}); });
         EXPECT_TRUE(WaitUntil([&] { return t.network.Calls("netsh").size() > commands; }));
         t.network.SetSharing(t.station.guid, Sharing::Private);
         t.network.HoldCommands("");
         SetEvent(hold.get());
         EXPECT_TRUE(stop.get().Succeeded());
     },
     SERVICE_STOPPED, 0, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(, WatchBesideTheDllsOwnWrites, testing::ValuesIn(kWatchCases),
                         [](const auto& test) { return test.param.name; });

} // namespace
} // namespace sim::pan
