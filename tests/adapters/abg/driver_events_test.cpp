#include "sim/connection.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kGetStatusFlag = 803;
constexpr uint32_t kSetStatusFlag = 833;
constexpr uint32_t kSetEventMask = 843;
constexpr uint32_t kOidAssociationStatus = 0xFF100009;
constexpr uint32_t kUserLogLevel = 65;

constexpr uint16_t kExclusionEvent = 16;

// A text of the event log with its message id.
using Message = std::pair<uint32_t, std::string>;

// All that the world outside heard.
struct Heard {
    std::vector<std::string> pulses = {};
    std::vector<std::pair<uint32_t, Bytes>> providerEvents = {};
    std::vector<Message> messages = {};

    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& heard, std::ostream* out)
{
    *out << testing::PrintToString(std::tie(heard.pulses, heard.providerEvents, heard.messages));
}

class DriverEvents : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(service.InitAdapter(adapter), DWORD{ERROR_SUCCESS});
    }

    Heard Indicate(uint16_t code, const Bytes& data = {})
    {
        machine.pulses.Clear();
        machine.provider.events.Clear();
        machine.traces.Clear();
        adapter.driver.requests.Clear();

        adapter.driver.Indicate(code, data);

        Heard heard = {machine.pulses.All()};
        for (const ProviderEvent& event : machine.provider.events.All()) {
            EXPECT_EQ(event.mac, adapter.mac);
            heard.providerEvents.emplace_back(event.code, event.data);
        }
        for (const TraceRecord& record : machine.traces.All()) {
            if (record.level == kUserLogLevel)
                heard.messages.emplace_back(record.id, record.text);
        }
        return heard;
    }

    void SetMask(uint32_t mask)
    {
        machine.Request(adapter, kSetEventMask, Bytes::Words({mask, 1}));
        machine.Request(adapter, kSetEventMask, Bytes::Words({~mask, 0}));
    }

    uint16_t Ask(uint32_t code) { return machine.Request(adapter, code).data.U16(0); }
    void Notify(DWORD source, DWORD code) { machine.wlan.Notify(source, code, adapter.guid); }

    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
};

TEST_F(DriverEvents, ReachOtherProcessesAndTheMaskHoldsBackOnlyTheNamedEvent)
{
    const std::string toggle = "Global\\OLVAST_RF_TOGGLE_EVENT";
    const std::string rejected = "Global\\OLVAST_IBSS_REJECTED_EVENT";
    const struct {
        uint16_t code;
        Bytes data;
        uint32_t maskBit;
        Heard heard;
    } cases[] = {
        {8, {1}, 0x8, {{toggle}, {{258, {}}}}},
        {9, {1, 2}, 0x8, {{toggle}, {{258, {1, 2}}}}},
        {16, {0, 0}, 0x2000, {{"Global\\TAVRIX_WLAN_NETWORK_EXCLUDE_EVT"}, {{273, {}}}}},
        {19,
         Bytes::Words({1}),
         0x8000,
         {{"Global\\OLVAST_TGH_CHECK_ON_EVENT"}, {{592, {}}}, {{285643, "TGh radar check turned ON."}}}},
        {19,
         Bytes::Words({2}),
         0x8000,
         {{"Global\\OLVAST_TGH_CHECK_OFF_EVENT"}, {{593, {}}}, {{285643, "TGh radar check turned OFF."}}}},
        {20,
         {52, 0, 9, 9},
         0x10000,
         {{"Global\\OLVAST_TGH_RADAR_DETECTED_EVENT"}, {{594, {}}}, {{285643, "Radar detected on channel 52."}}}},
        {21,
         {4, 1},
         0x20000,
         {{"Global\\OLVAST_TGH_CHANNEL_SWITCH_EVENT"}, {{595, {}}}, {{285643, "IBSS TGh channel switched to 260."}}}},
        {22, Bytes::Words({2, 0x04030201}), 0, {{}, {{768, {1, 2}}}, {{285644, "TGk report notification."}}}},
        {23, {}, 0x4000, {{rejected}, {{267, {}}}, {{0x800403CD, "IBSS profile rejected due to policy."}}}},
        {24, {}, 0x4000, {{rejected}, {{267, {}}}, {{0x800403D4, "IBSS profile rejected due to adapter SKU."}}}},
        {37, {}, 0x40000, {{"Global\\OLVAST_DEVICE_ROAMING_EVENT"}, {{268, {}}}}},
        {38, Bytes::Words({2, 0}), 0, {{}, {}, {{0x800403DF, "The wireless adapter's thermal throttling is active."}}}},
    };
    adapter.classKey.SetNumber("ExcludeEnable", 1);
    for (const auto& c : cases) {
        SetMask(c.maskBit);
        EXPECT_EQ(Indicate(c.code, c.data), c.heard) << c.code;
        SetMask(~c.maskBit);
        EXPECT_EQ(Indicate(c.code, c.data), (Heard{{}, c.heard.providerEvents, c.heard.messages})) << c.code;
    }
}

TEST_F(DriverEvents, WithoutTheirFieldsOrWithNothingToTellGoNowhere)
{
    const std::pair<uint16_t, Bytes> cases[] = {
        {16, Bytes(47, 0xFF)},
        {19, {1, 0, 0}},
        {20, {52}},
        {21, {}},
        {22, {0, 0, 0}},
        {22, Bytes::Words({5, 0})},
        {22, Bytes::Words({0xFFFFFFFE, 0})},
        {38, Bytes(7, 1)},
        {38, Bytes::Words({0, 1})},
        {77, Bytes(64, 1)},
    };
    adapter.classKey.SetNumber("ExcludeEnable", 1);
    for (const auto& [code, data] : cases)
        EXPECT_EQ(Indicate(code, data), Heard{}) << code << ": " << data.Hex();
}

TEST_F(DriverEvents, OfATrafficStreamAreHandledOnlyWithThreeBytesOrMore)
{
    constexpr uint16_t kAddTs = 64003;
    for (const size_t length : {0u, 2u, 3u}) {
        Indicate(kAddTs, Bytes(length));
        EXPECT_TRUE(machine.traces.Has("Nelwa - Got a ADDTS event!")) << length;
        EXPECT_EQ(machine.traces.Has("Got ADDTS in QOSDriverInterface 1"), length >= 3) << length;
    }
}

TEST_F(DriverEvents, OfTheRadioAndTheAssociationSettleTheStatusFlagOrReadTheState)
{
    const struct {
        uint16_t code;
        bool setsFlag;
        bool readsState;
    } cases[] = {{8, true, false},  {9, true, false},  {17, true, true},     {19, true, true},
                 {23, false, true}, {24, false, true}, {20, false, false},   {1, true, false},
                 {2, true, false},  {4, true, false},  {0x5000, true, false}};
    for (const auto& c : cases) {
        machine.Request(adapter, kSetStatusFlag, Bytes::Words({0}));
        Indicate(c.code, Bytes(4));
        EXPECT_EQ(adapter.driver.Requests(kOidAssociationStatus).size(), c.readsState) << c.code;
        EXPECT_EQ(Ask(kGetStatusFlag), c.setsFlag) << c.code;
    }
}

TEST_F(DriverEvents, AnExclusionIsLoggedByItsFirstReason)
{
    constexpr uint32_t kByDriver = 0x80000000;
    // The name fills its field, and the reason word follows at once.
    const std::string name = "%s%n" + std::string(28, 'x');
    const auto exclude = [&](uint32_t reasons) {
        return Indicate(kExclusionEvent, Bytes().PutText(12, name).PutU32(44, reasons));
    };
    const Heard announced = {{"Global\\TAVRIX_WLAN_NETWORK_EXCLUDE_EVT"}, {{273, {}}}};
    EXPECT_EQ(exclude(kByDriver | 0x20000), Heard{}) << "exclusion is off";

    adapter.classKey.SetNumber("ExcludeEnable", 1);
    const char* const causes[] = {
        "failed associations.",
        "failed 802.11 authentication.",
        "at least two detected TKIP Michael Integrity Check failures within 60 seconds.",
        "the receiving of a Class 2 frame from a non-authenticated station.",
        "the receiving of a Class 3 frame from a non-associated, but authenticated, station.",
        "re-association failure.",
        "invalid Information Element.",
        "EAPOL-Key protocol 4-way handshake failure.",
        "802.1X authentication failure.",
    };
    for (uint32_t index = 0; index < std::size(causes); ++index) {
        Heard expected = announced;
        expected.messages = {{0x800403B6 + index, name + " is excluded due to " + causes[index] + " " + name}};
        EXPECT_EQ(exclude(0xFFFE0000 << index | 0x41), expected);
    }

    for (const uint32_t reasons : {kByDriver, 0x2u, 0x10u, 0x10000u, 0x4000000u})
        EXPECT_EQ(exclude(reasons), announced) << reasons;
    EXPECT_EQ(exclude(~(kByDriver | 0x401001E)), Heard{});
}

TEST_F(DriverEvents, TheMaskHoldsBackTheDispatchersEventsAltogether)
{
    const std::pair<uint16_t, uint32_t> cases[] = {
        {1, 0x10},       {2, 0x10},      {4, 0x10},      {0x100, 0x1},   {0x200, 0x2},    {0x400, 0x800},
        {0x800, 0x1000}, {0x5000, 0x08}, {0x6000, 0x40}, {0x7000, 0x80}, {0x8000, 0x100}, {0x9000, 0x200},
    };
    for (const auto& [code, bit] : cases) {
        SetMask(bit);
        EXPECT_EQ(Indicate(code).pulses.size(), 1u) << code;
        ReportLink(machine, adapter, false);
        SetMask(~bit);
        EXPECT_EQ(Indicate(code), Heard{}) << code;
    }
    SetMask(0);
    EXPECT_THAT(Indicate(0x101).pulses, ElementsAre("Global\\OLVAST_ASSOC_START_EVENT"));
}

TEST_F(DriverEvents, TheEndOfAConnectionLaunchesAnApplicationWhenTheProfileSaysSo)
{
    constexpr uint32_t kLaunchApplication = 0x80;
    SetMask(0);
    for (const uint32_t options : {0u, kLaunchApplication}) {
        Network network = OpenNetwork(service, adapter);
        network.profile.connectivity = BuildSection(service, adapter, ConnectionFields{.options = options});
        ASSERT_TRUE(Associate(machine, adapter, network));
        Notify(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_connection_complete);
        EXPECT_EQ(machine.pulses.Count("Global\\TAVRIX_CONN_APP_LAUNCH"), options != 0);
    }
}

TEST_F(DriverEvents, AStationThatHasConnectedTellsItsDriverTheComputersName)
{
    constexpr uint32_t kOidComputerName = 0xFF100056;
    const Adapter& virtualStation = machine.AddVirtualStation(adapter);

    Notify(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_connected);
    machine.wlan.Notify(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_connected, virtualStation.guid);

    EXPECT_EQ(adapter.driver.Sets(kOidComputerName).size(), 1u);
    EXPECT_THAT(virtualStation.driver.Sets(kOidComputerName), IsEmpty());
}

TEST_F(DriverEvents, TheLinkIsFollowedAndItsFirstChangeSavesTheProfile)
{
    constexpr uint32_t kGetConnectionState = 814;
    const auto changeLink = [&](bool up) {
        adapter.classKey.DeleteValue("DesiredSsid");
        adapter.driver.requests.Clear();
        ReportLink(machine, adapter, up);
        EXPECT_EQ(adapter.driver.Requests(kOidAssociationStatus).size(), 1u);
        EXPECT_EQ(Ask(kGetConnectionState), up ? 1 : 2);
        return adapter.classKey.Text("DesiredSsid");
    };
    ASSERT_TRUE(service.WaitForCompletion(service.PerformPreAssociate(adapter, OpenNetwork(service, adapter))));
    machine.Request(adapter, kSetStatusFlag, Bytes::Words({0}));

    EXPECT_EQ(changeLink(true), "Harbour");
    EXPECT_EQ(Ask(kGetStatusFlag), 1) << "the pending connection is settled";

    machine.Request(adapter, kSetStatusFlag, Bytes::Words({0}));
    EXPECT_EQ(changeLink(false), std::nullopt);
    EXPECT_EQ(changeLink(true), std::nullopt);
    EXPECT_EQ(Ask(kGetStatusFlag), 0) << "none was pending";
}

void BroadcastPower(WPARAM broadcast)
{
    SendMessageA(FindWindowA("NelwaClass", "NelwaWindow"), WM_POWERBROADCAST, broadcast, 0);
}

TEST_F(DriverEvents, AResumeBringsBackTheRadioAndTheUsersPowerIndex)
{
    constexpr uint32_t kRadioOff = 750;
    constexpr uint32_t kGetRadioState = 828;
    constexpr uint32_t kOidPowerIndex = 0xFF10000F;
    const Key application = adapter.classKey / "Application";
    machine.Request(adapter, kRadioOff);
    ASSERT_EQ(Ask(kGetRadioState), 0);
    application.SetNumber("PowerIndex", 3).SetNumber("AdapterState", 0);
    adapter.driver.requests.Clear();

    BroadcastPower(PBT_APMRESUMECRITICAL);

    EXPECT_THAT(adapter.driver.Sets(kOidPowerIndex), ElementsAre(Bytes::Words({3})));
    EXPECT_EQ(adapter.driver.Requests(kOidAssociationStatus).size(), 1u);
    EXPECT_EQ(application.Number("AdapterState"), 1u);
    EXPECT_EQ(Ask(kGetRadioState), 1);
}

TEST_F(DriverEvents, TheDriverHearsOfANewPowerSource)
{
    constexpr uint32_t kOidPowerSource = 0xFF100011;
    constexpr BYTE kUnknownLine = 255;
    for (const BYTE line : {BYTE{1}, kUnknownLine}) {
        machine.module.Hook("GetSystemPowerStatus", [line](SYSTEM_POWER_STATUS* status) -> BOOL {
            *status = {line, 0, 64, 0, 3000, 9000};
            return TRUE;
        });
        BroadcastPower(PBT_APMPOWERSTATUSCHANGE);
        EXPECT_EQ(adapter.driver.Stored(kOidPowerSource),
                  Bytes().AddU16(line == 1).AddU16(64).AddU32(9000).AddU32(3000));
    }
}

} // namespace
} // namespace sim
