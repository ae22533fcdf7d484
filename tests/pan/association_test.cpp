#include "tests/pan/pan_fixture.h"
#include "tests/support/freed_memory.h"

namespace sim::pan {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr uint32_t kSecondaryKeyOption = 1 << 22;
constexpr uint32_t kLinkUpEvent = 2;

class PanAssociation : public PanTest {
protected:
    // A refusal of one of the adapter's own steps, which come after the common ones.
    struct Refusal {
        const char* what;
        uint32_t mode;
        Plugin& started;
        size_t propertyCalls; // None once the authenticator has failed: nothing comes after it.
        std::function<void(bool)> refuse;
    };

    std::vector<Refusal> Refusals()
    {
        return {
            {"authenticator", kGroupOwnerMode, authenticator, 0,
             [this](bool on) { authenticator.Fail(Plugin::kStart, on ? E_FAIL : S_OK); }},
            {"access point's properties", kGroupOwnerMode, authenticator, 1,
             [this](bool on) { service.Fail(Api::SetVirtualStationAPProperties, on ? ERROR_INVALID_PARAMETER : 0); }},
            {"supplicant", kClientMode, supplicant, 0,
             [this](bool on) { supplicant.Fail(Plugin::kStart, on ? E_FAIL : S_OK); }},
        };
    }

    Call LastProperties() { return service.Calls(Api::SetVirtualStationAPProperties).back(); }

    static Bytes Property(bool isPassPhrase, uint32_t length, const Bytes& key, uint32_t auth = 7, uint32_t cipher = 4)
    {
        return Bytes(116)
            .PutU32(0, 4)
            .PutText(4, "Desk")
            .Put(36, Bytes::Words({auth, cipher, isPassPhrase, length}))
            .Put(52, key);
    }

    // A profile whose sections ask for the session plug-in, which the common steps start before the adapter's own.
    const SecurityFields sessionSecurity = {
        .auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .features = kFeatureRadioMeasurement, .passPhrase = "low tide"};
    const ConnectionFields sessionConnection = {.features = kFeatureRadioMeasurement};
    Plugin& session = InstallPlugin(machine, kSessionPlugin);
};

TEST_F(PanAssociation, AccessPointKeyNeverExceedsItsField)
{
    const auto hex = [](const std::string& digits) {
        return SecurityFields{.auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .psk = digits};
    };
    const auto text = [](size_t length) {
        SecurityFields fields = kWpa2Psk8;
        fields.passPhrase = std::string(length, 'p');
        return fields;
    };
    const std::pair<SecurityFields, Bytes> cases[] = {
        {text(8), Property(true, 9, Bytes(8, 'p'))},
        {text(63), Property(true, 64, Bytes(63, 'p'))},
        {text(64), Property(true, 64, Bytes(64, 'p'))},
        {text(299), Property(true, 64, Bytes(64, 'p'))},
        {hex("0aF1"), Property(false, 2, {0x0A, 0xF1})},
        {hex(std::string(128, '7')), Property(false, 64, Bytes(64, 0x77))},
        {hex(std::string(130, '7')), Property(false, 0, {})},
        {hex("0aF"), Property(false, 0, {})},
        {{Auth::SharedKey, Cipher::Vendor40}, Property(false, 0, {}, 2, 0x80000000)},
    };
    for (const auto& [security, property] : cases) {
        const Outcome step = Prepare(kGroupOwnerMode, security);
        EXPECT_EQ(LastProperties().data, property);
        EXPECT_EQ(LastProperties().session, step.session);
    }
}

TEST_F(PanAssociation, HostedNetworksKeyIsAddedWhenTheProfileAsksForIt)
{
    const Bytes own = Property(true, 9, Bytes::FromText("low tide"));
    machine.wlan.Change([](Wlan::State& state) { state.secondaryKey = Bytes::FromText("ebb").AddU8(0); });
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    EXPECT_EQ(LastProperties().data, own);

    Prepare(kGroupOwnerMode, kWpa2Psk8, {.options = kSecondaryKeyOption});
    EXPECT_EQ(LastProperties().data, Bytes(own).Add(Property(true, 4, Bytes::FromText("ebb"))));
    const PluginCall start = authenticator.Calls(Plugin::kStart).back();
    EXPECT_EQ(start.data.From(8), Bytes(80).PutU32(0, 4).PutText(4, "ebb").PutU32(68, 1).PutU32(72, 1));
    EXPECT_EQ(start.profile.Text(956), "low tide");
    EXPECT_EQ(authenticator.ActivePlugin(station.mac), kAuthenticatorPlugin);

    machine.wlan.Change([](Wlan::State& state) {
        state.secondaryKey = {1, 0, 2};
        state.keyIsPassPhrase = false;
    });
    Prepare(kGroupOwnerMode, kWpa2Psk8, {.options = kSecondaryKeyOption});
    EXPECT_EQ(LastProperties().data.From(116), Property(false, 3, {1, 0, 2}));
    EXPECT_THAT(supplicant.Slots(), IsEmpty());
}

TEST_F(PanAssociation, PreAssociationThatFailsStartsNoPluginAndSetsNoAccessPoint)
{
    service.Fail(Api::SetAuthAlgorithm, 31);
    for (const uint32_t mode : {kGroupOwnerMode, kClientMode}) {
        SCOPED_TRACE(mode);
        const Outcome step = StartPreAssociation(mode, kWpa2Psk8);
        EXPECT_EQ(service.WaitForCompletion(step).value().result, 31u);
    }
    EXPECT_THAT(authenticator.Slots(), IsEmpty());
    EXPECT_THAT(supplicant.Slots(), IsEmpty());
    EXPECT_THAT(service.Calls(Api::SetVirtualStationAPProperties), IsEmpty());
}

TEST_F(PanAssociation, RefusedStartOfTheAccessPointOrSupplicantFailsTheStepAndStopsWhatItStarted)
{
    for (const auto& [what, mode, started, propertyCalls, refuse] : Refusals()) {
        SCOPED_TRACE(what);
        refuse(true);
        authenticator.calls.Clear();
        supplicant.calls.Clear();
        const size_t properties = service.Calls(Api::SetVirtualStationAPProperties).size();
        const Call completion = service.WaitForCompletion(StartPreAssociation(mode, kWpa2Psk8)).value();
        EXPECT_EQ(std::pair(completion.result, completion.reason),
                  std::pair(DWORD{ERROR_GEN_FAILURE}, DWORD{L2_REASON_CODE_UNKNOWN}));
        EXPECT_THAT(started.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop));
        EXPECT_EQ(started.ActivePlugin(station.mac), 0u) << "no frames go to a plug-in that was stopped";
        EXPECT_EQ(service.Calls(Api::SetVirtualStationAPProperties).size() - properties, propertyCalls);
        refuse(false);
        Prepare(mode, kWpa2Psk8);
    }
}

TEST_F(PanAssociation, StepThatFailsInItsOwnPartStopsTheSessionThatItsCommonStepsStarted)
{
    for (const auto& [what, mode, started, propertyCalls, refuse] : Refusals()) {
        SCOPED_TRACE(what);
        refuse(true);
        session.calls.Clear();
        const Call completion =
            service.WaitForCompletion(StartPreAssociation(mode, sessionSecurity, sessionConnection)).value();
        refuse(false);
        EXPECT_EQ(completion.result, DWORD{ERROR_GEN_FAILURE});
        EXPECT_THAT(session.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop));
        EXPECT_EQ(session.ActivePlugin(station.mac), 0u);
    }
}

// Whichever plug-in the adapter's own steps have made the active one since.
TEST_F(PanAssociation, NextPreAssociationAndResetStopTheSessionThatTheLastStepStarted)
{
    const struct {
        const char* what;
        uint32_t mode;
        Plugin& started;
        bool stopsBetween;
    } cases[] = {
        {"group owner", kGroupOwnerMode, authenticator, false},
        {"client", kClientMode, supplicant, false},
        {"group owner that connected and stopped", kGroupOwnerMode, authenticator, true},
        {"client that connected and stopped", kClientMode, supplicant, true},
    };
    for (const auto& [what, mode, started, stopsBetween] : cases) {
        SCOPED_TRACE(what);
        service.StopPostAssociate(station);
        service.AdapterReset(station);
        for (Plugin* plugin : {&session, &authenticator, &supplicant})
            plugin->calls.Clear();

        Prepare(mode, sessionSecurity, sessionConnection);
        if (stopsBetween) {
            service.PerformPostAssociate(station);
            service.StopPostAssociate(station);
        }
        started.calls.Clear();
        Prepare(mode, sessionSecurity, sessionConnection);
        EXPECT_THAT(session.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop, Plugin::kStart));
        if (!stopsBetween) { // The next session's activation stops the last connection's own plug-in.
            EXPECT_THAT(started.Slots(), ElementsAre(Plugin::kStop, Plugin::kStart));
        }

        service.AdapterReset(station);
        EXPECT_THAT(session.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop, Plugin::kStart, Plugin::kStop));
    }
}

TEST_F(PanAssociation, GroupOwnerCompletesAtOnceAndRunsTheRegistrarUntilItStops)
{
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    wsc.calls.Clear();
    EXPECT_THAT(service.Completions(service.PerformPostAssociate(station)), SizeIs(1));
    ASSERT_THAT(wsc.Slots(), ElementsAre(11, 9));
    EXPECT_THAT(wsc.Calls(11)[0].values, ElementsAre(1, 1));
    EXPECT_THAT(machine.provider.Events(270), SizeIs(1));
    EXPECT_THAT(machine.provider.Events(256), SizeIs(1));
    EXPECT_EQ(wsc.ActivePlugin(station.mac), kAuthenticatorPlugin);

    EXPECT_EQ(service.StopPostAssociate(station), 0u);
    EXPECT_THAT(wsc.Slots(), ElementsAre(11, 9, 10));
    EXPECT_THAT(authenticator.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop));
    EXPECT_THAT(supplicant.Slots(), ElementsAre(Plugin::kStop));

    CompleteNegotiation(kGroupOwnerMode);
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    service.PerformPostAssociate(station);
    EXPECT_EQ(wsc.ActivePlugin(station.mac), kSimpleConfigPlugin);
}

TEST_F(PanAssociation, PluginsAreStillStoppedAfterAnotherAdapterHasGone)
{
    machine.RemoveAdapter(machine.AddAdapter());
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    service.PerformPostAssociate(station);
    service.StopPostAssociate(station);
    EXPECT_THAT(authenticator.Calls(Plugin::kStop), SizeIs(1));
}

TEST_F(PanAssociation, CompletionThatFailsIsReturnedAndNoLinkIsAnnounced)
{
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    service.Fail(Api::PostAssociateCompletion, ERROR_GEN_FAILURE);
    EXPECT_EQ(service.PerformPostAssociate(station).result, DWORD{ERROR_GEN_FAILURE});
    EXPECT_THAT(machine.provider.Events(256), IsEmpty());
}

TEST_F(PanAssociation, ClientWithAKeyWaitsForItsSupplicant)
{
    CompleteNegotiation(kClientMode);
    SetState(6);
    Prepare(kClientMode, kWpa2Psk8);
    EXPECT_EQ(supplicant.Calls(Plugin::kStart).at(0).data.Text(956), "low tide");
    EXPECT_EQ(supplicant.ActivePlugin(station.mac), kP2pSupplicantPlugin);
    EXPECT_THAT(service.Calls(Api::SetVirtualStationAPProperties), IsEmpty());

    const Outcome step = service.PerformPostAssociate(station);
    EXPECT_THAT(service.Completions(step), IsEmpty());
    EXPECT_EQ(State(), 9u);
    supplicant.IndicateResult(station.mac, kExchangeSucceeded);
    EXPECT_THAT(service.Completions(step), SizeIs(1));
    EXPECT_THAT(service.Calls(Api::StartOneX), IsEmpty());
    EXPECT_THAT(wsc.Calls(8), IsEmpty());

    // The exchange may also be over before the service asks.
    service.StopPostAssociate(station);
    Prepare(kClientMode, kWpa2Psk8);
    supplicant.IndicateResult(station.mac, kExchangeSucceeded);
    EXPECT_THAT(service.Completions(service.PerformPostAssociate(station)), SizeIs(1));
}

TEST_F(PanAssociation, SupplicantIsGivenTheElementsOfFramesThatFit)
{
    Prepare(kClientMode, kWpa2Psk8);
    service.PerformPostAssociate(station,
                                 {.request = Bytes(254, 1), .response = Bytes(255, 2), .beacon = Bytes(13, 3)});
    EXPECT_EQ(supplicant.WaitForEvent(kLinkUpEvent).value().data, Bytes(800)
                                                                      .Put(0, Bytes(250, 1))
                                                                      .PutU64(256, 250)
                                                                      .Put(264, Bytes(251, 2))
                                                                      .PutU64(520, 251)
                                                                      .PutU8(528, 3)
                                                                      .PutU64(784, 1));

    service.PerformPostAssociate(station, {.request = Bytes(255, 1), .response = Bytes(3, 2), .beacon = Bytes(256, 3)});
    EXPECT_EQ(supplicant.WaitForEvent(kLinkUpEvent, 2).value().data, Bytes(800));

    DOT11_PORT_STATE port{};
    DOT11_ASSOCIATION_COMPLETION_PARAMETERS lying{};
    lying.uBeaconOffset = sizeof(lying) - 20;
    lying.uBeaconSize = 21;
    service.Handlers().Dot11ExtIhvPerformPostAssociate(station.ihvHandle, service.OpenSession(), &port, sizeof(lying),
                                                       &lying);
    EXPECT_EQ(supplicant.WaitForEvent(kLinkUpEvent, 3).value().data, Bytes(800));
}

TEST_F(PanAssociation, ClientWithoutAKeyCompletesAndEnrolsWithItsPeer)
{
    Prepare(kClientMode, {});
    wsc.calls.Clear();
    EXPECT_THAT(service.Completions(service.PerformPostAssociate(station, {.peer = PeerAddress(5)})), SizeIs(1));

    EXPECT_THAT(supplicant.Slots(), IsEmpty());
    EXPECT_THAT(machine.clock.pauses.All(), Contains(2000));
    EXPECT_EQ(wsc.ActivePlugin(station.mac), kSimpleConfigPlugin);
    ASSERT_THAT(wsc.Slots(), ElementsAre(11, 3, 8));
    EXPECT_THAT(wsc.Calls(11)[0].values, ElementsAre(0, 1));
    EXPECT_EQ(wsc.Calls(8)[0].data,
              Bytes(856).PutU32(0, 856).PutU32(4, 1).Put(40, station.mac).Put(46, PeerAddress(5)).PutU32(852, 4));

    wsc.calls.Clear();
    wsc.Fail(8);
    service.PerformPostAssociate(station);
    EXPECT_THAT(wsc.Slots(), ElementsAre(11, 3, 8, 10));
}

TEST_F(PanAssociation, OnlyAnEnrollingClientMatchesANetworkThatDoesNotSuitItsProfile)
{
    Network protectedGroup = EnterpriseNetwork(service, station);
    protectedGroup.profile = OpenNetwork(service, station).profile;
    const std::tuple<uint32_t, SecurityFields, DWORD> cases[] = {
        {kClientMode, {}, 0}, {kClientMode, kWpa2Psk8, 1169}, {kGroupOwnerMode, {}, 1169}};
    for (const auto& [mode, security, reason] : cases) {
        Prepare(mode, security);
        const Outcome match = service.PerformCapabilityMatch(station, protectedGroup);
        EXPECT_EQ(match.reason, reason) << mode;
        EXPECT_EQ(match.result, reason != 0 ? 31u : 0u) << mode;
    }
}

class PanSecrets : public PanTest {
protected:
    FreedMemoryWatch freed{machine, {"low tide", "spring flood", "4B4B4B4B4B4B4B4B", "KKKKKKKK", "12345670"}};
};

TEST_F(PanSecrets, NoKeyNorPinIsLeftInFreedMemory)
{
    machine.wlan.Change([](Wlan::State& state) { state.secondaryKey = Bytes::FromText("spring flood").AddU8(0); });
    UsePin();
    Prepare(kGroupOwnerMode, {.auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .psk = "4B4B4B4B4B4B4B4B"});
    Prepare(kGroupOwnerMode, kWpa2Psk8, {.options = kSecondaryKeyOption});
    EXPECT_EQ(service.Calls(Api::SetVirtualStationAPProperties).back().data.Text(116 + 52), "spring flood");
    service.PerformPostAssociate(station);
    EXPECT_EQ(authenticator.Request(station.mac, 8, Bytes(32, 'K')).result, S_OK);
    EXPECT_EQ(authenticator.Send(station.mac, Bytes(PeerAddress(3)).Add(Frame(Bytes(32, 'K')))), 0);
    EXPECT_TRUE(Ask(1154).Succeeded());
    service.StopPostAssociate(station);
    Prepare(kClientMode, kWpa2Psk8);
    machine.Unload();

    freed.ExpectNoSecret();
}

using PanWithoutPlugins = StationTest;

TEST_F(PanWithoutPlugins, BothRolesConnectAndStop)
{
    for (const uint32_t mode : {kGroupOwnerMode, kClientMode}) {
        ASSERT_TRUE(Ask(kSetMode, Bytes::Words({mode})).Succeeded());
        EXPECT_TRUE(Connect(machine, station, OpenNetwork(service, station))) << mode;
        EXPECT_EQ(service.StopPostAssociate(station), 0u);
    }
    EXPECT_THAT(service.Calls(Api::SetVirtualStationAPProperties), SizeIs(1));
}

} // namespace
} // namespace sim::pan
