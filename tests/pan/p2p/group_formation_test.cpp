#include "sim/connection.h"
#include "tests/pan/p2p/p2p_fixture.h"

namespace sim::p2p {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kAbort = 1164;
constexpr uint32_t kIdle = 9;
constexpr uint32_t kSetWpsStartInfo = 1171;
constexpr unsigned kStartRegistrationSlot = 8;
constexpr unsigned kWpsMethodSlot = 32;
// In a negotiation request.
constexpr size_t kSendFlagOffset = 4;
constexpr size_t kOptionOffset = 68;

const Mac kPeer = PeerAddress(1);
const Mac kOther = PeerAddress(2);
const std::string kLongestSsid(32, 's');

Bytes ActionList(uint32_t action, const Bytes& data, const Bytes& elements)
{
    return Bytes()
        .AddU32(action)
        .AddU32(elements.size())
        .AddU32(20 + data.size())
        .AddU32(data.size())
        .AddU32(20)
        .Add(data)
        .Add(elements);
}

using GroupFormation = StationTest;
using GroupFormationWithPlugin = SimpleConfigStationTest;

TEST_F(GroupFormation, ProvisionDiscoveryIsAcceptedOnlyByASuccessfulAnswer)
{
    EXPECT_TRUE(Ask(kConnect, ProvisionRequest(0x80, {kPeer, kOther})).Succeeded());
    const Bytes element = WpsElement(kConfigMethods, 0x80);
    EXPECT_THAT(driver.Sets(kOidActionList),
                ElementsAre(ActionList(1, Bytes::Words({2}).Add(kPeer).Add(kOther), element)));

    for (const auto& [status, word, outcome, state] : {std::tuple(7u, 1u, 200u, 1u), {0, 2, 0, 1}, {0, 1, 0, 2}}) {
        driver.Indicate(kEventProvisionResponse, ProvisionResponseEvent(kPeer, status, word, element));
        EXPECT_THAT(TakeEvents(1372), ElementsAre(Bytes(kPeer).Put(8, Bytes::Words({outcome, word, 0x80}))));
        EXPECT_EQ(State(), state);
    }
}

TEST_F(GroupFormation, NegotiationSendsTheRequestAndThenTheCredentials)
{
    Bytes request = NegotiationRequest("DIRECT-a", 15, 1, {kPeer, kOther});
    EXPECT_TRUE(Ask(kConnect, request.PutU32(52, 40).PutText(60, "12345670").PutU32(kOptionOffset, 56)).Succeeded());

    const Bytes wps = WpsElement(kPasswordId, 1);
    const Bytes methods = {0, 0, 5, 0};
    Bytes data = Bytes::Words({8}).AddText("DIRECT-a").Put(36, Bytes::Words({40, 56, 15, 2, 2, 72}));
    EXPECT_EQ(driver.Stored(kOidActionList),
              ActionList(2, data.Add(kPeer).Add(kOther).Add(methods), Bytes(wps).Add(DeviceInfoElement())));
    Bytes credentials = Bytes::Words({1, 8}).AddText("DIRECT-a").Put(40, Bytes::Words({15, 40, 56, 2, 17, 84, 2, 101}));
    EXPECT_EQ(driver.Stored(kOidCredentialsReady), credentials.Add(kPeer).Add(kOther).Add(wps).Add(methods));
    EXPECT_THAT(TakeOids(), ElementsAre(kOidActionList, kOidCredentialsReady));
    EXPECT_EQ(State(), 3u);
}

TEST_F(GroupFormation, CredentialsAloneWaitForAnyPeersRequest)
{
    for (const auto& [method, accepted] : {std::pair(4u, Bytes{4, 0}), {5, {1, 0}}, {0, {}}}) {
        EXPECT_TRUE(Ask(kConnect, NegotiationRequest("", 16, method, {}).PutU32(kSendFlagOffset, 0)).Succeeded());
        const uint32_t count = accepted.size() / 2;
        Bytes credentials = Bytes::Words({1}).Put(40, Bytes::Words({255, 0, 0, 0, 17, 78, count, 95}));
        EXPECT_EQ(driver.Stored(kOidCredentialsReady),
                  credentials.Put(78, WpsElement(kPasswordId, method)).Add(accepted));
        EXPECT_THAT(TakeOids(), ElementsAre(kOidCredentialsReady));
    }
}

TEST_F(GroupFormation, InvitationNamesTheGroupWithAnSsidThatEndsInsideItsField)
{
    EXPECT_TRUE(Ask(kConnect, InvitationRequest(kOther, kLongestSsid + "ss", {kPeer})).Succeeded());
    const Bytes element = Element(kP2pType, Attribute(kGroupId, Bytes(kOther).AddText(kLongestSsid)));
    EXPECT_THAT(driver.Sets(kOidActionList), ElementsAre(ActionList(3, Bytes::Words({1}).Add(kPeer), element)));
    EXPECT_EQ(State(), 7u);
}

TEST_F(GroupFormation, PeersThatAreNotThereOrDoNotFitAreRefused)
{
    const std::vector<Mac> tooMany(400, kPeer);
    const std::pair<const char*, Bytes> cases[] = {
        {"no connect data", Bytes(11)},
        {"provision, short", ProvisionRequest(8, {}).Slice(0, 95)},
        {"provision, one peer missing", ProvisionRequest(8, {kPeer}).PutU32(92, 2)},
        {"provision, too many", ProvisionRequest(8, tooMany)},
        {"negotiation, count that wraps", NegotiationRequest("a", 0, 4, {kPeer}).PutU32(72, 0x80000001)},
        {"negotiation, too many", NegotiationRequest("a", 0, 4, tooMany).PutU32(kSendFlagOffset, 0)},
        {"negotiation, room in the credentials only", NegotiationRequest("a", 0, 4, std::vector(316, kPeer))},
        {"invitation, one peer missing", InvitationRequest(kOther, "a", {}).PutU32(52, 1)},
        {"invitation, too many", InvitationRequest(kOther, "a", tooMany)},
    };
    for (const auto& [what, request] : cases)
        ExpectRefused(kConnect, request, what);

    EXPECT_TRUE(Ask(kConnect, Bytes::Words({3, 0, 0})).Succeeded()) << "an unknown action does nothing";
    EXPECT_THAT(TakeOids(), IsEmpty());
    EXPECT_EQ(State(), kIdle);
}

TEST_F(GroupFormation, WhatTheDriverRefusesChangesNothing)
{
    const Bytes negotiation = NegotiationRequest("DIRECT-a", 0, kPushButton, {kPeer});
    driver.FailWithStatus(kOidActionList);
    for (const Bytes& request : {ProvisionRequest(8, {kPeer}), negotiation, InvitationRequest(kOther, "a", {kPeer})}) {
        const Reply reply = Ask(kConnect, request);
        EXPECT_EQ(std::pair(reply.status, reply.flag), std::pair(kDriverRejected, 0u));
        EXPECT_THAT(TakeOids(), ElementsAre(kOidActionList));
    }
    driver.Heal(kOidActionList);
    driver.FailWithStatus(kOidCredentialsReady);
    EXPECT_EQ(Ask(kConnect, negotiation).status, kDriverRejected);
    EXPECT_EQ(State(), kIdle);
    EXPECT_EQ(Ask(kGetOwnRecord).data.Text(24), "");
}

TEST_F(GroupFormation, AbortWithdrawsTheCredentialsWhateverTheDriverSaysToIt)
{
    driver.FailWithStatus(kOidAbortGroupFormation);
    EXPECT_TRUE(Ask(kAbort).Succeeded());
    EXPECT_THAT(TakeOids(), ElementsAre(kOidAbortGroupFormation, kOidCredentialsReady));
    EXPECT_EQ(driver.Stored(kOidCredentialsReady), Bytes(80));
}

TEST_F(GroupFormation, PeersRequestsArePublishedWithTheMethodToOffer)
{
    const std::tuple<uint16_t, uint16_t, uint32_t> cases[] = {
        {kConfigMethods, 0x188, 1}, {kConfigMethods, 0x004, 1}, {kConfigMethods, 0x180, 3},
        {kConfigMethods, 0x100, 2}, {kConfigMethods, 0x001, 0}, {kPasswordId, 5, 1},
        {kPasswordId, 4, 3},        {kPasswordId, 1, 2},        {kPasswordId, 0x104, 0},
    };
    for (const auto& [type, value, method] : cases) {
        const bool provision = type == kConfigMethods;
        driver.Indicate(provision ? kEventProvisionRequest : kEventNegotiationRequest,
                        PeerRequestEvent(kPeer, WpsElement(type, value)));
        EXPECT_THAT(TakeEvents(provision ? 1373 : 1374), ElementsAre(Bytes(kPeer).PutU32(8, method))) << value;
    }

    const Bytes groupId = Element(kP2pType, Attribute(kGroupId, Bytes(kOther).AddText("DIRECT-b")));
    driver.Indicate(kEventInvitationRequest, PeerRequestEvent(kPeer, groupId));
    EXPECT_THAT(TakeEvents(1375), ElementsAre(Bytes(51).Put(0, kPeer).Put(12, kOther).PutText(18, "DIRECT-b")));
}

TEST_F(GroupFormation, EventsTooShortToReadAreNotPublished)
{
    for (uint16_t code = kEventProvisionResponse; code <= kEventNegotiationComplete; ++code) {
        for (const Bytes& payload : {Bytes(), Bytes(15, 0xFF)}) {
            driver.Indicate(code, payload);
            EXPECT_THAT(TakeEvents(1372 + code - kEventProvisionResponse), IsEmpty()) << code;
        }
        EXPECT_EQ(State(), kIdle) << "an outcome that cannot be read is no negotiation";
    }
}

TEST_F(GroupFormationWithPlugin, CompletedNegotiationIsPublishedAndOnlyANewOwnerTellsThePlugin)
{
    const auto complete = [&](uint32_t status, uint32_t role, uint16_t passwordId) {
        Bytes payload = NegotiationCompleteEvent(kPeer, status, role, WpsElement(kPasswordId, passwordId));
        driver.Indicate(kEventNegotiationComplete, payload.PutU32(20, 0xFFFF0006).PutU32(24, 9).PutU64(32, 77));
        return TakeEvents(1376);
    };
    const auto record = [](uint32_t outcome, uint32_t role, uint32_t option, uint32_t method) {
        return Bytes(kPeer).Put(12, Bytes::Words({role, 6, option})).PutU64(64, 77).AddU32(method).AddU32(outcome);
    };

    Ask(kConnect, NegotiationRequest(kLongestSsid + "ssss", 0, kPushButton, {kPeer}).PutU32(kOptionOffset, 56));
    EXPECT_THAT(complete(5, 2, 4), ElementsAre(record(200, 2, 9, 3).PutText(24, kLongestSsid)));
    EXPECT_EQ(State(), kIdle) << "a failed negotiation is forgotten";
    EXPECT_THAT(complete(0, 3, 4), ElementsAre(record(0, 3, 1, 3)));
    Ask(kConnect, NegotiationRequest("a", 0, kPushButton, {kPeer}));
    EXPECT_THAT(complete(0, 4, 5), ElementsAre(record(0, 0, 0, 1)));
    EXPECT_THAT(wsc.Calls(kWpsMethodSlot), IsEmpty());

    for (const auto& [passwordId, method] : {std::pair(4, 4u), {5, 0}}) {
        complete(0, 2, passwordId);
        EXPECT_THAT(wsc.Calls(kWpsMethodSlot).back().values, ElementsAre(method, 1u));
    }
}

TEST_F(GroupFormationWithPlugin, PinIsKeptForTheEnrolleeOnlyWithAMethodThatUsesOne)
{
    const auto negotiation = [](uint32_t method) {
        return NegotiationRequest("a", 0, method, {kPeer}).PutText(60, "12345670");
    };
    const std::tuple<uint32_t, Bytes, const char*, uint32_t> cases[] = {
        {kConnect, negotiation(1), "12345670", 0},
        {kConnect, negotiation(2), "", 0},
        {kSetWpsStartInfo, Bytes(20).PutText(4, "00000000"), "00000000", 0},
        {kConnect, negotiation(kPushButton), "", kPushButton},
    };
    Ask(kSetMode, Bytes::Words({kClientMode}));
    for (const auto& [code, request, pin, method] : cases) {
        wsc.calls.Clear();
        EXPECT_TRUE(Ask(code, request).Succeeded());
        ASSERT_TRUE(Connect(machine, station, OpenNetwork(service, station)));
        const Bytes context = wsc.WaitForCall(kStartRegistrationSlot).value().data;
        EXPECT_EQ(context.Text(56), pin);
        EXPECT_EQ(context.U32(852), method);
        service.StopPostAssociate(station);
    }
}

// A peer whose negotiation failed may try again, with the PIN that it was given; a negotiation that has ended leaves
// none.
TEST_F(GroupFormationWithPlugin, FailedNegotiationKeepsThePinForTheNextEnrolleeAndAnEndedOneLeavesPushButton)
{
    const auto complete = [&](uint32_t status) {
        driver.Indicate(kEventNegotiationComplete,
                        NegotiationCompleteEvent(kPeer, status, kClientMode, WpsElement(kPasswordId, 1)));
    };
    const std::tuple<const char*, std::function<void()>, std::pair<std::string, uint32_t>> cases[] = {
        {"failed negotiation", [&] { complete(5); }, {"12345670", 0}},
        {"negotiation that could not be read",
         [&] { driver.Indicate(kEventNegotiationComplete, Bytes(15, 0xFF)); },
         {"12345670", 0}},
        {"time-out",
         [&] {
             complete(0);
             driver.Indicate(kEventConnectionTimeout);
         },
         {"", kPushButton}},
        {"abort",
         [&] {
             complete(0);
             Ask(kAbort);
         },
         {"", kPushButton}},
    };
    Ask(kSetMode, Bytes::Words({kClientMode}));
    for (const auto& [what, forget, enrolled] : cases) {
        EXPECT_TRUE(Ask(kConnect, NegotiationRequest("a", 0, 1, {kPeer}).PutText(60, "12345670")).Succeeded());
        forget();
        EXPECT_EQ(State(), kIdle) << what;
        wsc.calls.Clear();
        ASSERT_TRUE(Connect(machine, station, OpenNetwork(service, station)));
        const Bytes context = wsc.WaitForCall(kStartRegistrationSlot).value().data;
        EXPECT_EQ(std::pair(context.Text(56), context.U32(852)), enrolled) << what;
        service.StopPostAssociate(station);
    }
}

TEST_F(GroupFormation, GroupIsFormedWithoutThePluginAndEndsWithATimeout)
{
    Peers& peers = driver.Part<Peers>();
    peers.Discover({{.address = kPeer}});
    Ask(kConnect, NegotiationRequest("DIRECT-a", 15, kPushButton, {kPeer}));
    ASSERT_TRUE(peers.AcceptLastAction());
    EXPECT_EQ(TakeEvents(1376).at(0).U32(12), kGroupOwnerMode);
    EXPECT_EQ(State(), 4u);

    driver.Indicate(kEventConnectionTimeout);
    EXPECT_THAT(TakeEvents(1377), ElementsAre(Bytes()));
    EXPECT_EQ(State(), kIdle);
}

} // namespace
} // namespace sim::p2p
