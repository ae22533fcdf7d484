#include "tests/pan/pan_fixture.h"
#include "tests/support/freed_memory.h"

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kProbeRequestEvent = 19;
constexpr uint32_t kClientJoinedEvent = 20;

class PanEvents : public PanTest {
protected:
    size_t Pulses(const std::string& name) { return machine.pulses.Count("Global\\TAVRIX_STATUS_PAN_" + name); }

    std::vector<Bytes> Published(uint16_t event, const Bytes& payload, uint32_t providerEvent)
    {
        driver.Indicate(event, payload);
        return TakeEvents(providerEvent);
    }

    Clients& clients = driver.Part<Clients>();
    const Device enrollee = {PeerAddress(2), kOpen, kNoCipher};
};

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

TEST_F(PanEvents, OpenJoinAfterANegotiationStartsTheRegistrar)
{
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    UsePin();
    SetState(4);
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
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    SetState(4);
    wsc.calls.Clear();
    for (const unsigned slot : {8, 3}) {
        wsc.Fail(slot);
        clients.Join(enrollee);
    }
    EXPECT_THAT(wsc.Slots(), ElementsAre(18, 3, 8, 27, 18, 3, 27));
    EXPECT_EQ(State(), 4u);
}

class PanGroupEnd : public PanEvents {
protected:
    // A group formed by negotiation, whose peer never joins.
    void FormGroup(uint16_t passwordId)
    {
        driver.Indicate(kEventNegotiationComplete, NegotiationCompleteEvent(PeerAddress(1), 0, kGroupOwnerMode,
                                                                            WpsElement(kPasswordId, passwordId)));
        Prepare(kGroupOwnerMode, kWpa2Psk8);
        ReportLink(machine, station, true);
        service.PerformPostAssociate(station);
    }

    // The PIN that a registrar run is given.
    std::string RegisteredPin() const { return wsc.Calls(kStartRegistrationSlot).at(0).data.Text(56); }

    static constexpr uint16_t kUserPin = 1;
    static constexpr unsigned kStartRegistrationSlot = 8;
    FreedMemoryWatch freed{machine, {"12345670"}};
};

TEST_F(PanGroupEnd, GroupThatEndedBeforeItsPeerJoinedLetsNoLaterDeviceRegister)
{
    const std::tuple<const char*, bool, std::function<void()>> cases[] = {
        {"push button", false, [&] { Disconnect(machine, station); }},
        {"PIN", true, [&] { Disconnect(machine, station); }},
        {"link down", false, [&] { ReportLink(machine, station, false); }},
    };
    for (const auto& [what, withPin, end] : cases) {
        if (withPin)
            UsePin();
        FormGroup(withPin ? kUserPin : kPushButton);
        end();
        EXPECT_EQ(State(), 9u) << what;

        Prepare(kGroupOwnerMode, kWpa2Psk8);
        service.PerformPostAssociate(station);
        wsc.calls.Clear();
        clients.Join(enrollee);
        EXPECT_THAT(wsc.Slots(), IsEmpty()) << what;
        clients.Leave(enrollee.address);
        service.StopPostAssociate(station);
    }

    FormGroup(kUserPin);
    wsc.calls.Clear();
    clients.Join(enrollee);
    EXPECT_THAT(wsc.Slots(), ElementsAre(18, 3, 8)) << "the group's own peer is still registered";
    EXPECT_EQ(RegisteredPin(), "") << "the PIN of the group that ended";
    machine.Unload();
    freed.ExpectNoSecret();
}

TEST_F(PanGroupEnd, AbortAndTimeOutLeaveNoPinForTheNextNegotiation)
{
    constexpr uint32_t kAbort = 1164;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"abort", [&] { Ask(kAbort); }},
        {"time-out", [&] { driver.Indicate(kEventConnectionTimeout); }},
    };
    for (const auto& [what, forget] : cases) {
        UsePin();
        forget();
        FormGroup(kUserPin);
        wsc.calls.Clear();
        clients.Join(enrollee);
        ASSERT_THAT(wsc.Slots(), ElementsAre(18, 3, 8)) << what;
        EXPECT_EQ(RegisteredPin(), "") << what;
        clients.Leave(enrollee.address);
        service.StopPostAssociate(station);
    }
}

} // namespace
} // namespace sim::pan
