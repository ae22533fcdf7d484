#include "platform/acm_handler.h"

#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using testing::ElementsAre;

class WlanClient : public sim::UnstartedMachineTest {
protected:
    void SetUp() override { ASSERT_TRUE(handler.OpenMsAcmHandle()); }

    void TearDown() override { EXPECT_EQ(wlan.Snapshot().allocations, 0u); }

    sim::Wlan::Client Registration() { return wlan.Snapshot().clients.at(handler.ClientHandle()); }
    void StartConnection(const sim::Bytes& data) { wlan.Notify(WLAN_NOTIFICATION_SOURCE_ACM, 9, GUID{}, data); }

    sim::Wlan& wlan = machine.wlan;
    std::vector<EventCode> events;
    CAcmHandler handler{[this](const GUID&, EventCode code) { events.push_back(code); }};
};

sim::Bytes ConnectionTo(std::wstring_view profile)
{
    return sim::Bytes::Words({7}).Add(SpanOf(profile.data(), profile.size() * sizeof(wchar_t)));
}

TEST_F(WlanClient, HoldsOneHandleAndHearsEverySourceUntilItUnregisters)
{
    EXPECT_TRUE(handler.OpenMsAcmHandle());
    EXPECT_EQ(wlan.Snapshot().handlesOpened, 1u);

    handler.RegisterNotifications();
    EXPECT_EQ(Registration().version, 1u);
    EXPECT_EQ(Registration().sources, 0xFFFFu);
    EXPECT_TRUE(Registration().virtualStationNotifications);
    StartConnection({});

    handler.UnregisterNotifications();
    EXPECT_EQ(Registration().sources, 0u);
    EXPECT_FALSE(Registration().virtualStationNotifications);

    EXPECT_EQ(handler.RegisterNotifications(WLAN_NOTIFICATION_SOURCE_ACM, nullptr), S_OK);
    StartConnection({});
    EXPECT_THAT(events, ElementsAre(EventCode::ConnectionStart));

    handler.CloseMsAcmHandle();
    EXPECT_TRUE(wlan.Snapshot().clients.empty());
}

TEST_F(WlanClient, FailuresOfTheApiAreTracedAndSurvived)
{
    for (const char* function : {"WlanRegisterNotification", "WlanCloseHandle", "WlanOpenHandle"})
        wlan.Fail(function, ERROR_ACCESS_DENIED);

    EXPECT_EQ(handler.RegisterNotifications(WLAN_NOTIFICATION_SOURCE_ACM, &handler), E_FAIL);
    EXPECT_TRUE(Registration().virtualStationNotifications);
    handler.CloseMsAcmHandle();
    EXPECT_FALSE(handler.OpenMsAcmHandle());

    for (const char* text : {"RegisterNotifications: Failed WlanRegisterNotification", "Failed CloseMsAcmHandle",
                             "OpenMsAcmHandle- Failed OpenMsAcmHandle"})
        EXPECT_TRUE(machine.traces.Has(text)) << text;
}

TEST_F(WlanClient, ServiceStartsWithoutTheLibrary)
{
    machine.module.HideLibrary("wlanapi.dll");
    EXPECT_EQ(machine.Start(), DWORD{ERROR_SUCCESS});
    EXPECT_TRUE(machine.traces.Has("OpenMsAcmHandle- NULL function m_pfWlanOpenHandle"));
}

TEST_F(WlanClient, KeepsAsMuchOfTheProfileNameAsIsThereAndFits)
{
    handler.RegisterNotifications();

    StartConnection(ConnectionTo(std::wstring(300, L'x')));
    EXPECT_EQ(handler.ConnectionProfileName(), std::wstring(255, L'x'));
    StartConnection(ConnectionTo(L"Harbour"));
    EXPECT_EQ(handler.ConnectionProfileName(), L"Harbour");
    StartConnection({});
    EXPECT_EQ(handler.ConnectionProfileName(), L"Harbour");
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(WlanClient, TellsTheEventOfANotificationWithoutActingOnIt)
{
    // The hook is in this very module, so it cannot call the real function by its name.
    std::atomic<int> pulses = 0;
    const sim::ImportHook hook(GetModuleHandleA(nullptr), "PulseEvent",
                               sim::AsFunction([&](HANDLE) -> BOOL { return ++pulses, TRUE; }));
    constexpr DWORD kAcm = WLAN_NOTIFICATION_SOURCE_ACM;
    constexpr DWORD kMsm = WLAN_NOTIFICATION_SOURCE_MSM;
    constexpr DWORD kHosted = WLAN_NOTIFICATION_SOURCE_HNWK;
    const struct {
        DWORD source;
        DWORD code;
        EventCode event;
    } cases[] = {
        {kAcm, 1, EventCode::None},
        {kAcm, 9, EventCode::ConnectionStart},
        {kAcm, 15, EventCode::None},
        {kMsm, 7, EventCode::RadioToggle},
        {kMsm, 11, EventCode::LinkUp},
        {kMsm, 8, EventCode::None},
        {kHosted, 0x1000, EventCode::HostedNetworkState},
        {kHosted, 0x1001, EventCode::HostedNetworkPeerState},
        {WLAN_NOTIFICATION_SOURCE_ONEX, 1, EventCode::None},
    };
    sim::Bytes data = ConnectionTo(L"Harbour");
    for (const auto& test : cases) {
        WLAN_NOTIFICATION_DATA notification{test.source, test.code, GUID{}, static_cast<DWORD>(data.size()),
                                            data.data()};
        EXPECT_EQ(CAcmHandler::EventCodeOf(notification), test.event) << test.source << ", " << test.code;
    }
    EXPECT_EQ(pulses, 0);
    EXPECT_EQ(handler.ConnectionProfileName(), L"");
}

TEST_F(WlanClient, SwitchesOnlyTheRadiosThatDifferAndStopsAtAFailure)
{
    constexpr auto kOn = dot11_radio_state_on;
    constexpr auto kOff = dot11_radio_state_off;
    wlan.Change([](auto& state) { state.radios = {kOn, kOff, kOn}; });

    EXPECT_EQ(handler.SetSoftwareRadioState(GUID{}, false), DWORD{ERROR_SUCCESS});
    EXPECT_THAT(wlan.Snapshot().radios, ElementsAre(kOff, kOff, kOff));
    EXPECT_EQ(wlan.CallCount("WlanSetInterface"), 2u);

    wlan.Fail("WlanSetInterface", ERROR_ACCESS_DENIED);
    EXPECT_EQ(handler.SetSoftwareRadioState(GUID{}, true), DWORD{ERROR_GEN_FAILURE});
    wlan.Change([](auto& state) { state.radios.clear(); });
    EXPECT_EQ(handler.SetSoftwareRadioState(GUID{}, true), DWORD{ERROR_GEN_FAILURE});
    EXPECT_EQ(wlan.CallCount("WlanSetInterface"), 3u);
}

TEST_F(WlanClient, HandsOutAPersistentSecondaryKeyThatFits)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view key;
        bool isPassPhrase;
        bool isPersistent;
        DWORD room;
        std::string_view answer;
    } cases[] = {
        {"secret", true, true, 6, "secret"},      {"secret", true, true, 5, ""},    {"secret", true, false, 6, ""},
        {"\x0A\xF1", false, true, 5, "0af1\0"sv}, {"\x0A\xF1", false, true, 4, ""}, {"", true, true, 6, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        wlan.Change([&](sim::Wlan::State& state) {
            state.secondaryKey = sim::Bytes::FromText(test.key);
            state.keyIsPassPhrase = test.isPassPhrase;
            state.keyIsPersistent = test.isPersistent;
        });
        sim::Bytes buffer(8, 0xCD);
        DWORD length = test.room;

        const DWORD result = handler.QueryHostedNetworkSecondaryKey(buffer.data(), &length);

        EXPECT_EQ(result, test.answer.empty() ? DWORD{ERROR_GEN_FAILURE} : ERROR_SUCCESS);
        EXPECT_EQ(length, test.answer.size());
        EXPECT_EQ(buffer, sim::Bytes(8, 0xCD).PutText(0, test.answer));
    }
}

} // namespace
} // namespace tavrix
