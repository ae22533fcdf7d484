/*
 * Tests how the plug-in host carries events and received frames from the posting thread through a
 * bounded queue to the plug-ins, which are called on the host's own thread. The fixture's tests
 * install plug-ins, start the host, post, and then wait for a later event or shut down before they
 * look at what arrived. Where events have to stay queued, a plug-in's callback holds the host's
 * thread until the test lets it go. The global delete operators are replaced to see whether blocks
 * of one particular size hold only zeros when they are freed.
 */
#include "base/library.h"
#include "security/plugins/adapter_entry.h"
#include "tests/security/plugin_host_fixture.h"
#include "tests/support/own_import.h"

namespace {

// Blocks of this size are taken to be event records, and are looked at when they are freed.
constexpr size_t kWatchedSize = 7777;
// Atomic, because records are freed on the host's thread as well as on the test's.
std::atomic<int> g_Wiped = 0;
std::atomic<int> g_Unwiped = 0;

} // namespace

// This form is not told the block's size, so a block freed through it is not counted either way.
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t size) noexcept
{
    // The content has to be read before the block is freed. Only a block of exactly this size
    // counts, so a test that wants to watch a record must give its data kWatchedSize bytes.
    if (size == kWatchedSize)
        ++(tavrix::IsAllZero(tavrix::SpanOf(block, size)) ? g_Wiped : g_Unwiped);
    std::free(block);
}

namespace tavrix {
namespace {

using sim::Plugin;
using sim::PluginCall;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::SizeIs;

class PluginEvents : public PluginHostTest {
protected:
    // Events are handled in order, so once this one has arrived all before it are done.
    void Settle(Plugin& plugin)
    {
        // The count is taken before the post, so that an event 18 from earlier cannot end the
        // wait. The host's thread must not be held at this time, or the wait runs out.
        const size_t earlier = plugin.Events(18).size();
        host.PostEvent(*adapter, kMessageStartDhcpServer);
        ASSERT_TRUE(plugin.WaitForEvent(18, earlier + 1));
    }

    static constexpr char kDropped[] = "TIMEOUT! Plugin did not receive packet";
    const sim::Bytes frame = sim::Bytes(100, 0x5A);
};

TEST_F(PluginEvents, EachNameBringsItsIdAndDataToEveryPluginInIdOrder)
{
    const std::pair<const char*, uint32_t> events[] = {
        {"MESSAGE_EVENT_LINK_UP", 2},
        {"MESSAGE_EVENT_LINK_DOWN", 3},
        {"MESSAGE_EVENT_LINK_PROFILE_FAIL", 4},
        {"MESSAGE_EVENT_LINK_MIC_FAIL", 5},
        {"MESSAGE_EVENT_LINK_PMKID_CAND", 7},
        {"MESSAGE_EVENT_ONEX_AUTHENTICATED", 8},
        {"MESSAGE_EVENT_NIC_NOTIFICATION", 9},
        {"MESSAGE_EVENT_START_DHCP_SERVER", 18},
        {"MESSAGE_EVENT_PROBE_REQUEST_RCV", 19},
        {"MESSAGE_EVENT_PAN_CLIENT_JOINED", 20},
    };
    // The higher id is installed first and has the earlier file name, so only sorting by id can
    // put the other plug-in in front.
    Plugin& high = Install(128, sim::PluginFile::Signed, "a.dll");
    Plugin& low = Install(4, sim::PluginFile::Signed, "b.dll");
    // The low plug-in checks that the high one has not yet heard of the event. Its failure result
    // must not keep the event from the next plug-in.
    low.On(Plugin::kOnEvent, [&](const PluginCall& call) {
        EXPECT_THAT(high.Events(call.values[0]), IsEmpty());
        return E_FAIL;
    });
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);

    // The start of a valid name is not a name, so it is refused and adds nothing to the calls
    // counted below.
    EXPECT_EQ(host.PostEvent(*other, "MESSAGE_EVENT_LINK"), E_INVALIDARG);
    for (const auto& [name, id] : events)
        EXPECT_EQ(host.PostEvent(*other, name, sim::Bytes::FromText(name)), S_OK);
    // This is the last event posted, and the high plug-in is called last for it, so by now both
    // have everything.
    ASSERT_TRUE(high.WaitForEvent(20));

    for (Plugin* plugin : {&low, &high}) {
        const auto calls = plugin->Calls(Plugin::kOnEvent);
        ASSERT_THAT(calls, SizeIs(std::size(events)));
        for (size_t index = 0; index < calls.size(); ++index) {
            EXPECT_EQ(calls[index].values[0], events[index].second);
            EXPECT_EQ(calls[index].data.Text(0), events[index].first);
            EXPECT_EQ(calls[index].adapter, otherMac);
        }
    }
}

TEST_F(PluginEvents, ContextShowsTheLinksNewStateDuringItsEvent)
{
    Plugin& plugin = Install(16);
    sim::Log<uint32_t> states;
    plugin.On(Plugin::kOnEvent, [&](const PluginCall&) {
        // Reads the context from inside the callback, which shows that the host updates it before
        // it tells the plug-ins. Link down gives 0, the MIC failure leaves it at 0 and link up
        // makes it 1.
        states.Add(plugin.ReadContext(mac).U32(56));
        return S_OK;
    });
    StartWithAdapter();
    for (const char* name : {kMessageLinkDown, kMessageMicFailure, kMessageLinkUp})
        host.PostEvent(*adapter, name);
    host.Shutdown();

    EXPECT_THAT(states.All(), ElementsAre(0, 0, 1));
}

TEST_F(PluginEvents, FrameGoesToTheActivePluginAlone)
{
    Plugin& idle = Install(4);
    Plugin& active = Install(16);
    StartWithAdapter();
    // No plug-in is active yet, so this frame reaches nobody. It would otherwise be a second entry
    // in the count below.
    host.PostReceivedFrame(*adapter, sim::Bytes{1});
    Settle(active);

    ASSERT_TRUE(host.SetActivePlugin(*adapter, KmmdlPluginId::eKmmdlSession));
    host.PostReceivedFrame(*adapter, frame);
    Settle(active);

    ASSERT_THAT(active.Events(6), SizeIs(1));
    EXPECT_EQ(active.Events(6)[0].data, frame);
    EXPECT_THAT(idle.Events(6), IsEmpty());
    // The dump starts a new line at offset 0x60 = 96, which leaves the last 4 of the 100 bytes.
    EXPECT_TRUE(machine.traces.Has("] 00000060: 5A 5A 5A 5A "));
    EXPECT_FALSE(machine.traces.Has(kDropped));
    // The plug-in has already fetched the frame, and a frame can be fetched only once.
    EXPECT_EQ(active.Fetch(mac).result, E_FAIL);
}

TEST_F(PluginEvents, FrameWaitsForAFetchWithRoomAndTheRightContextFromAnyThread)
{
    Plugin& plugin = Install(16);
    // The plug-in does not fetch by itself, so the frame stays on offer for the calls made here
    // from the test's thread.
    plugin.fetchesFrames = false;
    Block(plugin, Plugin::kOnEvent);
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);
    plugin.SetActive(mac);
    host.PostReceivedFrame(*adapter, frame);
    ASSERT_TRUE(plugin.WaitForEvent(6));

    // One byte too few for the frame of 100. The call fails and leaves the count as it was given.
    const auto tooShort = plugin.Fetch(mac, 99);
    EXPECT_EQ(tooShort.result, E_FAIL);
    EXPECT_EQ(tooShort.count, 99u);
    EXPECT_EQ(plugin.Fetch(otherMac).result, E_FAIL);
    // This succeeds only because the two refusals before it did not use up the frame.
    EXPECT_EQ(plugin.Fetch(mac, 100).data, frame);
    // The host's thread is still held in the callback and has to be let go before the fixture is
    // taken down.
    proceed.Set();
}

TEST_F(PluginEvents, FrameThatIsNotFetchedInTimeIsLostAndTheNextStartsAfresh)
{
    Plugin& plugin = Install(16);
    plugin.fetchesFrames = false;
    StartWithAdapter();
    plugin.SetActive(mac);
    const ULONGLONG start = GetTickCount64();
    host.PostReceivedFrame(*adapter, frame);
    Settle(plugin);

    // The event that Settle waits for comes after the frame, so the time measured includes the
    // host's whole wait for a fetch. Only a lower bound is checked, as a busy machine can make it
    // longer.
    EXPECT_GE(GetTickCount64() - start, 130u);
    EXPECT_TRUE(machine.traces.Has(kDropped));
    EXPECT_EQ(plugin.Fetch(mac).result, E_FAIL);

    // The second frame event must bring the second frame's data, so nothing of the lost frame is
    // left over.
    plugin.fetchesFrames = true;
    host.PostReceivedFrame(*adapter, sim::Bytes{2});
    EXPECT_EQ(plugin.WaitForEvent(6, 2).value().data, sim::Bytes{2});
}

TEST_F(PluginEvents, UserInterfaceCompletionGoesToItsOriginatorIfThatIsKnown)
{
    Plugin& bystander = Install(4);
    Plugin& plugin = Install(16);
    StartWithAdapter();
    // Windows gives the same number for the same registered name, which is how the test gets the
    // host's message.
    const UINT message = RegisterWindowMessageA("MESSAGE_EVENT_LINK_USER_INTERFACE");
    // The strong reference is kept to the end of the test, so the pointer posted below stays valid
    // while the event is handled.
    const auto originator = host.KMMDL_GetPlugin(*adapter, KmmdlPluginId::eKmmdlSession).Lock();

    // An address that belongs to no plug-in. The host can only compare it with the ones it knows;
    // following it would crash.
    host.PostKmmdlEventMessage(message, {.originator = reinterpret_cast<CKmmdlPluginIf*>(0x10)});
    host.PostKmmdlEventMessage(message, {.originator = originator.get()});
    Settle(plugin);

    EXPECT_THAT(plugin.Events(1), SizeIs(1));
    EXPECT_THAT(bystander.Events(1), IsEmpty());
}

TEST_F(PluginEvents, ForgedMessagesNeitherMakeAnEventNorEndTheThread)
{
    Plugin& plugin = Install(16);
    DWORD thread = 0;
    plugin.On(Plugin::kInitialize, [&](const PluginCall&) {
        // Plug-ins are initialised on the host's thread, which is where the test learns its id.
        thread = GetCurrentThreadId();
        return S_OK;
    });
    StartWithAdapter();
    // These go straight to the thread, past the queue, with a parameter that matches no queued
    // record.
    for (const char* name : {kMessageLinkUp, kMessagePacketReceived, "MESSAGE_THREAD_TERMINATE"})
        ASSERT_TRUE(PostThreadMessageA(thread, RegisterWindowMessageA(name), 0, 0x10));
    Settle(plugin);

    // The only event is the one from Settle. That it arrived shows that the forged terminate
    // message did not end the thread either.
    EXPECT_THAT(plugin.Calls(Plugin::kOnEvent), SizeIs(1));
}

TEST_F(PluginEvents, RecordsAreWipedAndFreedOnEveryPath)
{
    std::array<uint8_t, kWatchedSize> keys;
    keys.fill(0xA5);
    // Posts one event and one frame, each with data of the watched size. As the count starts again
    // at zero, 2 means that both copies are gone. The array itself is on the stack and never
    // reaches the delete operators.
    const auto post = [&](const PluginAdapter& target) {
        g_Wiped = 0;
        EXPECT_EQ(host.PostEvent(target, kMessageOneXAuthenticated, keys), S_OK);
        EXPECT_EQ(host.PostReceivedFrame(target, keys), S_OK);
    };
    const auto bothGone = [] { return sim::WaitUntil([] { return g_Wiped == 2; }); };

    // The host has not started yet. Posting still returns S_OK, and the records must be wiped all
    // the same.
    post(*adapter);
    EXPECT_TRUE(bothGone()) << "stopped host";
    StartWithAdapter();
    post(*adapter);
    EXPECT_TRUE(bothGone()) << "handled";
    post(*other);
    EXPECT_TRUE(bothGone()) << "unknown adapter";

    // The order matters. With FALSE the post fails and the records are wiped at once. With TRUE
    // the hook claims success but delivers nothing, so two records are still queued when the host
    // shuts down below.
    for (const BOOL accepted : {FALSE, TRUE}) {
        const auto loseMessage = [accepted](DWORD, UINT, WPARAM, LPARAM) { return accepted; };
        const sim::ImportHook hook(ThisModule(), "PostThreadMessageA", sim::AsFunction(loseMessage));
        post(*adapter);
        EXPECT_EQ(g_Wiped, accepted ? 0 : 2) << "failed post";
    }
    host.Shutdown();
    EXPECT_EQ(g_Wiped, 2) << "queued at shut-down";
    EXPECT_EQ(g_Unwiped, 0);
}

TEST_F(PluginEvents, RemovalWipesWhatIsQueuedForTheAdapterWithoutWaitingForTheHostsThread)
{
    Plugin& plugin = Install(16);
    Block(plugin, Plugin::kOnEvent);
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);
    // This event for the other adapter holds the host's thread, so what is posted next for the
    // first adapter cannot be handled before the removal.
    host.PostEvent(*other, kMessageLinkDown);
    ASSERT_TRUE(plugin.WaitForEvent(3));

    std::array<uint8_t, kWatchedSize> keys;
    keys.fill(0xA5);
    g_Wiped = g_Unwiped = 0;
    EXPECT_EQ(host.PostEvent(*adapter, kMessageOneXAuthenticated, keys), S_OK);
    EXPECT_EQ(host.PostReceivedFrame(*adapter, keys), S_OK);
    // Not even the plug-ins that outlive a connection are left to hear of it.
    EXPECT_EQ(host.PostEvent(*adapter, kMessageLinkDown, keys), S_OK);
    EXPECT_EQ(host.KMMDL_RemoveAdapter(*adapter), S_OK);
    // Checked while the host's thread is still held, so the removal itself wiped the three records
    // and did not leave them to that thread.
    EXPECT_EQ(g_Wiped, 3);
    proceed.Set();
    EXPECT_EQ(g_Unwiped, 0);
}

TEST_F(PluginEvents, EndOfASessionWipesItsFrameOnOfferAtOnceAndNoPluginThreadFetchesItAfterwards)
{
    Plugin& plugin = Install(16);
    plugin.fetchesFrames = false;
    Block(plugin, Plugin::kOnEvent);
    StartWithAdapter();
    plugin.SetActive(mac);
    std::array<uint8_t, kWatchedSize> keyFrame;
    keyFrame.fill(0xA5);
    host.PostReceivedFrame(*adapter, keyFrame);
    // From here the frame is on offer and the host's thread is inside the plug-in's callback, as
    // when a plug-in is slow to fetch.
    ASSERT_TRUE(plugin.WaitForEvent(6));

    g_Wiped = g_Unwiped = 0;
    host.EndSession(*adapter);
    // Counted before the callback is let go, so the wiping is done by the time EndSession returns.
    EXPECT_EQ(g_Wiped, 1);
    // The room is sufficient and the adapter is right, so only the end of the session can make
    // this fail.
    EXPECT_EQ(plugin.Fetch(mac, kWatchedSize).result, E_FAIL);
    proceed.Set();
    Settle(plugin);
    EXPECT_EQ(g_Unwiped, 0);
    EXPECT_FALSE(machine.traces.Has(kDropped)) << "the host's thread waits no longer for a frame withdrawn";
}

TEST_F(PluginEvents, NoFrameIsFetchedAfterItsSessionHasEndedHoweverTheEndMeetsTheDispatch)
{
    constexpr uint32_t kRounds = 2000;
    // Shared with the host's thread, which may outlive the test's locals.
    struct Race {
        // The number of session ends that have returned. The test's thread writes it and the
        // callback reads it.
        std::atomic<uint32_t> ended = 0;
        // The number of frame events that have begun, by which the test knows that the plug-in is
        // inside its callback.
        std::atomic<uint32_t> offers = 0;
        std::atomic<bool> waitForTheEnd = false;
        std::atomic<int> fetched = 0;
        std::atomic<int> late = 0;
    };
    const auto race = std::make_shared<Race>();
    Plugin& plugin = Install(16);
    plugin.fetchesFrames = false;
    plugin.On(Plugin::kOnEvent, [race, &plugin, mac = mac](const PluginCall& call) {
        if (call.values[0] != 6)
            return S_OK;
        // Read before the offer is counted. The test may end the session as soon as it sees the
        // new count, and a value read after that would already include the end that is waited for.
        const uint32_t endedBefore = race->ended;
        ++race->offers;
        if (race->waitForTheEnd)
            (void)sim::WaitUntil([&] { return race->ended != endedBefore; });
        // Read before the fetch. If this already covers the frame's own session, that session's
        // end had returned before the fetch began, and the fetch must fail.
        const uint32_t ended = race->ended;
        const auto answer = plugin.Fetch(mac);
        if (answer.result == S_OK) {
            ++race->fetched;
            // Frame n was posted in session n, which ended with the n + 1st end.
            race->late += ended > answer.data.U32(0);
        }
        return S_OK;
    });
    StartWithAdapter();
    plugin.SetActive(mac);

    for (uint32_t round = 0; round < kRounds; ++round) {
        // Every other round the session ends while the plug-in is being told of the frame, the others as it comes.
        const bool duringTheEvent = round % 2 == 0;
        race->waitForTheEnd = duringTheEvent;
        // Read before the post, as the plug-in may hear of the frame before the next line runs.
        const uint32_t offers = race->offers;
        host.PostReceivedFrame(*adapter, sim::Bytes::Words({round}));
        if (duringTheEvent) {
            ASSERT_TRUE(sim::WaitUntil([&] { return race->offers != offers; }));
        }
        host.EndSession(*adapter);
        // Set only after EndSession has returned, because a fetch that overlaps the end may still
        // succeed.
        race->ended = round + 1;
    }
    race->waitForTheEnd = false;
    Settle(plugin);
    EXPECT_EQ(race->late, 0) << race->fetched << " fetched";
}

TEST_F(PluginEvents, PluginsThatOutliveASessionHearHowItEndedAndNoneGetsItsKeysOrEvents)
{
    constexpr uint32_t kHoldingEvent = 19;
    constexpr uint32_t kLinkUpEvent = 2;
    constexpr uint32_t kLinkDownEvent = 3;
    // The last column says whether an event reports how a session ended. Such an event still goes
    // to the plug-ins that outlive the session when it was queued at the end; the others do not.
    constexpr struct {
        const char* message;
        uint32_t event;
        bool tellsTheEnd;
    } kEvents[] = {
        {kMessageLinkDown, kLinkDownEvent, true},
        {kMessageProfileFailure, 4, true},
        {kMessageMicFailure, 5, true},
        {kMessageLinkUp, kLinkUpEvent, false},
        {kMessageOneXAuthenticated, 8, false},
        {kMessagePmkidCandidates, 7, false},
        {kMessageNicNotification, 9, false},
    };
    // The status plug-in holds the host's thread in the event that the round names.
    struct Hold {
        std::atomic<uint32_t> event = 0;
        std::atomic<uint8_t> adapter = 0; // The last byte of its address.
        Event held{ResetMode::Auto};
        Event letGo{ResetMode::Auto};
    };
    const auto hold = std::make_shared<Hold>();
    Plugin& status = Install(sim::kStatusPlugin);
    Plugin& session = Install(sim::kSessionPlugin);
    Plugin& simpleConfig = Install(sim::kSimpleConfigPlugin);
    status.On(Plugin::kOnEvent, [hold](const PluginCall& call) {
        // A local copy, as a failed exchange writes the current value into it. The exchange also
        // disarms the hold, so only the first matching event is held in each round.
        uint32_t event = call.values[0];
        if (call.adapter.back() == hold->adapter && hold->event.compare_exchange_strong(event, 0)) {
            hold->held.Set();
            hold->letGo.Wait(sim::kPatienceMs);
        }
        return S_OK;
    });
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);

    // Counts only this adapter's events after the given position, so earlier rounds and the other
    // adapter's holding events are left out.
    const auto count = [&](const Plugin& plugin, uint32_t event, size_t from) {
        const auto calls = plugin.Events(event);
        return std::count_if(calls.begin() + static_cast<ptrdiff_t>(std::min(from, calls.size())), calls.end(),
                             [&](const PluginCall& call) { return call.adapter == mac; });
    };
    // When queued, the host's thread is held in an event of the other adapter, so the tested event
    // has not been started when the session ends. In delivery, the status plug-in is held in the
    // tested event itself, before the other two plug-ins have heard of it.
    for (const bool inDelivery : {false, true}) {
        for (const auto& [message, event, tellsTheEnd] : kEvents) {
            SCOPED_TRACE(Format("%s, %s", message, inDelivery ? "in delivery" : "queued"));
            // The context is to end as the event leaves it, so it starts the other way.
            const bool linkEvent = event == kLinkUpEvent || event == kLinkDownEvent;
            if (linkEvent) {
                host.PostEvent(*adapter, event == kLinkUpEvent ? kMessageLinkDown : kMessageLinkUp);
                Settle(simpleConfig);
            }
            // Taken after the preparing link event, which may be of the same kind in a later round
            // and would spoil the counts.
            const size_t earlier[] = {status.Events(event).size(), session.Events(event).size(),
                                      simpleConfig.Events(event).size()};
            // The adapter is set before the event, because setting the event arms the hold.
            hold->adapter = (inDelivery ? mac : otherMac).back();
            hold->event = inDelivery ? event : kHoldingEvent;
            if (!inDelivery)
                host.PostEvent(*other, kMessageProbeRequestReceived);
            host.PostEvent(*adapter, message, sim::Bytes(8, 0xA5));
            ASSERT_TRUE(hold->held.Wait(sim::kPatienceMs));
            // Returns while the host's thread is still held, so the end of a session does not wait
            // for a plug-in.
            host.EndSession(*adapter);
            hold->letGo.Set();
            Settle(simpleConfig);

            // The status plug-in has heard every event that was in delivery, since it is the one
            // that was holding it. Of the queued ones it hears only those that tell the end.
            EXPECT_EQ(count(status, event, earlier[0]), inDelivery || tellsTheEnd);
            EXPECT_EQ(count(session, event, earlier[1]), 0);
            EXPECT_EQ(count(simpleConfig, event, earlier[2]), tellsTheEnd);
            // A queued link-up reaches no plug-in any more but still changes the context, so the
            // state shown afterwards is that of the last link event.
            if (linkEvent && !inDelivery) {
                EXPECT_EQ(simpleConfig.ReadContext(mac).U32(56), event == kLinkUpEvent ? 1u : 0u);
            }
        }
    }
}

TEST_F(PluginEvents, EventWithoutDataArrivesButAFrameWithoutBytesDoesNot)
{
    Plugin& plugin = Install(16);
    StartWithAdapter();
    plugin.SetActive(mac);
    // A frame without bytes is refused with a trace. The two events after it are for an adapter
    // that was never added, and each of them leaves one of the other traces.
    host.PostReceivedFrame(*adapter, {});
    host.PostEvent(*other, kMessageLinkUp);
    host.PostEvent(*other, kMessageLinkDown);
    Settle(plugin);

    // This one is the event from Settle. It has no data, and it arrives.
    EXPECT_THAT(plugin.Calls(Plugin::kOnEvent), SizeIs(1));
    for (const char* text : {"pPacket is NULL!", "Unable to get adapter context.", "No Adapter Context"})
        EXPECT_THAT(machine.traces.Find(text), SizeIs(1)) << text;
}

TEST_F(PluginEvents, FloodBehindABusyPluginStaysWithinTheBoundsAndLinkAndKeyEventsStillFollowInOrder)
{
    constexpr uint32_t kFrameEvent = 6;
    constexpr uint32_t kLinkUpEvent = 2;
    constexpr uint32_t kKeysEvent = 8;
    // The first and third flood go past the bound on the number of events by 100, and the second
    // goes past the bound on bytes by ten blocks of 64 KiB.
    constexpr struct {
        const char* message;
        size_t size;
        size_t count;
    } kFloods[] = {
        {kMessageProbeRequestReceived, 16, kMaxQueuedEvents + 100},
        {kMessageProbeRequestReceived, 64 * 1024, kMaxQueuedBytes / (64 * 1024) + 10},
        {kMessagePacketReceived, 16, kMaxQueuedEvents + 100},
    };
    Plugin& plugin = Install(16);
    // Each link down holds the host's thread until it is let go.
    const Event letGo(ResetMode::Auto);
    plugin.On(Plugin::kOnEvent, [&](const PluginCall& call) {
        // The result is E_FAIL only when the wait for the test runs out.
        return call.values[0] != 3 || letGo.Wait(sim::kPatienceMs) ? S_OK : E_FAIL;
    });
    StartWithAdapter();
    plugin.SetActive(mac);

    for (size_t round = 0; round < std::size(kFloods); ++round) {
        const auto& flood = kFloods[round];
        const bool floodOfCopies = flood.message == kMessageProbeRequestReceived;
        SCOPED_TRACE(Format("%s of %u bytes", flood.message, static_cast<unsigned>(flood.size)));
        host.PostEvent(*adapter, kMessageLinkDown);
        ASSERT_TRUE(plugin.WaitForEvent(3, round + 1));
        // The link-down is already recorded while its callback is held, so everything after this
        // position was queued behind it.
        const size_t earlier = plugin.Calls(Plugin::kOnEvent).size();

        const sim::Bytes data(flood.size, 0x5A);
        for (size_t posted = 0; posted < flood.count; ++posted)
            floodOfCopies ? host.PostEvent(*adapter, flood.message, data) : host.PostReceivedFrame(*adapter, data);
        // These three come when the queue is full, so they get in only if something of the flood
        // gives way or is kept out.
        host.PostReceivedFrame(*adapter, frame);
        host.PostEvent(*adapter, kMessageLinkUp);
        host.PostEvent(*adapter, kMessageOneXAuthenticated, sim::Bytes(32, 0xA5));
        letGo.Set();
        ASSERT_TRUE(plugin.WaitForEvent(kKeysEvent, round + 1));

        const auto calls = plugin.Calls(Plugin::kOnEvent);
        const std::vector<PluginCall> queued(calls.begin() + static_cast<ptrdiff_t>(earlier), calls.end());
        size_t bytes = 0;
        size_t frames = 0;
        for (const PluginCall& call : queued) {
            bytes += call.data.size();
            frames += call.values[0] == kFrameEvent;
        }
        EXPECT_LE(queued.size(), kMaxQueuedEvents);
        // Shows that something was really dropped. Without this the bounds could hold simply
        // because the flood was too small.
        EXPECT_LT(queued.size(), flood.count);
        EXPECT_LE(bytes, kMaxQueuedBytes);
        ASSERT_GE(queued.size(), 2u);
        // The link-up and the keys must both survive, and in the order in which they were posted.
        EXPECT_EQ(queued[queued.size() - 2].values[0], kLinkUpEvent);
        EXPECT_EQ(queued.back().values[0], kKeysEvent);
        if (floodOfCopies) {
            EXPECT_EQ(frames, 1u) << "a frame outranks the copies";
        }
    }
}

TEST_F(PluginEvents, FloodOnOneAdapterLeavesAnotherAdaptersFramesAndKeysToArriveInOrder)
{
    constexpr uint32_t kLinkDownEvent = 3;
    // The link-ups are twice the bound and 100 more, so each half of kMaxQueuedEvents + 50
    // overfills the queue by itself. The last row is a single event one byte over the byte bound.
    constexpr struct {
        const char* what;
        const char* message;
        size_t size;
        size_t count;
    } kFloods[] = {
        // As joins to the access point post them, from anyone in range.
        {"link-ups", kMessageLinkUp, 16, 2 * kMaxQueuedEvents + 100},
        {"client arrivals", kMessagePanClientJoined, 16, kMaxQueuedEvents + 100},
        {"frames", kMessagePacketReceived, 16, kMaxQueuedEvents + 100},
        {"a link-up larger than the queue", kMessageLinkUp, kMaxQueuedBytes + 1, 1},
    };
    Plugin& plugin = Install(16);
    const auto letGo = std::make_shared<Event>(ResetMode::Auto);
    plugin.On(Plugin::kOnEvent, [letGo](const PluginCall& call) {
        return call.values[0] != kLinkDownEvent || letGo->Wait(sim::kPatienceMs) ? S_OK : E_FAIL;
    });
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);
    plugin.SetActive(mac);
    plugin.SetActive(otherMac);

    for (size_t round = 0; round < std::size(kFloods); ++round) {
        const auto& flood = kFloods[round];
        SCOPED_TRACE(flood.what);
        host.PostEvent(*adapter, kMessageLinkDown);
        ASSERT_TRUE(plugin.WaitForEvent(kLinkDownEvent, round + 1));
        const size_t earlier = plugin.Calls(Plugin::kOnEvent).size();

        // Marks the other adapter's data with the round, so that a leftover from an earlier round
        // cannot pass for the expected event.
        const auto mark = static_cast<uint8_t>(round);
        const sim::Bytes data(flood.size, 0x5A);
        const auto postFlood = [&](size_t count) {
            for (size_t posted = 0; posted < count; ++posted) {
                flood.message == kMessagePacketReceived ? host.PostReceivedFrame(*adapter, data)
                                                        : host.PostEvent(*adapter, flood.message, data);
            }
        };
        // The other adapter's posts stand before, between and after the halves of the flood, so
        // they have to hold their place in a full queue and also find one.
        host.PostReceivedFrame(*other, sim::Bytes{1, mark});
        // For the single large event 1 / 2 = 0, so it is posted in the second half.
        postFlood(flood.count / 2);
        host.PostReceivedFrame(*other, sim::Bytes{2, mark});
        postFlood(flood.count - flood.count / 2);
        host.PostEvent(*other, kMessageLinkUp);
        host.PostEvent(*other, kMessageOneXAuthenticated, sim::Bytes(32, mark));
        host.PostReceivedFrame(*other, sim::Bytes{3, mark});
        host.PostEvent(*other, kMessageStartDhcpServer);
        letGo->Set();
        // This is the other adapter's last event, so when it arrives all that was queued before it
        // has been handled.
        ASSERT_TRUE(plugin.WaitForEvent(18, round + 1));

        std::vector<std::pair<uint32_t, sim::Bytes>> others;
        size_t flooded = 0;
        const auto calls = plugin.Calls(Plugin::kOnEvent);
        for (auto call = calls.begin() + static_cast<ptrdiff_t>(earlier); call != calls.end(); ++call) {
            flooded += call->adapter == mac;
            if (call->adapter == otherMac)
                others.emplace_back(call->values[0], call->data);
        }
        EXPECT_THAT(others,
                    ElementsAre(Pair(6, sim::Bytes{1, mark}), Pair(6, sim::Bytes{2, mark}), Pair(2, IsEmpty()),
                                Pair(8, sim::Bytes(32, mark)), Pair(6, sim::Bytes{3, mark}), Pair(18, IsEmpty())));
        EXPECT_LE(flooded, kMaxQueuedEvents);
        // For the single large event this means that none arrived: 0 < 1.
        EXPECT_LT(flooded, flood.count);
    }
    EXPECT_TRUE(machine.traces.Has("Event queue full"));
}

TEST_F(PluginEvents, EveryDropIsTracedAlsoWhenNothingFollowsAndNothingGivesWayForAPostThatFails)
{
    constexpr char kFull[] = "Event queue full";
    constexpr uint32_t kHoldingEvent = 18;
    Plugin& plugin = Install(16);
    const auto letGo = std::make_shared<Event>(ResetMode::Auto);
    plugin.On(Plugin::kOnEvent, [letGo](const PluginCall& call) {
        return call.values[0] != kHoldingEvent || letGo->Wait(sim::kPatienceMs) ? S_OK : E_FAIL;
    });
    StartWithAdapter();
    // Posts the holding event and waits until the host's thread is inside it. Because events are
    // handled in order, this also means that all before it are done.
    const auto hold = [&](size_t nth) {
        host.PostEvent(*adapter, kMessageStartDhcpServer);
        ASSERT_TRUE(plugin.WaitForEvent(kHoldingEvent, nth));
    };
    const auto postProbes = [&](size_t count) {
        for (size_t posted = 0; posted < count; ++posted)
            host.PostEvent(*adapter, kMessageProbeRequestReceived, sim::Bytes{7});
    };

    hold(1);
    // Fills the queue exactly, so that the next event could only get in by taking a probe's place.
    postProbes(kMaxQueuedEvents);
    {
        // The thread message for the link-up fails. The link-up is then lost, but no probe may
        // have been removed for it.
        const auto lose = [](DWORD, UINT, WPARAM, LPARAM) { return FALSE; };
        const sim::ImportHook hook(ThisModule(), "PostThreadMessageA", sim::AsFunction(lose));
        host.PostEvent(*adapter, kMessageLinkUp);
    }
    letGo->Set();
    ASSERT_TRUE(plugin.WaitForEvent(19, kMaxQueuedEvents)) << "a failed post";
    hold(2);
    // By now the thread is held again, so the counts are final: every probe arrived, and the
    // link-up did not.
    EXPECT_THAT(plugin.Events(19), SizeIs(kMaxQueuedEvents));
    EXPECT_THAT(plugin.Events(2), IsEmpty());
    ASSERT_THAT(machine.traces.Find(kFull), SizeIs(1));
    // The one dropped event is the link-up itself.
    EXPECT_THAT(machine.traces.Find(kFull)[0].text, testing::HasSubstr(" 1 event(s) dropped"));

    // Within the second, so these drops wait; and then no other post comes.
    postProbes(kMaxQueuedEvents + 5);
    letGo->Set();
    ASSERT_TRUE(sim::WaitUntil([&] { return machine.traces.Find(kFull).size() == 2; }));
    EXPECT_THAT(machine.traces.Find(kFull)[1].text, testing::HasSubstr(" 5 event(s) dropped")) << "a flood's tail";

    {
        // The hook claims that the messages were posted, but none reaches the thread. The three
        // records therefore stay in the queue until Shutdown clears it, and it has to report them.
        const auto keep = [](DWORD, UINT, WPARAM, LPARAM) { return TRUE; };
        const sim::ImportHook hook(ThisModule(), "PostThreadMessageA", sim::AsFunction(keep));
        postProbes(3);
    }
    host.Shutdown();
    ASSERT_THAT(machine.traces.Find(kFull), SizeIs(3));
    EXPECT_THAT(machine.traces.Find(kFull)[2].text, testing::HasSubstr(" 3 event(s) dropped")) << "at shut-down";
}

TEST_F(PluginEvents, DropsAreTracedAtMostOnceASecondWithHowManyThereWere)
{
    constexpr char kFull[] = "Event queue full";
    constexpr size_t kLargeProbe = 64 * 1024;
    // Probe requests that fill the queue by count, and by bytes.
    constexpr struct {
        size_t size;
        size_t fitting;
    } kFloods[] = {
        {16, kMaxQueuedEvents},
        {kLargeProbe, kMaxQueuedBytes / kLargeProbe},
    };
    Plugin& plugin = Install(16);
    // Each link down holds the host's thread until it is let go.
    const auto letGo = std::make_shared<Event>(ResetMode::Auto);
    plugin.On(Plugin::kOnEvent, [letGo](const PluginCall& call) {
        return call.values[0] != 3 || letGo->Wait(sim::kPatienceMs) ? S_OK : E_FAIL;
    });
    StartWithAdapter();

    // The test's own clock. It starts from the real one and moves only where the test moves it, so
    // the one-second limit can be checked to the millisecond.
    ULONGLONG now = GetTickCount64();
    for (size_t round = 0; round < std::size(kFloods); ++round) {
        const auto& [size, fitting] = kFloods[round];
        SCOPED_TRACE(Format("probe requests of %u bytes", static_cast<unsigned>(size)));
        host.PostEvent(*adapter, kMessageLinkDown);
        ASSERT_TRUE(plugin.WaitForEvent(3, round + 1));
        const size_t earlier = machine.traces.Find(kFull).size();
        // Makes sure that the interval since any earlier trace is over, so that the first drop of
        // this round is traced at once.
        now += kDropTraceIntervalMs;
        {
            // The hook is removed at the end of this block, before the host's thread is let go.
            const auto clock = sim::HookOwnImport("GetTickCount64", [&now] { return now; });
            const auto postProbes = [this, size](size_t count) {
                for (size_t posted = 0; posted < count; ++posted)
                    host.PostEvent(*adapter, kMessageProbeRequestReceived, sim::Bytes(size));
            };
            // Ten probes do not fit. The first is traced at once, as 1 event, and the other nine
            // wait for the interval to pass.
            postProbes(fitting + 10);
            EXPECT_THAT(machine.traces.Find(kFull), SizeIs(earlier + 1));
            // One millisecond short of the interval, so this drop is counted but not traced. It
            // makes ten that wait.
            now += kDropTraceIntervalMs - 1;
            postProbes(1);
            EXPECT_THAT(machine.traces.Find(kFull), SizeIs(earlier + 1));
            now += 1;
            postProbes(1);
        }
        letGo->Set();

        const auto traces = machine.traces.Find(kFull);
        ASSERT_THAT(traces, SizeIs(earlier + 2));
        EXPECT_THAT(traces[earlier].text, testing::HasSubstr(" 1 event(s) dropped"));
        // The nine from the flood, the one that came too early and the one that set off the trace:
        // 9 + 1 + 1 = 11.
        EXPECT_THAT(traces[earlier + 1].text, testing::HasSubstr(" 11 event(s) dropped"));
    }
}

TEST_F(PluginEvents, EventsThatGiveWayAreCountedAmongTheTracedDrops)
{
    constexpr char kFull[] = "Event queue full";
    constexpr size_t kGivingWay = 5;
    // One adapter fills the queue, and then its oldest events give way to the events that follow.
    constexpr uint32_t kProbeRequestEvent = 19;
    constexpr uint32_t kLinkUpEvent = 2;
    // In both cases the later events are let in and older ones are removed for them. Nothing is
    // refused then, so a count of refusals alone would miss these drops.
    const struct {
        const char* what;
        const char* filling;
        const char* following;
        bool fromTheOther;
        // The plug-in's event for what filled the queue, of which all but those that gave way reach it.
        uint32_t fillingEvent;
    } kCases[] = {
        {"probe requests, to a higher kind", kMessageProbeRequestReceived, kMessagePacketReceived, false,
         kProbeRequestEvent},
        {"link-ups, to another adapter within its share", kMessageLinkUp, kMessageLinkUp, true, kLinkUpEvent},
    };
    Plugin& plugin = Install(16);
    // Each link down holds the host's thread until it is let go.
    const auto letGo = std::make_shared<Event>(ResetMode::Auto);
    plugin.On(Plugin::kOnEvent, [letGo](const PluginCall& call) {
        return call.values[0] != 3 || letGo->Wait(sim::kPatienceMs) ? S_OK : E_FAIL;
    });
    StartWithAdapter();
    ASSERT_EQ(host.KMMDL_AddAdapter(other), S_OK);
    const auto post = [this](const PluginAdapter& poster, const char* message, size_t count) {
        for (size_t posted = 0; posted < count; ++posted) {
            message == kMessagePacketReceived ? host.PostReceivedFrame(poster, frame)
                                              : host.PostEvent(poster, message, sim::Bytes{7});
        }
    };

    ULONGLONG now = GetTickCount64();
    const auto clock = sim::HookOwnImport("GetTickCount64", [&now] { return now; });
    for (size_t round = 0; round < std::size(kCases); ++round) {
        const auto& row = kCases[round];
        SCOPED_TRACE(row.what);
        host.PostEvent(*adapter, kMessageLinkDown);
        ASSERT_TRUE(plugin.WaitForEvent(3, round + 1));
        const size_t earlier = machine.traces.Find(kFull).size();
        // What the plug-in must have heard when the round is over: all that fitted, less the five
        // that gave way. In the second case the other adapter's link-ups have the same id, so the
        // true number is higher and this is a lower bound.
        const size_t heard = plugin.Events(row.fillingEvent).size() + kMaxQueuedEvents - kGivingWay;
        now += kDropTraceIntervalMs;

        // The one past the bound is refused and traced at once; what gives way after it waits for its second.
        post(*adapter, row.filling, kMaxQueuedEvents + 1);
        ASSERT_THAT(machine.traces.Find(kFull), SizeIs(earlier + 1));
        post(row.fromTheOther ? *other : *adapter, row.following, kGivingWay);
        // Opens the next interval. No further post comes, so the trace has to come from the host's
        // thread when it goes on.
        now += kDropTraceIntervalMs;
        letGo->Set();

        // The clock stands still, so the wait counts its own steps.
        for (DWORD slept = 0; slept < sim::kPatienceMs && machine.traces.Find(kFull).size() < earlier + 2; ++slept)
            Sleep(1);
        const auto traces = machine.traces.Find(kFull);
        // Exactly the five that gave way, as the refused one was already reported by the first
        // trace.
        EXPECT_THAT(traces.size() == earlier + 2 ? traces.back().text : "no trace",
                    testing::HasSubstr(Format(" %u event(s) dropped", static_cast<unsigned>(kGivingWay))));
        // The next round's link-down finds room, and makes nothing give way.
        for (DWORD slept = 0; slept < sim::kPatienceMs && plugin.Events(row.fillingEvent).size() < heard; ++slept)
            Sleep(1);
        ASSERT_GE(plugin.Events(row.fillingEvent).size(), heard);
    }
}

// Two ends of one adapter's session may overlap, as a reset comes without the main lock. Nothing that an end calls can
// hold it half-way, so the later half of the slower end is taken here by hand, after the faster end and the next
// session's posts.
TEST(OverlappingSessionEnds, SlowerEndLeavesTheNextSessionsEventsAndFrameAloneButARemovalLeavesNothing)
{
    // The values start at WM_APP, and post takes them as an index into kKinds, so the two lists
    // must keep the same order.
    enum Message : UINT { kLinkUp = WM_APP, kLinkDown, kKeys };
    constexpr EventKind kKinds[] = {
        {EventPriority::Kept, AtSessionEnd::KeepForContext},
        {EventPriority::Kept, AtSessionEnd::KeepForLasting},
        {EventPriority::Kept, AtSessionEnd::Drop},
    };
    const auto run = std::make_shared<HostRun>();
    run->events.Open();
    const auto entry = std::make_shared<AdapterEntry>(std::make_shared<RecordingAdapter>(1), run);
    const auto post = [&](Message message) {
        // The record takes the session that is current at the time of the post, and that number is
        // what a later sweep compares.
        KmmdlEventRecord record = {entry, entry->Session(), ToSecretBytes(sim::Bytes(4, 0xA5))};
        ASSERT_TRUE(run->events.Post(message, kKinds[message - WM_APP], std::move(record)));
    };
    // What is queued, each as its message, the session it was posted in, and whether it still has its data.
    const auto queued = [&] {
        std::vector<std::tuple<UINT, uint32_t, bool>> events;
        // The limit is the largest value possible, so each call takes the next event until the
        // queue is empty. Looking at the queue this way also empties it for the next part.
        for (std::optional<EventQueue::Entry> event; (event = run->events.TakeUpTo(LPARAM{MAXLONG_PTR}));)
            events.emplace_back(event->message, event->record.session, !event->record.data.empty());
        return events;
    };
    const auto fetch = [&] {
        std::array<uint8_t, 4> buffer = {};
        uint64_t length = 0;
        return run->pendingPacket.Fetch(*entry, buffer, length);
    };

    post(kLinkUp);
    post(kKeys);
    // The slower end begins, with session 1. Its withdrawal and sweep are taken again below, late.
    entry->EndSession();
    // Posted after the first end, so these belong to session 1, which only the faster end may
    // sweep.
    post(kLinkDown);
    post(kKeys);
    entry->EndSession(); // The faster end, whole, with session 2.
    post(kLinkUp);
    post(kKeys);
    ASSERT_TRUE(run->pendingPacket.Offer(*entry, entry->Session(), ToSecretBytes(sim::Bytes(4, 0x5A))));
    // The slower end withdraws and sweeps only now.
    run->pendingPacket.Withdraw(*entry, false);
    run->events.EndSession(entry, 1, false);

    // The fetch also takes the frame away, so the second part starts with none on offer.
    EXPECT_EQ(fetch(), S_OK);
    // The link-up of session 0 is kept without its data, for the context alone. The link-down of
    // session 1 keeps its data for the plug-ins that outlive the session. The keys of both
    // sessions are gone, and session 2 is untouched.
    EXPECT_THAT(queued(), ElementsAre(std::tuple(kLinkUp, 0u, false), std::tuple(kLinkDown, 1u, true),
                                      std::tuple(kLinkUp, 2u, true), std::tuple(kKeys, 2u, true)));

    // A reset that overtakes a removal: what is posted and offered after it, in the reset's session, goes all the same.
    entry->EndLastSession(); // The removal begins, with session 3.
    entry->EndSession();     // The reset.
    post(kLinkDown);
    post(kLinkUp);
    ASSERT_TRUE(run->pendingPacket.Offer(*entry, entry->Session(), ToSecretBytes(sim::Bytes(4, 0x5A))));
    // With true everything of the adapter goes, whatever its session. The posts above were made in
    // session 4, so a comparison with the removal's session 3 would have left them.
    run->pendingPacket.Withdraw(*entry, true);
    run->events.EndSession(entry, 3, true);

    EXPECT_EQ(fetch(), E_FAIL);
    EXPECT_THAT(queued(), IsEmpty());
    run->events.Close();
    // The queue's messages came to this thread.
    MSG message;
    // Post also sends a thread message for each event. They are removed here so that a later test
    // on this thread does not find them.
    while (PeekMessageA(&message, nullptr, kLinkUp, kKeys, PM_REMOVE)) {
    }
}

TEST(StoreBuffer, KeepsItsContentWhenAskedAndLeavesNoneBehind)
{
    g_Wiped = g_Unwiped = 0;
    {
        CBuffer buffer(kWatchedSize);
        buffer[1] = 0xA5;
        // The buffer is given its own content as the new content, so it must not wipe or free the
        // source before it has copied it.
        buffer.Reset(buffer.Get());
        buffer.Reallocate(3);
        // Shrinking to three bytes keeps the leading ones, with the A5 still in second place.
        EXPECT_EQ(ToHex(buffer.Get()), "00A500");
        EXPECT_THROW(buffer[3], std::runtime_error);
        buffer.Reallocate(0);
        // An emptied buffer owns nothing, so there is nothing to hand over, and even index 0 is
        // out of range.
        EXPECT_FALSE(buffer.Release());
        EXPECT_THROW(buffer[0], std::runtime_error);

        buffer.Resize(kWatchedSize);
        // New room is zeroed. The byte set after this check gives the destructor something to
        // wipe.
        EXPECT_TRUE(IsAllZero(buffer.Get()));
        buffer[kWatchedSize - 1] = 0xA5;
    }
    // The inner block has ended, so the destructor has run. One block of the watched size was
    // freed before the buffer was emptied and one after, and both held only zeros.
    EXPECT_EQ(g_Wiped, 2);
    EXPECT_EQ(g_Unwiped, 0);
}

} // namespace
} // namespace tavrix
