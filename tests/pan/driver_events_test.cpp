#include "tests/pan/registrar_fixture.h"

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kProbeRequestEvent = 19;

TEST_F(PanEvents, PlainEventsAreRelayedBothWays)
{
    const std::tuple<uint16_t, const char*, uint32_t> cases[] = {
        {98, "CLIENT_LEFT", 1361},
        {99, "TEMPORAL_DISCONNECT_START", 1365},
        {100, "TEMPORAL_DISCONNECT_DONE", 1366},
        {101, "IBSS_REJECTION_BY_PAN", 1363},
        {102, "PAN_REJECTION_BY_IBSS", 1364},
    };
    for (const auto& [event, name, providerEvent] : cases) {
        EXPECT_THAT(Published(event, {1, 2, 3}, providerEvent), ElementsAre(Bytes{1, 2, 3})) << name;
        EXPECT_EQ(Pulses(name), 1u) << name;
    }
    for (const auto& [event, providerEvent] : {std::pair{96, 1362}, {97, 1360}, {103, 1380}, {117, 1381}})
        EXPECT_THAT(Published(event, {}, providerEvent), ElementsAre(Bytes())) << event;

    driver.Indicate(111);
    EXPECT_TRUE(machine.traces.Has("Received unexpected event: 006F"));
}

TEST_F(PanEvents, StopReasonsAndChannelKindsAreRenumbered)
{
    for (const auto& [reason, reported] : {std::pair{0xFF000000u, 1u}, {0xFF00000E, 15}, {0xFF00000F, 0}, {5, 0}})
        EXPECT_THAT(Published(103, Bytes::Words({reason}), 1380), ElementsAre(Bytes::Words({reported})));
    EXPECT_EQ(Pulses("STOP_AP_REASON_WIMAX"), 0u);
    EXPECT_THAT(Published(103, Bytes::Words({0xFF000005, 8}), 1368), ElementsAre(Bytes::Words({0xFF000005, 8})));
    EXPECT_EQ(Pulses("STOP_AP_REASON_WIMAX"), 1u);

    EXPECT_THAT(Published(117, Bytes::Words({2, 0xEEEE0006, 3}).AddU16(11), 1381),
                ElementsAre(Bytes::Words({3, 6, 0, 11})));
}

TEST_F(PanEvents, ProbeRequestIsPublishedWithNoMoreElementsThanWereReceived)
{
    const Bytes probe = ProbeEvent(PeerAddress(1), Element(kWpsType, NamingAttribute(station.mac)), 7);
    const Bytes published = Bytes(probe).AddU32(0);
    driver.Indicate(kEventProbeRequest, probe);
    EXPECT_EQ(machine.provider.Events(1369).size(), 1u);
    EXPECT_THAT(TakeEvents(1362), ElementsAre(published));
    EXPECT_EQ(wsc.WaitForEvent(kProbeRequestEvent).value().data, probe);
    EXPECT_EQ(Pulses("PROBE_REQ_RECEIVED"), 1u);

    EXPECT_THAT(Published(kEventProbeRequest, Bytes(probe).PutU32(12, 0xFFFFFFF0), 1362), ElementsAre(published));
}

TEST_F(PanEvents, OnlyClientsThatDidNotComeForWpsReachTheAuthenticator)
{
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    SetState(3);
    clients.Join(enrollee);
    EXPECT_THAT(TakeEvents(1371), ElementsAre(Bytes(enrollee.address).Add(enrollee.address)));
    EXPECT_EQ(State(), 3u);
    EXPECT_THAT(wsc.Calls(8), IsEmpty());

    const Bytes joined = Bytes(PeerAddress(1)).Add(PeerAddress(1));
    clients.Join({PeerAddress(1)});
    EXPECT_THAT(TakeEvents(1360), ElementsAre(joined));
    EXPECT_EQ(authenticator.WaitForEvent(kClientJoinedEvent).value().data, joined);
    EXPECT_EQ(Pulses("CLIENT_JOINED"), 2u);

    EXPECT_THAT(Published(kEventClientJoined, Bytes(11, 2), 1360), ElementsAre(Bytes(11, 2)));

    Prepare(kGroupOwnerMode, {});
    clients.Join(enrollee);
    EXPECT_EQ(authenticator.WaitForEvent(kClientJoinedEvent, 3).value().data.MacAt(0), enrollee.address);
}

TEST_F(PanEvents, OpenJoinToTheGroupOfANegotiationStartsTheRegistrar)
{
    UsePin();
    Negotiate(kGroupOwnerMode, kUserPin);
    ServeGroup();
    // The enrollee is found also behind a device whose address is all zeros.
    clients.Join({Mac{}});
    wsc.calls.Clear();
    clients.Join(enrollee);

    ASSERT_THAT(wsc.Slots(), ElementsAre(18, 3, 8));
    EXPECT_EQ(wsc.Calls(18)[0].data.Text(956), "low tide");
    EXPECT_EQ(wsc.Calls(3)[0].data, Bytes(56).Put(24, station.mac));
    EXPECT_EQ(wsc.Calls(8)[0].data,
              Bytes(856).PutU32(0, 856).PutU32(4, 1).Put(40, station.mac).PutText(56, "12345670"));
    EXPECT_EQ(State(), 5u);
}

TEST_F(PanEvents, RegistrarThatCannotStartIsCancelled)
{
    Negotiate(kGroupOwnerMode, kPushButton);
    ServeGroup();
    wsc.calls.Clear();
    for (const unsigned slot : {8, 3}) {
        wsc.Fail(slot);
        clients.Join(enrollee);
    }
    EXPECT_THAT(wsc.Slots(), ElementsAre(18, 3, 8, 27, 18, 3, 27));
    EXPECT_EQ(State(), 4u);
}

TEST_F(PanRegistrar, RegistrarByPinStartsOnlyWithAPinGivenForItsNegotiation)
{
    struct Case {
        const char* what;
        std::function<void()> negotiate;
        std::optional<std::pair<std::string, uint32_t>> registered; // The PIN and the method word.
    };
    const Case cases[] = {
        {"push button", [&] { Negotiate(kGroupOwnerMode, kPushButton); }, {{"", kPushButton}}},
        {"PIN given first",
         [&] {
             UsePin();
             Negotiate(kGroupOwnerMode, kUserPin);
         },
         {{"12345670", 0}}},
        {"PIN given once negotiated",
         [&] {
             Negotiate(kGroupOwnerMode, kUserPin);
             UsePin();
         },
         {{"12345670", 0}}},
        {"no PIN given", [&] { Negotiate(kGroupOwnerMode, kUserPin); }, {}},
        {"PIN wiped by an abort",
         [&] {
             UsePin();
             Ask(kAbort);
             Negotiate(kGroupOwnerMode, kUserPin);
         },
         {}},
        {"PIN wiped by a time-out",
         [&] {
             UsePin();
             driver.Indicate(kEventConnectionTimeout);
             Negotiate(kGroupOwnerMode, kUserPin);
         },
         {}},
        {"PIN wiped by the end of an earlier group",
         [&] {
             UsePin();
             Negotiate(kGroupOwnerMode, kUserPin);
             ServeGroup();
             EndGroup();
             Negotiate(kGroupOwnerMode, kUserPin);
         },
         {}},
    };
    for (const auto& [what, negotiate, registered] : cases) {
        SCOPED_TRACE(what);
        negotiate();
        ServeGroup();
        const auto slots = JoinForWps();
        if (registered) {
            ASSERT_THAT(slots, ElementsAre(18, 3, 8));
            const Bytes context = wsc.Calls(kStartRegistrationSlot).at(0).data;
            EXPECT_EQ(std::pair(context.Text(56), context.U32(852)), *registered);
        } else {
            EXPECT_THAT(slots, IsEmpty()) << "no registrar, and no passphrase for the plug-in";
            EXPECT_TRUE(machine.traces.Has("No PIN was given for the negotiation"));
            EXPECT_TRUE(wsc.WaitForEvent(kClientJoinedEvent)) << "the joiner goes on as any client";
            machine.traces.Clear();
        }
        EndGroup();
    }
    machine.Unload();
    freed.ExpectNoSecret();
}

TEST_F(PanRegistrar, NoNegotiationButTheOwnersOwnGroupArmsTheRegistrar)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"failed negotiation", [&] { Negotiate(kGroupOwnerMode, kPushButton, kNegotiationFailed); }},
        {"negotiation that could not be read", [&] { driver.Indicate(kEventNegotiationComplete, Bytes(15, 0xFF)); }},
        {"client that joined with the key and left",
         [&] {
             Negotiate(kClientMode, kPushButton);
             JoinWithTheKey();
             service.StopPostAssociate(station);
         }},
        {"client that joined with the key and lost its link",
         [&] {
             Negotiate(kClientMode, kPushButton);
             JoinWithTheKey();
             ReportLink(machine, station, false);
         }},
        {"client whose group never came up",
         [&] {
             UsePin();
             Negotiate(kClientMode, kUserPin);
         }},
        {"owner's group stopped before its peer joined",
         [&] {
             Negotiate(kGroupOwnerMode, kPushButton);
             ServeGroup();
             service.StopPostAssociate(station);
         }},
        {"owner's group whose link went down",
         [&] {
             Negotiate(kGroupOwnerMode, kPushButton);
             ServeGroup();
             ReportLink(machine, station, false);
         }},
        {"owner's access point stopped by the driver",
         [&] {
             Negotiate(kGroupOwnerMode, kPushButton);
             ServeGroup();
             driver.Indicate(kEventAccessPointStopped, Bytes::Words({0xFF000001}));
         }},
        {"owner's group timed out",
         [&] {
             Negotiate(kGroupOwnerMode, kPushButton);
             ServeGroup();
             driver.Indicate(kEventConnectionTimeout);
         }},
        {"owner's group aborted",
         [&] {
             Negotiate(kGroupOwnerMode, kPushButton);
             ServeGroup();
             Ask(kAbort);
         }},
    };
    for (const auto& [what, story] : cases) {
        story();
        // A later protected access point of this adapter's own.
        ServeGroup();
        EXPECT_THAT(JoinForWps(), IsEmpty()) << what;
        EndGroup();
    }

    Negotiate(kGroupOwnerMode, kPushButton);
    ServeGroup();
    EXPECT_THAT(JoinForWps(), ElementsAre(18, 3, 8)) << "the group that the negotiation formed";
}

// The client's side of a negotiation: its PIN serves the enrollee of the open session, and the negotiation lasts until
// the join with the key that follows has ended.
TEST_F(PanRegistrar, ClientsNegotiationLastsThroughItsEnrolleeUntilItsJoinWithTheKeyEnds)
{
    const auto enrol = [&] {
        SetMode(kClientMode);
        wsc.calls.Clear();
        EXPECT_TRUE(Connect(machine, station, OpenNetwork(service, station)));
        const Bytes context = wsc.WaitForCall(kStartRegistrationSlot).value().data;
        Disconnect(machine, station);
        return std::pair(context.Text(56), context.U32(852));
    };
    Negotiate(kClientMode, kUserPin);
    UsePin();
    EXPECT_EQ(enrol(), std::pair(std::string("12345670"), 0u));
    EXPECT_EQ(State(), 4u) << "the open session's end leaves the negotiation to the join with the key";

    SetState(6);
    JoinWithTheKey();
    EXPECT_EQ(State(), 9u) << "the key that the run brought is in use";
    Disconnect(machine, station);
    EXPECT_EQ(enrol(), std::pair(std::string(), kPushButton)) << "the join has ended, and its negotiation with it";
}

} // namespace
} // namespace sim::pan
