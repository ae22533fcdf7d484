#include "tests/adapters/connection_fixture.h"

#include <future>

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kOidDesiredBssid = 0x0D010101;
constexpr uint32_t kOidBand = 0xFF100032;
constexpr uint32_t kOidKeyCaching = 0xFF100043;
constexpr uint32_t kOidRadioMeasurement = 0xFF100044;
constexpr uint32_t kOidRemoveAllKeys = 0xFF100109;

constexpr size_t kProfileSize = 3660;
constexpr size_t kSsidOffset = 68;
constexpr size_t kOpModeOffset = 144;
constexpr size_t kAuthModeOffset = 152;

using PreAssociation = ConnectionTest;

TEST_F(PreAssociation, ProfileIsRebuiltFromWhatTheServiceGivesAndNothingElse)
{
    ASSERT_EQ(PreAssociate(WepNetwork(service, adapter)), Ending());
    service.calls.Clear();

    const std::string longest(32, 'n');
    const std::tuple<Network, std::string, uint32_t> cases[] = {
        {{}, "Harbour", 1},
        {{.ssid = longest, .type = dot11_BSS_type_independent}, longest, 2},
        {{.ssid = longest + "!", .type = dot11_BSS_type_any}, "", 2},
        {{.profile = {L"<IHVConn/>"}}, "Harbour", 1},
    };
    for (const auto& [network, ssid, mode] : cases) {
        EXPECT_EQ(PreAssociate(network), Ending());
        EXPECT_EQ(CurrentProfile(), Bytes(kProfileSize).PutText(kSsidOffset, ssid).PutU32(kOpModeOffset, mode));
    }
    for (const Api api : {Api::SetEtherTypeHandling, Api::SetExcludeUnencrypted, Api::SetAuthAlgorithm})
        EXPECT_THAT(service.Calls(api), IsEmpty());
    EXPECT_THAT(session.Slots(), IsEmpty());
}

TEST_F(PreAssociation, AnySecurityFragmentPreparesForFramesAndAFailureThereRefusesTheStep)
{
    const Network bare{.profile = {{}, L"<IHVSec/>"}};
    EXPECT_EQ(PreAssociate(bare), Ending());
    EXPECT_EQ(service.Calls(Api::SetEtherTypeHandling).at(0).data, Bytes::FromHex("888E 88C7"));
    EXPECT_THAT(Values(Api::SetExcludeUnencrypted), ElementsAre(0));
    EXPECT_THAT(service.Calls(Api::SetAuthAlgorithm), IsEmpty());

    service.Fail(Api::SetEtherTypeHandling, 50);
    EXPECT_EQ(service.PerformPreAssociate(adapter, bare).result, 50u);
    service.Fail(Api::SetExcludeUnencrypted, 51);
    EXPECT_EQ(service.PerformPreAssociate(adapter, bare).result, 51u);
}

TEST_F(PreAssociation, VirtualStationsExclusionOfUnencryptedFramesIsLeftAlone)
{
    const Outcome step = service.PerformPreAssociate(machine.AddVirtualStation(adapter), OpenNetwork(service, adapter));
    ASSERT_TRUE(service.WaitForCompletion(step));
    EXPECT_FALSE(service.Calls(Api::SetEtherTypeHandling).empty());
    EXPECT_THAT(service.Calls(Api::SetExcludeUnencrypted), IsEmpty());
}

TEST_F(PreAssociation, UnreadableSectionIsRefusedAndLeavesTheProfileAlone)
{
    ASSERT_EQ(PreAssociate(enterprise), Ending());
    const Bytes before = CurrentProfile();

    const std::wstring connectivity = *enterprise.profile.connectivity;
    const Fragments cases[] = {
        {L"<IHVConnData>0100</IHVConnData>"},
        {connectivity, L"<IHVSecData></IHVSecData>"},
        {connectivity + std::wstring(10000 - connectivity.size(), L' ')},
    };
    for (const Fragments& profile : cases) {
        EXPECT_EQ(EndingOf(service.PerformPreAssociate(adapter, {.ssid = "Other", .profile = profile})), Ending(13, 0));
        EXPECT_EQ(CurrentProfile(), before);
    }
    EXPECT_EQ(PreAssociate({.profile = {connectivity + std::wstring(9999 - connectivity.size(), L' ')}}), Ending());
}

TEST_F(PreAssociation, StaticWepKeysReachTheServiceAfterTheOldOnesAreRemoved)
{
    const std::string longKey = "0102030405060708090a0B0C0D";
    service.OnCall(Api::SetDefaultKey,
                   [this](const Call&) { EXPECT_EQ(adapter.driver.Sets(kOidRemoveAllKeys).size(), 1u); });
    ASSERT_TRUE(Connect(machine, adapter, With({Auth::SharedKey, Cipher::Wep104, 0, 3, {"A1B2C3D4E5", "", longKey}}),
                        {.authorized = true}));

    const Bytes keys[] = {Bytes::FromHex("A1B2C3D4E5"), Bytes(13), Bytes::FromHex(longKey), Bytes(13)};
    const auto calls = service.Calls(Api::SetDefaultKey);
    ASSERT_EQ(calls.size(), 4u);
    for (uint32_t index = 0; index < 4; ++index) {
        Bytes head = Bytes::FromHex("80 01 1800").AddU32(index).AddU32(5).PutU8(19, 1);
        EXPECT_EQ(calls[index].data, head.AddU16(static_cast<uint16_t>(keys[index].size())).Add(keys[index]));
    }
    EXPECT_THAT(Values(Api::SetDefaultKey), ElementsAre(1, 1, 3, 1));
    EXPECT_THAT(session.Slots(), IsEmpty());
    EXPECT_FALSE(machine.traces.Has("A1B2C3D4E5"));
}

TEST_F(PreAssociation, EmptyWepKeysOfTheSecuritySectionBecomeZeroDigitsOfTheLongKeysLength)
{
    constexpr size_t kWepKeysOffset = 2856;
    constexpr size_t kWepKeySize = 27;
    constexpr size_t kWepKeyLengthsOffset = 3344;
    ASSERT_EQ(PreAssociate(With({Auth::SharedKey, Cipher::Wep40, 0, 1, {"A1B2C3D4E5"}})), Ending());
    const Bytes profile = CurrentProfile();
    EXPECT_EQ(profile.Text(kWepKeysOffset), "A1B2C3D4E5");
    for (size_t key = 1; key < 4; ++key) {
        EXPECT_EQ(profile.Text(kWepKeysOffset + kWepKeySize * key), std::string(26, '0')) << key;
        EXPECT_EQ(profile.U32(kWepKeyLengthsOffset + 4 * key), 26u) << key;
    }
}

TEST_F(PreAssociation, ModesBecomeTheServicesAlgorithmsAndOneWithoutAnAlgorithmStopsNothing)
{
    using Algorithms = std::vector<uint32_t>;
    const std::tuple<Auth, Cipher, Algorithms, Algorithms, size_t> cases[] = {
        {Auth::Open, Cipher::None, {1}, {0}, 0},          {Auth::SharedKey, Cipher::None, {2}, {0}, 4},
        {Auth::Open, Cipher::Wep40, {1}, {1}, 4},         {Auth::Wpa, Cipher::Vendor40, {3}, {0x80010000}, 4},
        {Auth::WpaPsk, Cipher::Tkip, {4}, {2}, 4},        {Auth::Wpa2, Cipher::Vendor104, {6}, {0x80010000}, 4},
        {Auth::Wpa2Psk, Cipher::Ccmp, {7}, {4}, 4},       {Auth::LegacyOnly, Cipher::Wep104, {}, {5}, 4},
        {Auth::Open, static_cast<Cipher>(8), {1}, {}, 4},
    };
    for (const auto& [auth, cipher, authAlgorithm, cipherAlgorithm, keyCount] : cases) {
        SCOPED_TRACE(Format("mode %d, cipher %d", static_cast<int>(auth), static_cast<int>(cipher)));
        service.calls.Clear();
        EXPECT_EQ(PreAssociate(With(SecurityFields{auth, cipher})), Ending());
        EXPECT_EQ(Values(Api::SetAuthAlgorithm), authAlgorithm);
        EXPECT_EQ(Values(Api::SetUnicastCipherAlgorithm), cipherAlgorithm);
        EXPECT_EQ(service.Calls(Api::SetDefaultKey).size(), keyCount);
    }
}

TEST_F(PreAssociation, MandatoryAccessPointAndBandGoToTheDriverUnlessTheProfileWaivesThem)
{
    ASSERT_EQ(PreAssociate(With({.options = 0x20000, .mandatoryAp = "02A9000000FE"})), Ending());
    EXPECT_THAT(adapter.driver.Sets(kOidBand), IsEmpty());
    ASSERT_EQ(PreAssociate(With(ConnectionFields{})), Ending());
    EXPECT_THAT(adapter.driver.Sets(kOidDesiredBssid), IsEmpty());

    adapter.driver.FailTransport(kOidDesiredBssid);
    adapter.driver.FailWithStatus(kOidBand);
    EXPECT_EQ(PreAssociate(With({.mandatoryAp = "02A9000000FE"})), Ending());
    EXPECT_THAT(adapter.driver.Sets(kOidDesiredBssid), ElementsAre(Bytes(20).Put(0, Bytes::FromHex("02A9000000FE"))));
    EXPECT_EQ(adapter.driver.Sets(kOidBand).size(), 2u);
}

TEST_F(PreAssociation, EitherRoamingFeatureSwitchesTheDriverAndStartsThePluginWithTheProfile)
{
    ASSERT_EQ(PreAssociate(enterprise), Ending());
    const Bytes given = session.Calls(Plugin::kStart).at(0).data;
    EXPECT_EQ(given, CurrentProfile());
    EXPECT_EQ(given.U32(kAuthModeOffset), 5u);
    EXPECT_EQ(session.ActivePlugin(adapter.mac), kSessionPlugin);

    ASSERT_EQ(PreAssociate(With(ConnectionFields{.features = kFeatureRadioMeasurement})), Ending());
    EXPECT_THAT(adapter.driver.Sets(kOidKeyCaching), ElementsAre(Bytes::Words({1})));
    EXPECT_THAT(adapter.driver.Sets(kOidRadioMeasurement), ElementsAre(Bytes::Words({0}), Bytes::Words({1})));

    service.AdapterReset(adapter);
    service.AdapterReset(adapter);
    EXPECT_THAT(session.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop, Plugin::kStart, Plugin::kStop));
}

TEST_F(PreAssociation, RefusedSwitchOrPluginThatCannotStartFailsTheStep)
{
    adapter.driver.FailWithStatus(kOidRadioMeasurement);
    EXPECT_EQ(PreAssociate(enterprise), Ending(31, kReasonUnknown));
    EXPECT_THAT(session.Slots(), IsEmpty());

    adapter.driver.Heal(kOidRadioMeasurement);
    session.Fail(Plugin::kStart);
    EXPECT_EQ(PreAssociate(enterprise), Ending(31, kReasonUnknown));

    session.Fail(Plugin::kStart, S_OK);
    EXPECT_EQ(PreAssociate(enterprise), Ending());
}

TEST_F(PreAssociation, AlgorithmCipherOrKeyThatTheServiceRefusesFailsTheStepAndStartsNoSession)
{
    const SecurityFields security = {Auth::SharedKey, Cipher::Wep40, kFeatureKeyCaching, 1, {"A1B2C3D4E5"}};
    const Network network = {
        .profile = {BuildSection(service, adapter, ConnectionFields{.features = security.features}),
                    BuildSection(service, adapter, security)}};
    ASSERT_EQ(PreAssociate(network), Ending());
    ASSERT_THAT(session.Slots(), ElementsAre(Plugin::kStart));

    for (const Api api : {Api::SetAuthAlgorithm, Api::SetUnicastCipherAlgorithm, Api::SetDefaultKey}) {
        SCOPED_TRACE(static_cast<int>(api));
        service.AdapterReset(adapter);
        session.calls.Clear();
        service.Fail(api, 31);
        EXPECT_EQ(PreAssociate(network), Ending(31, kReasonUnknown));
        EXPECT_THAT(session.Slots(), IsEmpty());
        service.Fail(api, 0);
    }

    service.AdapterReset(adapter);
    adapter.driver.FailWithStatus(kOidKeyCaching);
    EXPECT_EQ(PreAssociate(network), Ending());

    // Its keys come from the key exchange; what is set here only fills the table.
    service.calls.Clear();
    service.Fail(Api::SetDefaultKey, 31);
    EXPECT_EQ(PreAssociate(With(SecurityFields{Auth::Wpa2Psk, Cipher::Ccmp})), Ending());
    EXPECT_EQ(service.Calls(Api::SetDefaultKey).size(), 4u);
}

TEST_F(PreAssociation, OnlyARefusedTransmitKeyThatTheProfileGivesFailsTheStep)
{
    // As a service does that checks each key's length against its algorithm.
    service.CheckKeyLengths(true);
    const std::string shortKey = "A1B2C3D4E5";
    const std::string longKey = "0102030405060708090A0B0C0D";
    const struct {
        Cipher cipher;
        uint16_t transmitKey;
        std::array<std::string, 4> keys;
        Ending ending;
    } cases[] = {
        // Fewer than four keys: the others are filled with a key of the long length.
        {Cipher::Wep40, 1, {shortKey}, Ending()},
        {Cipher::Wep40, 3, {"", "", shortKey}, Ending()},
        // A transmit key that the profile does not give is a filler too.
        {Cipher::Wep40, 2, {shortKey}, Ending()},
        // A key of the other length that is not sent with.
        {Cipher::Wep40, 2, {longKey, shortKey, shortKey, shortKey}, Ending()},
        {Cipher::Wep104, 4, {shortKey, longKey, shortKey, longKey}, Ending()},
        // The transmit key itself.
        {Cipher::Wep40, 1, {longKey, shortKey}, Ending(31, kReasonUnknown)},
        {Cipher::Wep104, 2, {longKey, shortKey, longKey, longKey}, Ending(31, kReasonUnknown)},
    };
    for (const auto& [cipher, transmitKey, keys, ending] : cases) {
        SCOPED_TRACE(
            Format("cipher %d, transmit key %d, first key %s", static_cast<int>(cipher), transmitKey, keys[0].c_str()));
        service.calls.Clear();
        EXPECT_EQ(PreAssociate(With({Auth::SharedKey, cipher, 0, transmitKey, keys})), ending);
        EXPECT_EQ(service.Calls(Api::SetDefaultKey).size(), 4u);
    }
}

using WithoutSessionPlugin = MachineTest;

TEST_F(WithoutSessionPlugin, OnlyAProfileThatNeedsItFails)
{
    Adapter& adapter = machine.AddAdapter();
    const Outcome step = service.PerformPreAssociate(adapter, EnterpriseNetwork(service, adapter));
    const Call completion = service.WaitForCompletion(step).value();
    EXPECT_EQ(Ending(completion.result, completion.reason), Ending(31, kReasonUnknown));
    EXPECT_TRUE(Connect(machine, adapter, WepNetwork(service, adapter), {.authorized = true}));
}

TEST_F(PreAssociation, ResetInTheMiddleCancelsTheStepAndLeavesNoPluginRunning)
{
    service.OnCall(Api::SetAuthAlgorithm, [this](const Call&) { service.AdapterReset(adapter); });
    EXPECT_EQ(PreAssociate(enterprise), Ending(1223, kReasonUnknown));
    EXPECT_THAT(session.Slots(), IsEmpty());

    service.OnCall(Api::SetAuthAlgorithm, {});
    session.On(Plugin::kStart, [this](const PluginCall&) { return static_cast<long>(service.AdapterReset(adapter)); });
    EXPECT_EQ(PreAssociate(enterprise), Ending(1223, kReasonUnknown));
    EXPECT_THAT(session.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop));
}

TEST_F(PreAssociation, EveryStepEndsTheLastSessionFirstAlsoOneThatIsRefusedOrFails)
{
    const struct {
        const char* what;
        std::function<void(bool)> fault;
        Network network;
        Ending ending;
    } cases[] = {
        {"a profile without a session", [](bool) {}, OpenNetwork(service, adapter), Ending()},
        {"an unreadable section", [](bool) {}, {.profile = {L"<IHVConnData>0100</IHVConnData>"}}, Ending(13, 0)},
        {"refused frame handling", [this](bool on) { service.Fail(Api::SetEtherTypeHandling, on ? 50 : 0); },
         WepNetwork(service, adapter), Ending(50, 0)},
        {"refused security", [this](bool on) { service.Fail(Api::SetAuthAlgorithm, on ? 31 : 0); },
         WepNetwork(service, adapter), Ending(31, kReasonUnknown)},
        {"a refused switch",
         [this](bool on) {
             on ? adapter.driver.FailWithStatus(kOidRadioMeasurement) : adapter.driver.Heal(kOidRadioMeasurement);
         },
         enterprise, Ending(31, kReasonUnknown)},
    };
    for (const auto& [what, fault, network, ending] : cases) {
        SCOPED_TRACE(what);
        ASSERT_EQ(PreAssociate(enterprise), Ending());
        session.calls.Clear();
        fault(true);
        const Outcome step = service.PerformPreAssociate(adapter, network);
        if (step.result != 0) {
            EXPECT_EQ(EndingOf(step), ending);
        } else {
            const Call completion = service.WaitForCompletion(step).value();
            EXPECT_EQ(Ending(completion.result, completion.reason), ending);
        }
        EXPECT_THAT(session.Slots(), ElementsAre(Plugin::kStop));
        fault(false);
    }
}

TEST_F(PreAssociation, StepWhoseWorkerComesAfterAResetIsCancelledAndSetsNothingUp)
{
    // A request holds the main lock meanwhile, so the workers wait.
    const Network network = WepNetwork(service, adapter);
    std::vector<Outcome> steps;
    adapter.driver.On(kOidEthernetAddress, [&](const OidRequest&) {
        steps.push_back(service.PerformPreAssociate(adapter, network));
        service.AdapterReset(adapter);
        service.StopPostAssociate(adapter);
        if (steps.size() == 2)
            steps.push_back(service.PerformPreAssociate(adapter, network));
        return OidReply{};
    });
    constexpr uint32_t kGetCurrentAddress = 556;
    machine.Request(adapter, kGetCurrentAddress);
    ASSERT_TRUE(service.WaitForCompletion(steps.at(0)));
    machine.Request(adapter, kGetCurrentAddress);
    ASSERT_TRUE(service.WaitForCompletion(steps.at(1)) && service.WaitForCompletion(steps.at(2)));

    EXPECT_THAT(Endings(steps[0]), ElementsAre(Ending(1223, kReasonUnknown)));
    EXPECT_THAT(Endings(steps[1]), ElementsAre(Ending(1223, kReasonUnknown)));
    EXPECT_THAT(Endings(steps[2]), ElementsAre(Ending()));
    EXPECT_EQ(service.Calls(Api::SetAuthAlgorithm).size(), 1u);
}

TEST_F(PreAssociation, RemovalInTheMiddleWaitsForTheWorker)
{
    const Network network = WepNetwork(service, adapter);
    std::future<void> removal;
    std::atomic<bool> checked = false;
    service.OnCall(Api::SetAuthAlgorithm, [&](const Call&) {
        removal = std::async(std::launch::async, [this] { machine.RemoveAdapter(adapter); });
        EXPECT_TRUE(WaitUntil([this] { return !adapter.present; }));
    });
    service.OnCall(Api::PreAssociateCompletion, [&](const Call&) {
        EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        checked = true;
    });
    EXPECT_EQ(PreAssociate(network), Ending());
    ASSERT_TRUE(WaitUntil([&] { return checked.load(); }));
    removal.get();
    EXPECT_EQ(service.Calls(Api::SetDefaultKey).size(), 4u);
    EXPECT_EQ(service.PerformPostAssociate(adapter).result, 87u);
}

TEST_F(PreAssociation, ReaderOnAnotherThreadNeverSeesHalfAProfile)
{
    const Network networks[] = {WepNetwork(service, adapter), OpenNetwork(service, adapter)};
    std::set<Bytes> whole;
    for (const Network& network : networks) {
        ASSERT_EQ(PreAssociate(network), Ending());
        whole.insert(CurrentProfile());
    }

    auto writer = std::async(std::launch::async, [&] {
        for (int round = 0; round < 60; ++round)
            PreAssociate(networks[round % 2]);
    });
    while (writer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        ASSERT_TRUE(whole.contains(CurrentProfile()));
}

} // namespace
} // namespace sim
