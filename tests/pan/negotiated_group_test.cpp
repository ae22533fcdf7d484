#include "tests/pan/registrar_fixture.h"

#include <future>

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr uint32_t kCredentialsReady = 3;
constexpr uint32_t kNegotiated = 4;
constexpr uint32_t kRegistrarRunning = 5;
constexpr uint32_t kIdle = 9;
// What a phone answers first, before its user has accepted.
constexpr uint32_t kInformationUnavailable = 1;
constexpr uint32_t kGetCurrentEnrollee = 1137;
// Simple-config plug-in slots that the adapter calls under the main lock.
constexpr unsigned kOwnerAssociatedSlot = 9;
constexpr unsigned kCurrentEnrolleeSlot = 26;
// How long a reset that waits for nothing may take on a busy machine.
constexpr auto kResetPatience = std::chrono::seconds(2);

const Mac kOurPeer = PeerAddress(1);
const Mac kStranger = PeerAddress(3);
const SecurityFields kOtherNetwork = {.auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .passPhrase = "high tide"};

class NegotiatedGroup : public PanRegistrar {
protected:
    // Request 1163 with a PIN, for these peers; none lets the driver answer any peer's request.
    void RequestNegotiation(const std::vector<Mac>& peers = {kOurPeer})
    {
        ASSERT_TRUE(
            Ask(kConnect, NegotiationRequest("DIRECT-a", 0, kUserPin, peers).PutText(60, "12345670")).Succeeded());
    }

    void Outcome(const Mac& peer, uint32_t status, uint32_t role = kGroupOwnerMode, uint16_t passwordId = kUserPin)
    {
        driver.Indicate(kEventNegotiationComplete,
                        NegotiationCompleteEvent(peer, status, role, WpsElement(kPasswordId, passwordId)));
    }

    // Runs the step until it calls the simple-config plug-in's slot, which it does under the main lock, and resets the
    // adapter while the slot holds the step there. True when the reset returned without waiting for the step.
    bool ResetWhileHeldIn(unsigned slot, const std::function<void()>& step)
    {
        std::atomic<bool> held = false;
        std::atomic<bool> released = false;
        wsc.On(slot, [&](const PluginCall&) {
            held = true;
            return WaitUntil([&] { return released.load(); }) ? S_OK : E_FAIL;
        });
        auto stepping = std::async(std::launch::async, step);
        const bool reached = WaitUntil([&] { return held.load(); });
        auto reset = std::async(std::launch::async, [&] { service.AdapterReset(station); });
        const bool returnedAtOnce = reset.wait_for(kResetPatience) == std::future_status::ready;
        released = true;
        reset.get();
        stepping.get();
        wsc.On(slot, nullptr);
        return reached && returnedAtOnce;
    }

    // A protected access point with another profile than the group's.
    void ServeOtherNetwork()
    {
        Prepare(kGroupOwnerMode, kOtherNetwork);
        ReportLink(machine, station, true);
        service.PerformPostAssociate(station);
    }

    // The PIN that a registrar was started with for a device that joined for WPS; nothing when none started.
    std::optional<std::string> RegisteredPin()
    {
        const auto slots = JoinForWps();
        if (slots.empty())
            return std::nullopt;
        EXPECT_THAT(slots, ElementsAre(18, 3, 8));
        return wsc.Calls(kStartRegistrationSlot).at(0).data.Text(56);
    }

    // The PIN that an enrollee ran with in an open session.
    std::string EnrolledPin()
    {
        SetMode(kClientMode);
        wsc.calls.Clear();
        EXPECT_TRUE(Connect(machine, station, OpenNetwork(service, station)));
        const auto call = wsc.WaitForCall(kStartRegistrationSlot);
        Disconnect(machine, station);
        return call ? call->data.Text(56) : "(no enrollee)";
    }

    // Nothing of one row reaches the next.
    void StartAfresh()
    {
        clients.Leave(enrollee.address);
        Disconnect(machine, station);
        Ask(kAbort);
    }
};

// A failed outcome forgets only its own negotiation, and keeps the PIN for a peer that comes back, until the end of the
// group that the negotiation armed. A repeat of the outcome held changes nothing while its negotiation lasts; another
// outcome of the same peer is a new negotiation.
TEST_F(NegotiatedGroup, OnlyOurPeersFailedOutcomeEndsTheNegotiationAndItsPinWaitsForThePeerToComeBack)
{
    struct Case {
        const char* what;
        std::function<void()> story; // After request 1163, up to a device's join for WPS.
        std::optional<std::string> registered;
    };
    const Case cases[] = {
        {"phone that puts it off and then sends its own request",
         [&] {
             Outcome(kOurPeer, kInformationUnavailable);
             EXPECT_EQ(State(), kIdle);
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         "12345670"},
        {"outcome that cannot be read, then the peer's",
         [&] {
             driver.Indicate(kEventNegotiationComplete, Bytes(15, 0xFF));
             EXPECT_EQ(State(), kIdle);
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         "12345670"},
        {"stranger's failure while our request is under way",
         [&] {
             Outcome(kStranger, kInformationUnavailable);
             EXPECT_EQ(State(), kCredentialsReady);
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         "12345670"},
        {"stranger's failure before our group is up",
         [&] {
             Outcome(kOurPeer, 0);
             Outcome(kStranger, kInformationUnavailable);
             ServeGroup();
         },
         "12345670"},
        {"stranger's failure in our group",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             Outcome(kStranger, kInformationUnavailable);
             EXPECT_EQ(State(), kNegotiated);
         },
         "12345670"},
        {"failure with no peer known, from the peer that then succeeds",
         [&] {
             RequestNegotiation({});
             Outcome(kStranger, kInformationUnavailable);
             EXPECT_EQ(State(), kIdle);
             Outcome(kStranger, 0);
             ServeGroup();
         },
         "12345670"},
        {"repeat once the group is up",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             Outcome(kOurPeer, 0);
         },
         "12345670"},
        {"repeat once the group is up, with other words that only the driver reads",
         [&] {
             constexpr size_t kDriverWord = 20;
             constexpr size_t kDriverBytes = 32;
             Outcome(kOurPeer, 0);
             ServeGroup();
             driver.Indicate(kEventNegotiationComplete,
                             NegotiationCompleteEvent(kOurPeer, 0, kGroupOwnerMode, WpsElement(kPasswordId, kUserPin))
                                 .PutU16(kDriverWord, 0x0102)
                                 .PutU16(kDriverBytes, 0x0102));
         },
         "12345670"},
        {"repeat before the group is up",
         [&] {
             Outcome(kOurPeer, 0);
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         "12345670"},
        {"same peer's new negotiation after request 1161 with mode 1 put the state back",
         [&] {
             Outcome(kOurPeer, 0);
             SetMode(kDeviceMode);
             EXPECT_EQ(State(), kIdle);
             Outcome(kOurPeer, 0);
             EXPECT_EQ(State(), kNegotiated);
             ServeGroup();
         },
         "12345670"},
        {"same peer's new negotiation with another method",
         [&] {
             Outcome(kOurPeer, 0);
             Outcome(kOurPeer, 0, kGroupOwnerMode, kPushButton);
             ServeGroup();
         },
         ""},
        {"our peer's failure in our group",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             Outcome(kOurPeer, kInformationUnavailable);
             EXPECT_EQ(State(), kIdle);
         },
         std::nullopt},
        {"our peer's failure in our group, then the group's end and the peer's success",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             Outcome(kOurPeer, kInformationUnavailable);
             service.StopPostAssociate(station);
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         std::nullopt},
        {"outcome that cannot be read in our group, then the group's end and the peer's success",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             driver.Indicate(kEventNegotiationComplete, Bytes(15, 0xFF));
             ReportLink(machine, station, false);
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         std::nullopt},
        {"our group's end, then the peer's success",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             service.StopPostAssociate(station);
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         std::nullopt},
        {"our peer's outcome in the other role",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             Outcome(kOurPeer, 0, kClientMode);
         },
         std::nullopt},
        {"another peer's success in our group",
         [&] {
             Outcome(kOurPeer, 0);
             ServeGroup();
             Outcome(kStranger, 0);
         },
         std::nullopt},
    };
    for (const auto& [what, story, registered] : cases) {
        SCOPED_TRACE(what);
        RequestNegotiation();
        story();
        EXPECT_EQ(RegisteredPin(), registered);
        StartAfresh();
    }

    RequestNegotiation();
    Outcome(kOurPeer, 0);
    ServeGroup();
    ASSERT_TRUE(RegisteredPin());
    Outcome(kOurPeer, 0);
    EXPECT_EQ(State(), kRegistrarRunning) << "a repeat while the registrar runs";
    StartAfresh();
    machine.Unload();
    freed.ExpectNoSecret();
}

TEST_F(NegotiatedGroup, ClientOfAPhoneThatPutsTheNegotiationOffEnrolsWithThePin)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"answered at once", [&] { Outcome(kOurPeer, 0, kClientMode); }},
        {"put off first",
         [&] {
             Outcome(kOurPeer, kInformationUnavailable, kClientMode);
             Outcome(kOurPeer, 0, kClientMode);
         }},
        {"stranger's failure between",
         [&] {
             Outcome(kOurPeer, 0, kClientMode);
             Outcome(kStranger, kInformationUnavailable, kClientMode);
         }},
    };
    for (const auto& [what, story] : cases) {
        RequestNegotiation();
        story();
        EXPECT_EQ(State(), kNegotiated) << what;
        EXPECT_EQ(EnrolledPin(), "12345670") << what;
        StartAfresh();
    }
}

// A new request 1163 is a new negotiation, and the group of the one before it is no longer armed: that group's end,
// however it comes, leaves the new request's PIN and peers alone.
TEST_F(NegotiatedGroup, NewRequestOutlivesTheEndOfTheGroupBeforeIt)
{
    const auto ownersGroup = [&] {
        Outcome(kOurPeer, 0);
        ServeGroup();
    };
    const auto clientsJoin = [&] {
        Outcome(kOurPeer, 0, kClientMode);
        JoinWithTheKey();
    };
    const auto stop = [&] { service.StopPostAssociate(station); };
    struct Case {
        const char* what;
        std::function<void()> earlierGroup;
        std::function<void()> end; // After the new request.
    };
    const Case cases[] = {
        {"owner's group stopped", ownersGroup, stop},
        {"owner's group losing its link", ownersGroup, [&] { ReportLink(machine, station, false); }},
        {"owner's group reset", ownersGroup, [&] { service.AdapterReset(station); }},
        {"owner's group stopped by the driver", ownersGroup, [&] { driver.Indicate(kEventAccessPointStopped, {}); }},
        {"owner's group followed by the next pre-association", ownersGroup,
         [&] { Prepare(kGroupOwnerMode, kWpa2Psk8); }},
        {"client's join with the key stopped", clientsJoin, stop},
        {"new peer that puts it off first, then the owner's group stopped", ownersGroup,
         [&] {
             Outcome(kStranger, kInformationUnavailable);
             stop();
         }},
    };
    for (const auto& [what, earlierGroup, end] : cases) {
        SCOPED_TRACE(what);
        RequestNegotiation();
        earlierGroup();
        RequestNegotiation({kStranger});
        end();
        Outcome(kStranger, 0);
        ServeGroup();
        EXPECT_EQ(RegisteredPin(), std::optional<std::string>("12345670"));
        StartAfresh();
    }
}

// The negotiation lasts until its group's post-association; the group that it armed ends with that association.
TEST_F(NegotiatedGroup, GroupThatANegotiationArmedEndsWithItsAccessPoint)
{
    struct Case {
        const char* what;
        std::function<void()> story; // After a negotiation won as the owner, up to a device's join for WPS.
        bool armed;
    };
    const Case cases[] = {
        {"first access point after the negotiation", [&] { ServeGroup(); }, true},
        {"reset before its access point's post-association",
         [&] {
             Prepare(kGroupOwnerMode, kWpa2Psk8);
             service.AdapterReset(station);
             ServeGroup();
         },
         true},
        {"reset",
         [&] {
             ServeGroup();
             service.AdapterReset(station);
         },
         false},
        {"reset, then another access point",
         [&] {
             ServeGroup();
             service.AdapterReset(station);
             ServeOtherNetwork();
         },
         false},
        {"reset before the stop, then another access point",
         [&] {
             ServeGroup();
             service.AdapterReset(station);
             service.StopPostAssociate(station);
             ServeOtherNetwork();
         },
         false},
        {"reset after the stop, then another access point",
         [&] {
             ServeGroup();
             service.StopPostAssociate(station);
             service.AdapterReset(station);
             ServeOtherNetwork();
         },
         false},
        {"another access point without a stop",
         [&] {
             ServeGroup();
             ServeOtherNetwork();
         },
         false},
        {"a second post-association",
         [&] {
             ServeGroup();
             service.PerformPostAssociate(station);
         },
         false},
        {"reset while its access point's post-association runs",
         [&] { EXPECT_TRUE(ResetWhileHeldIn(kOwnerAssociatedSlot, [&] { ServeGroup(); })) << "the reset waited"; },
         false},
        {"reset while a request runs in it",
         [&] {
             ServeGroup();
             EXPECT_TRUE(ResetWhileHeldIn(kCurrentEnrolleeSlot, [&] { Ask(kGetCurrentEnrollee); }))
                 << "the reset waited";
         },
         false},
        {"reset while a request runs in it, with no thread to spare",
         [&] {
             ServeGroup();
             machine.threads.AllowOnly(0);
             EXPECT_TRUE(ResetWhileHeldIn(kCurrentEnrolleeSlot, [&] { Ask(kGetCurrentEnrollee); }))
                 << "the reset waited";
             machine.threads.AllowAll();
             EXPECT_THAT(machine.traces.Find("no thread waits for the main lock"), SizeIs(1));
         },
         false},
        {"reset while a request runs in it, then the next negotiation's access point",
         [&] {
             ServeGroup();
             EXPECT_TRUE(ResetWhileHeldIn(kCurrentEnrolleeSlot, [&] { Ask(kGetCurrentEnrollee); }))
                 << "the reset waited";
             RequestNegotiation();
             Outcome(kOurPeer, 0);
             ServeGroup();
         },
         true},
    };
    for (const auto& [what, story, armed] : cases) {
        SCOPED_TRACE(what);
        RequestNegotiation();
        Outcome(kOurPeer, 0);
        story();
        EXPECT_EQ(RegisteredPin().has_value(), armed);
        if (!armed) {
            clients.Leave(enrollee.address);
            Outcome(kOurPeer, 0);
            ServeGroup();
            EXPECT_EQ(RegisteredPin(), std::nullopt) << "the group's end wipes the PIN";
        }
        for (const auto& call : wsc.Calls(18))
            EXPECT_EQ(call.data.Text(956), "low tide") << "only the group's own passphrase";
        StartAfresh();
    }
}

// A client's negotiation lasts through its open session until its join with the key, and ends with that join.
TEST_F(NegotiatedGroup, ClientsNegotiationEndsWithItsJoinWithTheKey)
{
    const std::tuple<const char*, std::function<void()>, uint32_t> cases[] = {
        {"join with the key", [&] { JoinWithTheKey(); }, kNegotiated},
        {"open session that a reset ended, then the join with the key",
         [&] {
             SetMode(kClientMode);
             EXPECT_TRUE(Connect(machine, station, OpenNetwork(service, station)));
             service.AdapterReset(station);
             JoinWithTheKey();
         },
         kNegotiated},
        {"open session that a reset ended while it ran, then the join with the key",
         [&] {
             SetMode(kClientMode);
             EXPECT_TRUE(ResetWhileHeldIn(kStartRegistrationSlot, [&] {
                 EXPECT_TRUE(Connect(machine, station, OpenNetwork(service, station)));
             })) << "the reset waited";
             JoinWithTheKey();
         },
         kNegotiated},
        {"our peer's failure in the join with the key, then its stop and the peer's success",
         [&] {
             JoinWithTheKey();
             Outcome(kOurPeer, kInformationUnavailable, kClientMode);
             service.StopPostAssociate(station);
             Outcome(kOurPeer, 0, kClientMode);
         },
         kNegotiated},
        {"join with the key, then a reset",
         [&] {
             JoinWithTheKey();
             service.AdapterReset(station);
         },
         kIdle},
        {"join with the key, reset before its stop",
         [&] {
             JoinWithTheKey();
             service.AdapterReset(station);
             service.StopPostAssociate(station);
         },
         kIdle},
        {"join with the key, then another join without a stop",
         [&] {
             JoinWithTheKey();
             JoinWithTheKey();
         },
         kIdle},
        {"join with the key, then a second post-association",
         [&] {
             JoinWithTheKey();
             service.PerformPostAssociate(station);
         },
         kIdle},
    };
    for (const auto& [what, story, state] : cases) {
        SCOPED_TRACE(what);
        UsePin();
        Negotiate(kClientMode, kUserPin);
        story();
        EXPECT_EQ(State(), state);
        EXPECT_EQ(EnrolledPin(), "") << "the next session is no part of the negotiation's group";
        StartAfresh();
    }
}

} // namespace
} // namespace sim::pan
