#include "tests/adapters/connection_fixture.h"
#include "tests/support/freed_memory.h"

#include <chrono>
#include <future>
#include <span>

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr DWORD kOneXReason = 0x50005;
constexpr Ending kOpen = {0, 0};
constexpr Ending kPluginFailed = {1, kReasonUnknown};
constexpr Ending kSupplicantFailed = {1, kOneXReason};
constexpr Ending kCancelled = {1223, 0};

constexpr uint16_t kAssociationStartEvent = 39;
constexpr uint16_t kRoamStartEvent = 49;

// A story for Play, how its last post-association ends, and how often the supplicant was started and stopped.
struct Story {
    const char* story;
    std::vector<Ending> endings;
    size_t starts;
    size_t stops = 0;
};

class PostAssociation : public ConnectionTest {
protected:
    // One letter for each thing that happens, and the last post-association among them.
    Outcome Play(std::string_view story)
    {
        Outcome step;
        for (const char happening : story) {
            switch (happening) {
            case 'N': // A new connection begins.
                EXPECT_TRUE(Associate(machine, adapter, enterprise));
                break;
            case 'n': // A new connection is asked for with a section that cannot be read, and refused.
                EXPECT_EQ(
                    service.PerformPreAssociate(adapter, {.profile = {L"<IHVConnData>0100</IHVConnData>"}}).result,
                    13u);
                break;
            case 'A': // Post-association, with the port authorized or not.
            case 'P':
                step = service.PerformPostAssociate(adapter, {.authorized = happening == 'A'});
                EXPECT_EQ(step.result, 0u);
                break;
            case 'S': // The supplicant succeeds or fails.
                EXPECT_EQ(service.OnexIndicateResult(adapter), 0u);
                break;
            case 'F':
                EXPECT_EQ(service.OnexIndicateResult(adapter, {DOT11_MSONEX_FAILURE, kOneXReason}), 0u);
                break;
            case 's': // The plug-in succeeds, fails or is incomplete.
                session.IndicateResult(adapter.mac, kExchangeSucceeded);
                break;
            case 'f':
                session.IndicateResult(adapter.mac, kExchangeFailed);
                break;
            case 'i':
                session.IndicateResult(adapter.mac, kExchangeIncomplete);
                break;
            case 'q': // The authenticator asks for the identity.
                service.ReceivePacket(adapter, IdentityRequestFrame());
                break;
            case '.':
                EXPECT_EQ(service.StopPostAssociate(adapter), 0u);
                break;
            case '!':
                EXPECT_EQ(service.AdapterReset(adapter), 0u);
                break;
            case 'R': // The driver begins a roam, or an association.
                adapter.driver.Indicate(kRoamStartEvent);
                break;
            case 'a':
                adapter.driver.Indicate(kAssociationStartEvent, Bytes(52));
                break;
            }
        }
        return step;
    }

    // Each story on a new connection that follows a reset.
    void ExpectEach(std::span<const Story> stories)
    {
        for (const auto& row : stories) {
            SCOPED_TRACE(row.story);
            Play("!N");
            service.calls.Clear();
            EXPECT_EQ(Endings(Play(row.story)), row.endings);
            EXPECT_EQ(service.Calls(Api::StartOneX).size(), row.starts);
            EXPECT_EQ(service.Calls(Api::StopOneX).size(), row.stops);
            EXPECT_THAT(machine.violations.Take(), IsEmpty());
        }
    }
};

TEST_F(PostAssociation, OpenNetworkIsCompletedAtOnceAndAnnounced)
{
    const Mac peer = {2, 1, 2, 3, 4, 5};
    ASSERT_TRUE(Connect(machine, adapter, OpenNetwork(service, adapter), {.peer = peer, .authorized = true}));
    EXPECT_EQ(service.Calls(Api::PostAssociateCompletion).at(0).peer, peer);
    EXPECT_EQ(machine.pulses.Count("Global\\OLVAST_ASSOC_COMP_EVENT"), 1u);
    EXPECT_EQ(machine.provider.Events(270).at(0).mac, adapter.mac);
    EXPECT_THAT(service.Calls(Api::StartOneX), IsEmpty());
    EXPECT_THAT(service.Calls(Api::SetDefaultKey), IsEmpty());
}

TEST_F(PostAssociation, AssociationIsAnnouncedOnlyWhileTheEventMaskHasItsBit)
{
    constexpr uint32_t kSetEventMask = 843;
    constexpr uint32_t kAssociationBit = 0x1;
    const struct {
        uint32_t bits, set;
        size_t pulses;
    } kSteps[] = {{~kAssociationBit, 0, 1}, {kAssociationBit, 0, 1}, {kAssociationBit, 1, 2}};
    for (const auto& step : kSteps) {
        machine.Request(adapter, kSetEventMask, Bytes::Words({step.bits, step.set}));
        EXPECT_THAT(Endings(Play("NA")), ElementsAre(kOpen));
        EXPECT_EQ(machine.pulses.Count("Global\\OLVAST_ASSOC_COMP_EVENT"), step.pulses);
    }
    EXPECT_EQ(machine.provider.Events(270).size(), 3u);
}

TEST_F(PostAssociation, EveryOrderOfResultsStopsAndResetsEndsAsItShould)
{
    const Story cases[] = {
        {"A", {kOpen}, 0},
        {"PS", {}, 1},
        {"PSs", {kOpen}, 1},
        {"PSf", {kPluginFailed}, 1},
        {"PF", {kSupplicantFailed}, 1},
        {"sP", {kOpen}, 0},
        {"fP", {kPluginFailed}, 0},
        {"fsP", {kOpen}, 0},
        {"iP", {}, 1},
        {"iPs", {kOpen}, 1},
        {"iPf", {kPluginFailed}, 1},
        {"iSPs", {kOpen}, 1},
        {"iSsP", {kOpen}, 1},
        {"iFPSs", {kOpen}, 2},
        // The plug-in cannot open the port for a supplicant that post-association started and that has not succeeded.
        {"Ps", {}, 1},
        // Further results do not complete again, but a new authentication does.
        {"PSss", {kOpen}, 1},
        // A result that nothing waits for belongs to the step's access point, and the roam's step waits for its own.
        {"PSss.P", {}, 1},
        {"PSss.Ps", {kOpen}, 1},
        {"PSsf.P", {}, 1},
        {"PSsf.Ps", {kOpen}, 1},
        {"As.P", {}, 1},
        {"Ps.P", {}, 1},
        {"iPFs", {kSupplicantFailed}, 1},
        {"PSsqSs", {kOpen, kOpen}, 2},
        // A stop ends the step without a completion; a roam goes on with what comes after it.
        {"PS.s", {}, 1},
        {"P.F", {}, 1},
        {"P.Ss", {}, 1},
        {"PS.sP", {kOpen}, 1},
        {"PSs.Ps", {kOpen}, 1},
        {"sP.P", {}, 1},
        // A reset cancels only a step that waits for the supplicant.
        {"P!", {kCancelled}, 1, 1},
        {"iP!!Ss", {kCancelled}, 1, 1},
        {"P!F", {kCancelled}, 1, 1},
        {"PS!s", {}, 1},
        {"A!", {kOpen}, 0},
        {"i!", {}, 1, 1},
        {"!i", {}, 0},
        {"P.!", {}, 1, 1},
        {"PSsq!", {kOpen}, 2, 1},
        // Nothing of an earlier connection decides a new one.
        {"sNP", {}, 1},
        {"!sNP", {}, 1},
        {"!iNPs", {}, 1},
        {"P!NSP", {}, 2, 1},
    };
    ExpectEach(cases);
}

TEST_F(PostAssociation, NewConnectionStartsItsOwnSupplicantWhileARoamGoesOnWithTheOne)
{
    const Story cases[] = {
        // Stopped, or simply followed by a new connection, and in each of the supplicant's states. Only a supplicant
        // that no stop has ended, and that is still at work, is stopped.
        {"P.NP", {}, 2},
        {"P.NPSs", {kOpen}, 2},
        {"PNPSs", {kOpen}, 2, 1},
        {"PS.NPSs", {kOpen}, 2},
        {"PSNPSs", {kOpen}, 2},
        {"PSs.NPSs", {kOpen}, 2},
        {"PSsNPSs", {kOpen}, 2},
        // The old supplicant's late word opens nothing of the new connection.
        {"P.NSP", {}, 2},
        {"PNSPSs", {kOpen}, 2, 1},
        {"PNFPSs", {kOpen}, 2, 1},
        // A new connection that is refused ends the last one all the same.
        {"PnS", {}, 1, 1},
        {"PnNPSs", {kOpen}, 2, 1},
        {"PSnNPSs", {kOpen}, 2},
        // A reset between the connections.
        {"P!NPSs", {kOpen}, 2, 1},
        {"PS!NPSs", {kOpen}, 2},
        {"PSs!NPSs", {kOpen}, 2},
        // A roam: a stop, and post-association again.
        {"P.PSs", {kOpen}, 1},
        {"PS.Ps", {kOpen}, 1},
        {"PSs.Ps", {kOpen}, 1},
    };
    ExpectEach(cases);
}

TEST_F(PostAssociation, OldConnectionsWordWhileItsSessionStopsReachesNothingOfTheNewOne)
{
    // The word comes from inside the first stop of the session plug-in in the story: the old supplicant's success, or
    // the plug-in's own result. Only the new connection's keys may reach the plug-in.
    const struct {
        const char* story;
        char word;
        size_t starts;
        size_t stops = 0;
    } cases[] = {
        {"PNPSs", 'S', 2, 1},
        {"P.NPSs", 'S', 2},
        {"PNPSs", 'i', 2, 1},
        {"P.NPSs", 'i', 2},
        // The plug-in's failure does not outlast a new connection that is refused, a reset between the connections
        // stops the plug-in once the supplicant's state has ended, and a roam keeps its supplicant.
        {"P.nPSs", 'f', 2},
        {"P!NPSs", 'S', 2, 1},
        {"P!NPSs", 'i', 2, 1},
        {"P.PSs", 'S', 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(Format("%s, %c", row.story, row.word));
        Play("!N");
        DrainEvents();
        service.calls.Clear();
        const size_t keysBefore = session.Events(kKeysEvent).size();
        session.On(Plugin::kStop, [this, word = row.word, said = false](const PluginCall&) mutable {
            if (!std::exchange(said, true))
                Play(std::string(1, word));
            return S_OK;
        });
        const Outcome step = Play(row.story);
        session.On(Plugin::kStop, {});
        DrainEvents();

        EXPECT_THAT(Endings(step), ElementsAre(kOpen));
        EXPECT_EQ(session.Events(kKeysEvent).size() - keysBefore, 1u);
        EXPECT_EQ(service.Calls(Api::StartOneX).size(), row.starts);
        EXPECT_EQ(service.Calls(Api::StopOneX).size(), row.stops);
        EXPECT_THAT(machine.violations.Take(), IsEmpty());
    }
}

TEST_F(PostAssociation, KeysBeingHandedOverWhenANewConnectionBeginsGoWithTheOldSession)
{
    constexpr uint32_t kPmkidEvent = 7;
    constexpr size_t kKeyRecordHead = 16;
    // Long enough for a new connection that does not wait for the keys to get past them.
    constexpr auto kNewConnectionGetsAhead = std::chrono::milliseconds(300);
    const OneXResult keys{.sendKey = Bytes(37, 1), .receiveKey = Bytes(41, 2)};
    // The key record grows to this once it takes the send key: the supplicant's thread is then handing over its keys.
    const size_t recordWithTheSendKey = kKeyRecordHead + keys.sendKey.size();
    Play("!NP");
    DrainEvents();

    std::atomic<DWORD> supplicantThread = 0;
    std::atomic<bool> held = false;
    const Handle atRecord(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const Handle letGo(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    machine.module.Hook("malloc", [&](size_t size) {
        if (GetCurrentThreadId() == supplicantThread && size == recordWithTheSendKey && !held.exchange(true)) {
            SetEvent(atRecord.get());
            WaitForSingleObject(letGo.get(), kPatienceMs);
        }
        return malloc(size);
    });
    // The plug-in is busy, so that what is queued for it waits there.
    const size_t keysBefore = session.Events(kKeysEvent).size();
    std::promise<void> busy = session.HoldFirstEvent(kPmkidEvent);
    const size_t pmkids = session.Events(kPmkidEvent).size();
    service.ReceiveIndication(adapter, IndicationTypePmkidCandidateList, Bytes(12));
    ASSERT_TRUE(session.WaitForEvent(kPmkidEvent, pmkids + 1));

    auto supplicant = std::async(std::launch::async, [&] {
        supplicantThread = GetCurrentThreadId();
        EXPECT_EQ(service.OnexIndicateResult(adapter, keys), 0u);
    });
    ASSERT_EQ(WaitForSingleObject(atRecord.get(), kPatienceMs), WAIT_OBJECT_0);
    auto connect = std::async(std::launch::async, [&] { EXPECT_TRUE(Associate(machine, adapter, enterprise)); });
    connect.wait_for(kNewConnectionGetsAhead);
    SetEvent(letGo.get());
    supplicant.get();
    connect.get();
    busy.set_value();
    DrainEvents();
    EXPECT_EQ(session.Events(kKeysEvent).size() - keysBefore, 0u);
}

TEST_F(PostAssociation, SupplicantResultThatTheStepDidNotWaitForIsDropped)
{
    const Story cases[] = {
        {"PFF", {kSupplicantFailed}, 1},
        {"PFS", {kSupplicantFailed}, 1},
        {"PFSs", {kSupplicantFailed}, 1},
        {"iPFF", {kSupplicantFailed}, 1},
        {"PSS", {}, 1},
        {"PSsF", {kOpen}, 1},
        {"PSsS", {kOpen}, 1},
        // A port that needed no authentication.
        {"AS", {kOpen}, 0},
        {"ASs", {kOpen}, 0},
        {"AF", {kOpen}, 0},
        // Before the supplicant was started.
        {"SP", {}, 1},
        {"FPSs", {kOpen}, 1},
        // A re-authentication that fails still closes the port that the supplicant opened.
        {"PSsqF", {kOpen, kSupplicantFailed}, 2},
        {"PSsqSs", {kOpen, kOpen}, 2},
    };
    ExpectEach(cases);
}

TEST_F(PostAssociation, FastRoamsKeyResultThatComesBeforeTheStopIsKeptForTheRoamsStep)
{
    const Story cases[] = {
        {"PSsRs.P", {kOpen}, 1},
        {"PSsas.P", {kOpen}, 1},
        {"PSsRf.P", {kPluginFailed}, 1},
        {"ARs.P", {kOpen}, 0},
        {"PSsR.sP", {kOpen}, 1},
        // Without a new association, a result that nothing waits for is still dropped.
        {"PSss.P", {}, 1},
        {"As.P", {}, 1},
        // A reset or a new connection drops what the roam kept.
        {"PSsRs!NP", {}, 2},
        {"PSsRsNP", {}, 2},
        {"PSsRsnNP", {}, 2},
    };
    ExpectEach(cases);
}

TEST_F(PostAssociation, LastWordOfTheOldSessionDoesNotDecideTheNewOne)
{
    session.On(Plugin::kStop,
               [this](const PluginCall&) { return session.IndicateResult(adapter.mac, kExchangeFailed); });
    EXPECT_THAT(Endings(Play("NP.FNPSs")), ElementsAre(kOpen));

    // Nor what it says when a reset stops it, though the next profile starts no session.
    Play("!");
    ASSERT_EQ(PreAssociate({}), Ending());
    EXPECT_THAT(Endings(Play("P")), IsEmpty());
}

TEST_F(PostAssociation, ConnectionWithoutASessionStopsTheLastOneAndIsNotOpenedByIt)
{
    session.On(Plugin::kStop,
               [this](const PluginCall&) { return session.IndicateResult(adapter.mac, kExchangeSucceeded); });
    EXPECT_THAT(Endings(Play("NPSs.")), ElementsAre(kOpen));

    ASSERT_EQ(PreAssociate({}), Ending());
    EXPECT_EQ(session.Calls(Plugin::kStop).size(), 1u);
    EXPECT_THAT(Endings(Play("P")), IsEmpty());
}

TEST_F(PostAssociation, RemovalEndsEveryStageSilently)
{
    for (const char* story : {"NA", "NP", "NiP", "NPS", "Ns"}) {
        SCOPED_TRACE(story);
        Play(story);
        service.calls.Clear();
        machine.RemoveAdapter(adapter);
        EXPECT_EQ(service.OnexIndicateResult(adapter), 87u);
        EXPECT_EQ(session.IndicateResult(adapter.mac, kExchangeSucceeded), E_INVALIDARG);
        for (const Api api : {Api::PostAssociateCompletion, Api::StartOneX, Api::StopOneX})
            EXPECT_THAT(service.Calls(api), IsEmpty());
        ASSERT_EQ(service.InitAdapter(adapter), 0u);
    }
    PlayKeyExchange(service, session);
    EXPECT_TRUE(Connect(machine, adapter, enterprise));
}

TEST_F(PostAssociation, PluginGetsThePeerAndBothKeysDecrypted)
{
    Play("NP");
    const OneXResult result{.sendKey = Bytes(32, 0xA1), .receiveKey = Bytes(16, 0xB2)};
    EXPECT_EQ(service.OnexIndicateResult(adapter, result), 0u);
    EXPECT_EQ(session.WaitForEvent(kKeysEvent).value().data,
              Bytes(Bss{}.bssid).AddU16(0).AddU32(32).AddU32(16).Add(result.sendKey).Add(result.receiveKey));
}

TEST_F(PostAssociation, WhatIsQueuedBehindABusyPluginNeverReachesTheNextSession)
{
    constexpr uint32_t kLinkUpEvent = 2;
    constexpr uint32_t kPmkidEvent = 7;
    std::promise<void> release = session.HoldFirstEvent(kPmkidEvent);
    Play("NP");
    service.ReceiveIndication(adapter, IndicationTypePmkidCandidateList, Bytes(12));
    ASSERT_TRUE(session.WaitForEvent(kPmkidEvent));
    const size_t before = session.Calls(Plugin::kOnEvent).size();

    // The old association's keys, a key frame and its link down wait behind the plug-in.
    EXPECT_EQ(service.OnexIndicateResult(adapter), 0u);
    service.ReceivePacket(adapter, KeyFrame());
    ReportLink(machine, adapter, false);
    Play("!N");
    ASSERT_EQ(session.Calls(Plugin::kStart).size(), 2u);
    release.set_value();
    DrainEvents();

    std::vector<uint32_t> later;
    for (const PluginCall& event : session.Calls(Plugin::kOnEvent))
        later.push_back(event.values[0]);
    later.erase(later.begin(), later.begin() + static_cast<ptrdiff_t>(before));
    EXPECT_THAT(later, ElementsAre(kLinkUpEvent, kPmkidEvent));
}

TEST_F(PostAssociation, ResultsThatCannotBeUsedChangeNothing)
{
    const Outcome step = Play("NP");
    const auto indicate = service.Handlers().Dot11ExtIhvOnexIndicateResult;
    Bytes unprotected(32, 1);
    DOT11_MSONEX_RESULT_PARAMS garbled = {0, 0, unprotected.data(), 32, unprotected.data(), 32, nullptr};

    EXPECT_EQ(indicate(adapter.ihvHandle, DOT11_MSONEX_SUCCESS, nullptr), 160u);
    EXPECT_EQ(service.OnexIndicateResult(adapter, {.sendKey = {}}), 160u);
    EXPECT_EQ(service.OnexIndicateResult(adapter, {.receiveKey = {}}), 160u);
    EXPECT_NE(indicate(adapter.ihvHandle, DOT11_MSONEX_SUCCESS, &garbled), 0u);
    EXPECT_EQ(service.OnexIndicateResult(adapter, {DOT11_MSONEX_IN_PROGRESS}), 0u);
    EXPECT_EQ(service.OnexIndicateResult(adapter, {static_cast<DOT11_MSONEX_RESULT>(3)}), 0u);
    EXPECT_EQ(session.IndicateResult(adapter.mac, 3), E_INVALIDARG);

    DrainEvents();
    EXPECT_THAT(session.Events(kKeysEvent), IsEmpty());
    Play("!");
    EXPECT_THAT(Endings(step), ElementsAre(kCancelled));
}

TEST_F(PostAssociation, ServicesFailuresAreReturnedAndASupplicantThatDidNotStartIsTriedAgain)
{
    Play("N");
    service.Fail(Api::StartOneX, 50);
    EXPECT_EQ(session.IndicateResult(adapter.mac, kExchangeIncomplete), 50);
    EXPECT_EQ(service.PerformPostAssociate(adapter).result, 50u);

    service.Fail(Api::StartOneX, 0);
    service.Fail(Api::PostAssociateCompletion, 51);
    Play("PS");
    EXPECT_EQ(service.Calls(Api::StartOneX).size(), 3u);
    EXPECT_EQ(session.IndicateResult(adapter.mac, kExchangeSucceeded), 51);
}

TEST_F(PostAssociation, StepThatRacesWithAResultOrAResetIsAnsweredExactlyOnce)
{
    constexpr std::pair<const char*, const char*> kRaces[] = {{"!Ni", "s"}, {"!Ni", "Ss"}, {"!Ni", "!"}, {"!N", "!"}};
    for (size_t round = 0; round < 120; ++round) {
        const auto [before, meanwhile] = kRaces[round % std::size(kRaces)];
        Play(before);
        const size_t announced = machine.provider.Events(270).size();
        auto rival = std::async(std::launch::async, [&] {
            while (machine.provider.Events(270).size() == announced)
                SwitchToThread();
            Play(meanwhile);
        });
        const Outcome step = service.PerformPostAssociate(adapter);
        rival.get();
        ASSERT_EQ(Endings(step).size(), step.result == 0 ? 1u : 0u) << meanwhile;
        machine.provider.events.Clear();
    }
}

class FreedMemory : public PostAssociation {
protected:
    FreedMemoryWatch freed{machine,
                           {"^^^^^^^^^^^^^^^^", "||||||||||||||||", "KKKKKKKKKKKKKKKK", "0102030405060708090A"}};
};

TEST_F(FreedMemory, HoldsNoKeyNorKeyFrame)
{
    ASSERT_TRUE(Connect(machine, adapter, WepNetwork(service, adapter), {.authorized = true}));
    const Outcome step = Play("!NP");
    service.ReceivePacket(adapter, KeyFrame('K'));
    service.ReceivePacket(adapter, KeyFrame('K'));
    service.OnexIndicateResult(adapter, {.sendKey = Bytes(32, '^'), .receiveKey = Bytes(32, '|')});
    ASSERT_TRUE(session.WaitForEvent(kFrameEvent));
    session.Send(adapter.mac, KeyFrame('K'));
    Play("s!");
    service.ReceivePacket(adapter, KeyFrame('K'));
    machine.Unload();

    EXPECT_THAT(Endings(step), ElementsAre(kOpen));
    freed.ExpectNoSecret();
}

} // namespace
} // namespace sim
