#include "sim/connection.h"
#include "tests/support/machine_fixture.h"

#include <future>
#include <thread>

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

constexpr DWORD kInvalidParameter = ERROR_INVALID_PARAMETER;

class Handlers : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(service.InitAdapter(m_Adapter), 0u);
        machine.provider.events.Clear();
    }

    std::vector<uint32_t> TakeProviderCodes()
    {
        std::vector<uint32_t> codes;
        for (const ProviderEvent& event : machine.provider.events.Take())
            codes.push_back(event.code);
        return codes;
    }

    Adapter& m_Adapter = machine.InstallAdapter(Generation::Dovrin);
    const DOT11EXT_IHV_HANDLERS& m_Call = service.Handlers();
};

TEST_F(Handlers, HandleThatNamesNoAdapterIsAnInvalidParameter)
{
    machine.RemoveAdapter(m_Adapter);
    machine.provider.events.Clear();

    EXPECT_EQ(service.PerformPreAssociate(m_Adapter).result, kInvalidParameter);
    EXPECT_EQ(service.PerformPostAssociate(m_Adapter).result, kInvalidParameter);
    EXPECT_EQ(service.StopPostAssociate(m_Adapter), kInvalidParameter);
    EXPECT_EQ(service.AdapterReset(m_Adapter), kInvalidParameter);
    EXPECT_EQ(service.ValidateProfile(m_Adapter, {}).result, kInvalidParameter);
    EXPECT_EQ(service.PerformCapabilityMatch(m_Adapter, {}).result, kInvalidParameter);
    EXPECT_EQ(service.CreateDiscoveryProfiles(m_Adapter, {}).result, kInvalidParameter);
    EXPECT_EQ(service.ReceivePacket(m_Adapter, Frame(Bytes(4))), kInvalidParameter);
    EXPECT_EQ(service.QueryUIRequest(m_Adapter).result, kInvalidParameter);
    EXPECT_EQ(service.OnexIndicateResult(m_Adapter), kInvalidParameter);
    EXPECT_EQ(service.Control(m_Adapter, Bytes(20), 40).result, kInvalidParameter);
    EXPECT_EQ(service.ReceiveIndication(m_Adapter, IndicationTypeNicSpecificNotification, Bytes::FromHex("0050 0000")),
              0u);
    service.DeinitAdapter(m_Adapter);

    EXPECT_THAT(TakeProviderCodes(), IsEmpty());
    // The handle of a free place in the table.
    EXPECT_EQ(m_Call.Dot11ExtIhvAdapterReset(INVALID_HANDLE_VALUE), kInvalidParameter);
}

TEST_F(Handlers, MissingArgumentIsAnInvalidParameter)
{
    const HANDLE adapter = m_Adapter.Handle();
    const HANDLE session = service.OpenSession();
    HANDLE handle = nullptr;
    DWORD word = 0;
    BYTE bytes[40] = {};
    DOT11_ADAPTER arrival = {};
    DOT11EXT_IHV_PROFILE_PARAMS params = {};
    DOT11_BSS_LIST visible = {};
    DOT11_PORT_STATE port = {};
    DOT11_ASSOCIATION_COMPLETION_PARAMETERS association = {};
    DOT11EXT_IHV_DISCOVERY_PROFILE_LIST profiles = {};

    const DWORD results[] = {
        m_Call.Dot11ExtIhvInitAdapter(nullptr, adapter, &handle),
        m_Call.Dot11ExtIhvInitAdapter(&arrival, adapter, nullptr),
        m_Call.Dot11ExtIhvPerformPreAssociate(adapter, session, nullptr, nullptr, nullptr, &visible, &word),
        m_Call.Dot11ExtIhvPerformPreAssociate(adapter, session, &params, nullptr, nullptr, nullptr, &word),
        m_Call.Dot11ExtIhvPerformPreAssociate(adapter, session, &params, nullptr, nullptr, &visible, nullptr),
        m_Call.Dot11ExtIhvPerformPostAssociate(adapter, nullptr, &port, sizeof association, &association),
        m_Call.Dot11ExtIhvPerformPostAssociate(adapter, session, nullptr, sizeof association, &association),
        m_Call.Dot11ExtIhvPerformPostAssociate(adapter, session, &port, sizeof association, nullptr),
        m_Call.Dot11ExtIhvValidateProfile(adapter, &params, nullptr, nullptr, nullptr),
        m_Call.Dot11ExtIhvPerformCapabilityMatch(adapter, &params, nullptr, nullptr, &visible, nullptr),
        m_Call.Dot11ExtIhvCreateDiscoveryProfiles(adapter, FALSE, &params, &visible, nullptr, &word),
        m_Call.Dot11ExtIhvCreateDiscoveryProfiles(adapter, FALSE, &params, &visible, &profiles, nullptr),
        m_Call.Dot11ExtIhvReceivePacket(adapter, 20, nullptr),
        m_Call.Dot11ExtIhvReceivePacket(adapter, 7, bytes),
        m_Call.Dot11ExtIhvSendPacketCompletion(nullptr),
        m_Call.Dot11ExtIhvIsUIRequestPending({}, nullptr),
        m_Call.Dot11ExtIhvQueryUIRequest(adapter, connection_phase_any, nullptr),
        m_Call.Dot11ExtIhvControl(adapter, 20, nullptr, 40, bytes, &word),
        m_Call.Dot11ExtIhvControl(adapter, 20, bytes, 40, nullptr, &word),
        m_Call.Dot11ExtIhvControl(adapter, 20, bytes, 40, bytes, nullptr),
    };
    EXPECT_THAT(results, testing::Each(kInvalidParameter));
    EXPECT_EQ(m_Call.Dot11ExtIhvProcessSessionChange(WTS_SESSION_LOGOFF, nullptr), 0u);
    EXPECT_EQ(m_Call.Dot11ExtIhvReceiveIndication(adapter, IndicationTypeTkipMicFailure, 20, nullptr), 0u);
}

TEST_F(Handlers, ControlClearsTheFirstByteOfAnOutputThatHasOne)
{
    EXPECT_EQ(service.Control(m_Adapter, Bytes(4), 2).output, Bytes({0, kUnwritten}));
    // The service itself watches the bytes behind the output.
    EXPECT_NE(service.Control(m_Adapter, Bytes(20), 0).result, 0u);
}

TEST_F(Handlers, SendCompletionSetsTheSendersEvent)
{
    const Handle token(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(m_Call.Dot11ExtIhvSendPacketCompletion(token.get()), 0u);
    EXPECT_EQ(WaitForSingleObject(token.get(), 0), WAIT_OBJECT_0);
}

TEST_F(Handlers, EmptyUiResponseIsTracedAndStillOfferedToTheAdapters)
{
    // The adapters answer that none of them asked this; a refusal would be an invalid parameter.
    constexpr GUID kUnasked = {0x5A5A5A5A, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    BYTE byte = 0;
    EXPECT_EQ(m_Call.Dot11ExtIhvProcessUIResponse(kUnasked, 0, &byte), DWORD{ERROR_NOT_FOUND});
    EXPECT_EQ(m_Call.Dot11ExtIhvProcessUIResponse(kUnasked, 5, nullptr), DWORD{ERROR_NOT_FOUND});

    for (const char* text : {"Dot11ExtIhvProcessUIResponse Invalid response buffer - Length 0\n",
                             "Dot11ExtIhvProcessUIResponse Invalid response buffer - Length 5\n"}) {
        const auto traces = machine.traces.Find(text);
        ASSERT_THAT(traces, SizeIs(1)) << text;
        EXPECT_EQ(traces[0].level, 54u);
    }
}

TEST_F(Handlers, DriverIndicationCarriesJustTheDataItsHeaderNamesAndAShortOneIsDropped)
{
    for (const char* cutShort : {"00", "0050 02", "0050 0300 AABB", "0050 FFFF"})
        m_Adapter.driver.IndicateRaw(Bytes::FromHex(cutShort));
    service.ReceiveIndication(m_Adapter, IndicationTypePhyStateChange, Bytes::FromHex("0050 0000"));
    service.ReceiveIndication(m_Adapter, IndicationTypeLinkQuality, Bytes::FromHex("0050 0000"));
    EXPECT_THAT(TakeProviderCodes(), IsEmpty());

    m_Adapter.driver.IndicateRaw(Bytes::FromHex("0050 0200 AABB CCDD"));
    const auto radioToggles = machine.provider.Events(0x102);
    ASSERT_THAT(radioToggles, SizeIs(1));
    EXPECT_EQ(radioToggles[0].mac, m_Adapter.mac);
    EXPECT_EQ(radioToggles[0].data, Bytes::FromHex("AABB"));
}

TEST_F(Handlers, FrameworkIndicationsReachThePluginsUnlessTheyAreTooLong)
{
    constexpr uint32_t kMicFailureEvent = 5;
    constexpr uint32_t kCandidatesEvent = 7;
    const Plugin& plugin = InstallPlugin(machine, kSessionPlugin);
    ASSERT_EQ(machine.Restart(), 0u);

    service.ReceiveIndication(m_Adapter, IndicationTypePmkidCandidateList, Bytes(0x10003));
    service.ReceiveIndication(m_Adapter, IndicationTypePmkidCandidateList, {1, 2, 3});
    service.ReceiveIndication(m_Adapter, IndicationTypeTkipMicFailure, {4, 5});

    EXPECT_EQ(plugin.WaitForEvent(kCandidatesEvent).value().data, Bytes({1, 2, 3}));
    EXPECT_EQ(plugin.WaitForEvent(kMicFailureEvent).value().data, Bytes({4, 5}));
}

TEST_F(Handlers, SessionChangesAreOnlyTraced)
{
    EXPECT_EQ(service.ProcessSessionChange(WTS_CONSOLE_DISCONNECT, 3), 0u);
    EXPECT_EQ(service.ProcessSessionChange(WTS_SESSION_LOGOFF, 3), 0u);
    EXPECT_TRUE(machine.traces.Has("Dot11ExtIhvProcessSessionChange- Console disconnect"));
    EXPECT_TRUE(machine.traces.Has("pSessionNotification->dwSessionId 3 \n"));
    EXPECT_THAT(TakeProviderCodes(), IsEmpty());
}

TEST_F(Handlers, CallsThatRaceWithRemovalAndShutdownFindTheAdapterOrNothing)
{
    machine.traces.StopRecording();
    const std::function<void()> calls[] = {
        [&] { service.ValidateProfile(m_Adapter, {}); },
        [&] { service.AdapterReset(m_Adapter); },
        [&] { service.ReceivePacket(m_Adapter, Frame(Bytes(4))); },
        [&] { m_Adapter.driver.Indicate(0x0200); },
    };
    std::vector<std::jthread> callers;
    for (const auto& call : calls) {
        callers.emplace_back([&call](std::stop_token stop) {
            for (; !stop.stop_requested(); SwitchToThread())
                call();
        });
    }

    for (int round = 0; round < 20; ++round) {
        machine.RemoveAdapter(m_Adapter);
        ASSERT_EQ(service.InitAdapter(m_Adapter), 0u);
    }
    EXPECT_EQ(machine.Request(800).length, 1256u);
    // A handler that is still inside may yet call the service, which therefore ends only after its own threads.
    service.Handlers().Dot11ExtIhvDeinitService();
    callers.clear();
    service.DeinitService();
    EXPECT_EQ(service.AdapterReset(m_Adapter), kInvalidParameter);
}

class PreAssociation : public Handlers {
protected:
    // The next thread of the DLL does not run until ResumeThread(m_Held).
    void HoldNextThread()
    {
        machine.module.Hook("CreateThread", [this](SECURITY_ATTRIBUTES* security, SIZE_T stack,
                                                   LPTHREAD_START_ROUTINE start, void* argument, DWORD, DWORD* id) {
            const HANDLE thread = CreateThread(security, stack, start, argument, m_Held ? 0 : CREATE_SUSPENDED, id);
            if (!m_Held)
                m_Held.reset(OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetThreadId(thread)));
            return thread;
        });
    }

    // The first named event that this thread pulses waits until m_PulseRelease is set.
    void HoldFirstPulseOfThisThread()
    {
        m_PulsingThread = GetCurrentThreadId();
        machine.module.Hook("PulseEvent", [this](HANDLE event) {
            if (GetCurrentThreadId() == m_PulsingThread && !m_PulseHeld.exchange(true)) {
                SetEvent(m_Pulsing.get());
                WaitForSingleObject(m_PulseRelease.get(), kPatienceMs);
            }
            return PulseEvent(event);
        });
    }

    Plugin& m_Session = InstallPlugin(machine, kSessionPlugin);
    Handle m_Held;
    std::atomic<DWORD> m_PulsingThread = 0;
    std::atomic<bool> m_PulseHeld = false;
    Handle m_Pulsing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    Handle m_PulseRelease{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

TEST_F(PreAssociation, AcceptedStepIsCompletedOnceFromAnotherThread)
{
    const DWORD caller = GetCurrentThreadId();
    service.OnCall(Api::PreAssociateCompletion, [caller](const Call&) { EXPECT_NE(GetCurrentThreadId(), caller); });
    const Outcome step = service.PerformPreAssociate(m_Adapter);
    ASSERT_EQ(step.result, 0u);
    ASSERT_TRUE(service.WaitForCompletion(step));
    machine.Stop();

    ASSERT_THAT(service.Completions(step), SizeIs(1));
    EXPECT_EQ(service.Completions(step)[0].adapter, m_Adapter.Handle());
    EXPECT_EQ(service.Completions(step)[0].result, 0u);
}

TEST_F(PreAssociation, StepWhoseAdapterLeftIsCompletedWithInvalidParameter)
{
    HoldNextThread();
    const Outcome step = service.PerformPreAssociate(m_Adapter);
    machine.RemoveAdapter(m_Adapter);
    ResumeThread(m_Held.get());

    ASSERT_EQ(step.result, 0u);
    const Call completion = service.WaitForCompletion(step).value();
    EXPECT_EQ(completion.result, kInvalidParameter);
    EXPECT_EQ(completion.reason, DWORD{L2_REASON_CODE_UNKNOWN});
}

TEST_F(PreAssociation, StepAskedForWhileTheAdapterIsLeavingIsRefusedAndNeverCompleted)
{
    // The last connection's session runs, and its failure has the provider hear of 802.1X progress again.
    constexpr DWORD kMsm = 0x10;
    constexpr DWORD kAuthenticationStart = 1;
    constexpr DWORD kAuthenticationFailure = 10;
    ASSERT_TRUE(Associate(machine, m_Adapter, EnterpriseNetwork(service, m_Adapter)));
    const Network next = WepNetwork(service, m_Adapter);
    machine.wlan.Notify(kMsm, kAuthenticationFailure, m_Adapter.guid);
    const Bytes profile = service.QueryUIRequest(m_Adapter).data;
    service.calls.Clear();
    machine.provider.dot1xRecords.Clear();

    // Removal announces the unbinding once it has begun and while the adapter is still listed; it waits there.
    auto removal = std::async(std::launch::async, [this] {
        HoldFirstPulseOfThisThread();
        machine.RemoveAdapter(m_Adapter);
    });
    ASSERT_EQ(WaitForSingleObject(m_Pulsing.get(), kPatienceMs), WAIT_OBJECT_0);

    const Outcome step = service.PerformPreAssociate(m_Adapter, next);
    // The adapter was never asked: it keeps its profile and its session, and is not taken for pre-associated.
    EXPECT_EQ(service.QueryUIRequest(m_Adapter).data, profile);
    EXPECT_THAT(m_Session.Slots(), ElementsAre(Plugin::kStart));
    EXPECT_THAT(service.Calls(Api::SetEtherTypeHandling), IsEmpty());
    machine.wlan.Notify(kMsm, kAuthenticationStart, m_Adapter.guid);
    EXPECT_THAT(machine.provider.dot1xRecords.All(), SizeIs(1));
    SetEvent(m_PulseRelease.get());
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(kPatienceMs)), std::future_status::ready);
    machine.Stop();

    EXPECT_EQ(step.result, kInvalidParameter);
    EXPECT_THAT(service.Completions(step), IsEmpty());
}

TEST_F(PreAssociation, StepWithoutAWorkerIsRefusedAndNeverCompleted)
{
    machine.threads.AllowOnly(0);
    const Outcome step = service.PerformPreAssociate(m_Adapter);
    machine.Stop();

    EXPECT_EQ(step.result, DWORD{ERROR_OUTOFMEMORY});
    EXPECT_THAT(service.Completions(step), IsEmpty());
}

class HiddenWindow : public Handlers {
protected:
    static HWND Window() { return FindWindowA("NelwaClass", "NelwaWindow"); }
};

TEST_F(HiddenWindow, SuspendAndResumeArePublishedOnceEach)
{
    constexpr uint32_t kSuspend = 0x451;
    constexpr uint32_t kResume = 0x452;
    const struct {
        std::vector<WPARAM> broadcasts;
        std::vector<uint32_t> published;
    } cases[] = {
        {{PBT_APMRESUMESUSPEND, PBT_APMRESUMESTANDBY, PBT_APMRESUMEAUTOMATIC, PBT_POWERSETTINGCHANGE}, {}},
        {{PBT_APMRESUMECRITICAL}, {kResume}},
        {{PBT_APMQUERYSUSPEND, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND}, {kSuspend, kResume}},
        {{PBT_APMQUERYSTANDBY, PBT_APMRESUMESTANDBY}, {kSuspend, kResume}},
        {{PBT_APMSUSPEND, PBT_APMRESUMESUSPEND}, {kResume}},
        {{PBT_APMSTANDBY, PBT_APMRESUMECRITICAL, PBT_APMRESUMEAUTOMATIC}, {kResume}},
    };
    for (const auto& [broadcasts, published] : cases) {
        for (const WPARAM broadcast : broadcasts)
            EXPECT_EQ(SendMessageA(Window(), WM_POWERBROADCAST, broadcast, 0), 0);
        EXPECT_EQ(TakeProviderCodes(), published) << testing::PrintToString(broadcasts);
    }
}

TEST_F(HiddenWindow, MessagesThatTheModuleDidNotPostAreIgnored)
{
    Client client;
    SendMessageA(Window(), RegisterWindowMessageA("Q17PipeMessage"), 0, 0);
    SendMessageA(Window(), RegisterWindowMessageA("Q17RegMessage"), 0, 0x2000);
    SendMessageA(Window(), WM_CLOSE, 0, 0);

    EXPECT_FALSE(client.Receive(0).Answered());
    EXPECT_THAT(TakeProviderCodes(), IsEmpty());
    EXPECT_TRUE(client.Send(kNoAdapter, 800).Succeeded());
}

} // namespace
} // namespace sim
