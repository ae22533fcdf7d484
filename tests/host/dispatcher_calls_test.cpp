// The dispatcher around adapters that do as the test says: they throw, block, and note what reaches them.

#include "base/thread.h"
#include "host/adapter_table.h"
#include "host/app_window.h"
#include "host/client_interface.h"
#include "host/dispatcher.h"
#include "tests/support/machine_fixture.h"

#include <setupapi.h>

#include <future>

namespace tavrix {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::chrono::milliseconds kPatience{sim::kPatienceMs};

class ScriptedAdapter : public CBasicAdapter {
public:
    using CBasicAdapter::CBasicAdapter;
    using CBasicAdapter::m_LinkUp;
    using CBasicAdapter::m_UIRequests;

    ~ScriptedAdapter() override { onDestruction(); }

    Reply HandleRequest(const Request&) override { return onCall(), reply; }
    bool SetCoexSystemMode(uint32_t mode) override { return coexMode = mode, acceptsCoexMode; }
    void ProcessEvent(const AdapterEvent& event) override { events.push_back(event.code), onCall(); }
    void ProcessAdapterSpecificEvent(const AdapterEvent&) override {}
    bool IsEventAllowed(EventCode) const override { return allowsEvents; }
    DWORD ReceiveSecurityPacket(ByteSpan) override { return onCall(), ERROR_SUCCESS; }
    DWORD SendDot1xSecurityPacket(ByteSpan) override { return onCall(), ERROR_SUCCESS; }
    DWORD StopPostAssociate(const MacAddress&, uint32_t) override { return onCall(), ERROR_SUCCESS; }
    DWORD AdapterReset() override { return onCall(), ERROR_SUCCESS; }

    // A list of several pieces is in use from its first piece to its last.
    void SetScanListInUse(const Request& request, bool inUse)
    {
        StoreScanList(std::vector<ScannedNetwork>(120));
        while (IsScanListInUse() != inUse)
            ASSERT_EQ(GetScanListData(request).StatusWord(), Status::Success);
    }

    std::function<void()> onCall = [] {};
    std::function<void()> onDestruction = [] {};
    Reply reply = Reply::Success();
    bool allowsEvents = true;
    bool acceptsCoexMode = true;
    uint32_t coexMode = 0;
    std::vector<EventCode> events;
};

class Dispatcher : public sim::UnstartedMachineTest {
protected:
    static ADAPTER_RECORD RecordOf(const sim::Adapter& installed)
    {
        ADAPTER_RECORD record;
        record.inUse = true;
        record.serviceHandle = installed.Handle();
        record.mac = installed.mac;
        record.description = installed.description;
        record.guidText = installed.guidText;
        record.classGuidText = sim::Info(installed.generation).classGuid;
        record.pnpInstanceId = installed.pnpId;
        return record;
    }

    ScriptedAdapter& Add(const ADAPTER_RECORD& record)
    {
        dispatcher.AddAdapter(record);
        return *m_Newest;
    }

    ScriptedAdapter& Add(sim::Generation generation = sim::Generation::Dovrin)
    {
        return Add(RecordOf(machine.InstallAdapter(generation)));
    }

    static NELWA_CLIENT_REQUEST Block(uint32_t code, uint32_t word = 0)
    {
        NELWA_CLIENT_REQUEST block{};
        block.Code = static_cast<RequestCode>(code);
        block.DataLength = static_cast<uint32_t>(CopyBytes(block.Data, AsBytes(word)));
        return block;
    }

    Reply Send(const ScriptedAdapter& adapter, uint32_t code)
    {
        return dispatcher.FulfillTheRequest(adapter.GetAdapterRecord(), Request(Block(code)));
    }

    void Signal(const ScriptedAdapter& adapter, EventCode code, ByteSpan data = {})
    {
        dispatcher.SignalAdapterEvent(adapter.GetAdapterRecord().mac, {code, data});
    }

    std::vector<uint32_t> TakeProviderCodes()
    {
        std::vector<uint32_t> codes;
        for (const sim::ProviderEvent& event : machine.provider.events.Take())
            codes.push_back(event.code);
        return codes;
    }

    bool IsMainLockFree()
    {
        return std::async(std::launch::async,
                          [this] {
                              const bool taken = dispatcher.MainLock().TryEnter();
                              if (taken)
                                  dispatcher.MainLock().Leave();
                              return taken;
                          })
            .get();
    }

    CAcmHandler wlan{nullptr};
    CTavrixAdapters dispatcher{wlan, [this](AdapterType, AdapterHost& host, const ADAPTER_RECORD& record) {
                                   auto adapter = std::make_shared<ScriptedAdapter>(host, record);
                                   m_Newest = adapter.get();
                                   return adapter;
                               }};

private:
    ScriptedAdapter* m_Newest = nullptr;
};

TEST_F(Dispatcher, AdapterOutlivesItsRemovalWhileACallIsInside)
{
    ScriptedAdapter& adapter = Add();
    const ADAPTER_RECORD record = adapter.GetAdapterRecord();
    bool destroyed = false;
    adapter.onDestruction = [&] { destroyed = true; };
    std::future<void> removal;
    adapter.onCall = [&] {
        removal = std::async(std::launch::async, [&] { dispatcher.RemoveAdapter(record); });
        EXPECT_EQ(removal.wait_for(kPatience), std::future_status::ready);
        EXPECT_FALSE(destroyed);
    };
    EXPECT_FALSE(dispatcher.HasAdapterBeenRemoved());

    EXPECT_EQ(dispatcher.ReceiveSecurityPacket(record, {}), DWORD{ERROR_SUCCESS});

    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(dispatcher.HasAdapterBeenRemoved());
    EXPECT_EQ(dispatcher.ReceiveSecurityPacket(record, {}), DWORD{ERROR_INVALID_PARAMETER});
}

TEST_F(Dispatcher, DyingAdapterCanWaitForAWorkerThatNeedsBothLocks)
{
    std::vector<std::future<void>> workers;
    const auto waitForWorker = [&] {
        workers.push_back(std::async(std::launch::async, [&] { dispatcher.SignalAllAdapters(EventCode::Resume); }));
        EXPECT_EQ(workers.back().wait_for(kPatience), std::future_status::ready);
    };
    ScriptedAdapter& first = Add();
    first.onDestruction = Add().onDestruction = waitForWorker;

    dispatcher.RemoveAdapter(ADAPTER_RECORD(first.GetAdapterRecord()));
    dispatcher.RemoveAllAdapters();

    EXPECT_EQ(workers.size(), 2u);
}

TEST_F(Dispatcher, AdaptersThatShareAnAddressAreRemovedEachByItsOwnRecord)
{
    const ADAPTER_RECORD first = Add().GetAdapterRecord();
    ADAPTER_RECORD twin = RecordOf(machine.InstallAdapter(sim::Generation::Harvo));
    twin.mac = first.mac;
    Add(twin);

    dispatcher.RemoveAdapter(twin);

    EXPECT_EQ(dispatcher.AdapterReset(first), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(dispatcher.AdapterReset(twin), DWORD{ERROR_INVALID_PARAMETER});
}

TEST_F(Dispatcher, HandleThatHasAnObjectGetsNoSecondAndOneRemovalLeavesNone)
{
    ScriptedAdapter& first = Add();
    const ADAPTER_RECORD record = first.GetAdapterRecord();

    EXPECT_EQ(&Add(record), &first);
    EXPECT_EQ(dispatcher.AdapterCount(), 1u);

    dispatcher.RemoveAdapter(record);
    EXPECT_EQ(dispatcher.AdapterCount(), 0u);
    EXPECT_EQ(dispatcher.AdapterReset(record), DWORD{ERROR_INVALID_PARAMETER});
}

TEST_F(Dispatcher, CallsRunUnderTheirLockAndNoExceptionEscapes)
{
    ScriptedAdapter& adapter = Add();
    const ADAPTER_RECORD& record = adapter.GetAdapterRecord();
    const struct {
        const char* trace;
        bool locked;
        std::function<bool()> fails;
    } cases[] = {
        {"NelwaSvc: StopPostAssociate() - aborted due to adapter disable", true,
         [&] { return dispatcher.StopPostAssociate(record, nullptr, 0) == ERROR_INVALID_PARAMETER; }},
        {"NelwaSvc: ReceiveSecurityPacket() - aborted due to adapter disable", false,
         [&] { return dispatcher.ReceiveSecurityPacket(record, {}) == ERROR_INVALID_PARAMETER; }},
        {"NelwaSvc: SendDot1xSecurityPacket() - Unknown Exception", false,
         [&] { return dispatcher.SendDot1xSecurityPacket(record, {}) == ERROR_INVALID_PARAMETER; }},
        {"NelwaSvc: AdapterReset() - Unknown Exception", false,
         [&] { return dispatcher.AdapterReset(record) == ERROR_INVALID_PARAMETER; }},
        {"FulfillTheRequest() aborted due to adapter disable", true,
         [&] {
             const Reply reply = Send(adapter, 801);
             return reply.StatusWord() == Status::GeneralFailure && reply.Flag() == 1;
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.trace);
        adapter.onCall = [&] {
            EXPECT_EQ(IsMainLockFree(), !test.locked);
            throw std::bad_alloc();
        };
        EXPECT_TRUE(test.fails());
        EXPECT_TRUE(machine.traces.Has(test.trace));
        EXPECT_TRUE(IsMainLockFree());
    }
}

TEST_F(Dispatcher, EventWithoutAnAddressReachesEveryAdapterAndIsPublishedOnce)
{
    ScriptedAdapter& failing = Add();
    failing.onCall = [] { throw std::bad_alloc(); };
    ScriptedAdapter& other = Add();
    other.allowsEvents = false;
    const sim::EventWaiter waiter("Global\\OLVAST_RESUME_EVENT");

    dispatcher.SignalAdapterEvent(0, 0x12341000);

    EXPECT_THAT(failing.events, ElementsAre(EventCode::Resume));
    EXPECT_THAT(other.events, ElementsAre(EventCode::Resume));
    EXPECT_TRUE(waiter.Woke());
    ASSERT_EQ(machine.provider.events.All().size(), 1u);
    EXPECT_EQ(machine.provider.Events(0x452).at(0).mac, sim::kNoAdapter);
}

TEST_F(Dispatcher, EventWithAnAddressReachesThatAdapterAndIsPublishedWithItsData)
{
    ScriptedAdapter& other = Add();
    ScriptedAdapter& adapter = Add();

    dispatcher.SignalAdapterEvent(0x025456A0, 0xB0020004);
    Signal(adapter, EventCode::Logoff, sim::Bytes{1, 2, 3});
    for (const EventCode unpublished : {EventCode::None, EventCode::PowerSourceChanged, EventCode::AddTs})
        Signal(adapter, unpublished);

    EXPECT_THAT(other.events, IsEmpty());
    EXPECT_EQ(adapter.events.size(), 5u);
    EXPECT_EQ(machine.provider.Events(0x105).at(0).mac, adapter.GetAdapterRecord().mac);
    EXPECT_EQ(machine.provider.Events(0x453).at(0).data, (sim::Bytes{1, 2, 3}));
    EXPECT_THAT(TakeProviderCodes(), ElementsAre(0x105, 0x453));
}

TEST_F(Dispatcher, LinkUpIsPublishedOnlyWhenItIsNewsThatTheAdapterAllows)
{
    ScriptedAdapter& adapter = Add();
    adapter.onCall = [&] { adapter.m_LinkUp = true; };
    Signal(adapter, EventCode::LinkUp);
    EXPECT_THAT(TakeProviderCodes(), ElementsAre(0x100));

    Signal(adapter, EventCode::LinkUp);
    adapter.m_LinkUp = adapter.allowsEvents = false;
    Signal(adapter, EventCode::LinkUp);
    EXPECT_EQ(adapter.events.size(), 3u);

    const sim::EventWaiter waiter("Global\\OLVAST_LINK_UP_EVENT");
    Signal(Add(sim::Generation::Pelno), EventCode::LinkUp);
    EXPECT_TRUE(waiter.Woke());
    EXPECT_THAT(TakeProviderCodes(), IsEmpty());
}

TEST_F(Dispatcher, SomeRequestsAreNewsForEveryAdapter)
{
    ScriptedAdapter& adapter = Add();
    ScriptedAdapter& other = Add();
    const struct {
        uint32_t request;
        bool scanListInUse;
        uint32_t replyFlag;
        std::vector<EventCode> events;
        Status status = Status::Success;
    } steps[] = {
        {805, false, 1, {}},
        {804, true, 1, {}},
        {804, false, 1, {EventCode::StartScan}},
        {805, true, 1, {}},
        {805, false, 1, {EventCode::EndScan}},
        {805, false, 1, {}},
        {700, false, 0, {}},
        {700, false, 1, {EventCode::Registration}},
        // The radio is news only when it switched: not when the driver refused, nor for an adapter that is not bound.
        {750, false, 0, {}, Status::DriverRejected},
        {751, false, 0, {}, Status::DriverRejected},
        {750, false, 1, {}, Status::AdapterNotBound},
        {750, false, 1, {EventCode::AdapterState}},
        {751, false, 1, {EventCode::AdapterState}},
    };
    for (const auto& step : steps) {
        adapter.SetScanListInUse(Request(Block(831)), step.scanListInUse);
        adapter.reply = Reply::Of(step.status).WithFlag(step.replyFlag);
        EXPECT_EQ(Send(adapter, step.request).Flag(), step.replyFlag);
        EXPECT_EQ(std::exchange(other.events, {}), step.events) << "step " << &step - steps;
    }
    EXPECT_THAT(TakeProviderCodes(), ElementsAre(0x109, 0x10A, 0x107, 0x108, 0x108));
}

TEST_F(Dispatcher, ScanThatARemovedAdapterAskedForIsNotEndedByAnother)
{
    ScriptedAdapter& asking = Add();
    ScriptedAdapter& other = Add();
    const ScriptedAdapter& listening = Add();
    EXPECT_EQ(Send(asking, 804).StatusWord(), Status::Success);
    dispatcher.RemoveAdapter(ADAPTER_RECORD(asking.GetAdapterRecord()));
    EXPECT_EQ(Send(other, 805).StatusWord(), Status::Success);
    EXPECT_THAT(listening.events, ElementsAre(EventCode::StartScan));
    EXPECT_THAT(TakeProviderCodes(), ElementsAre(0x109));
}

TEST_F(Dispatcher, CoexistenceModeGoesToEveryAdapterAndFailsIfOneRefuses)
{
    const auto setMode = [&](uint32_t mode) {
        return dispatcher.FulfillTheSystemRequest(Request(Block(951, mode)), nullptr).StatusWord();
    };
    EXPECT_EQ(setMode(1), Status::Success);

    ScriptedAdapter& first = Add();
    const ScriptedAdapter& second = Add();
    EXPECT_EQ(setMode(2), Status::Success);
    first.acceptsCoexMode = false;
    EXPECT_EQ(setMode(3), Status::GeneralFailure);
    EXPECT_EQ(second.coexMode, 3u);
}

TEST_F(Dispatcher, UsersResponseGoesToTheAdapterThatAsked)
{
    const GUID asked = {1, 0, 0, {}};
    const GUID stranger = {2, 0, 0, {}};
    const Bytes answer = {7, 8};
    const auto isPending = [&](const GUID& id) {
        BOOL pending = -1;
        EXPECT_EQ(dispatcher.IsUIRequestPending(id, &pending), DWORD{ERROR_SUCCESS});
        return pending;
    };
    EXPECT_EQ(dispatcher.ProcessUIResponse(asked, answer), DWORD{ERROR_SUCCESS});
    Add();
    const auto request = Add().m_UIRequests.Add(asked);
    Add();

    EXPECT_EQ(isPending(asked), TRUE);
    EXPECT_EQ(isPending(stranger), FALSE);
    EXPECT_EQ(dispatcher.ProcessUIResponse(stranger, answer), DWORD{ERROR_NOT_FOUND});
    EXPECT_FALSE(request->responded.IsSet());
    EXPECT_EQ(dispatcher.ProcessUIResponse(asked, answer), DWORD{ERROR_SUCCESS});
    EXPECT_THAT(request->response, ElementsAre(7, 8));
}

TEST_F(Dispatcher, RestartStillKnowsItsDeviceAfterTheAdapterIsGone)
{
    ScriptedAdapter& adapter = Add();
    const ADAPTER_RECORD record = adapter.GetAdapterRecord();
    const Event removed(ResetMode::Manual);
    std::atomic<int> stateChanges = 0;
    const auto hook = [](const char* function, auto lambda) {
        return sim::ImportHook(GetModuleHandleA(nullptr), function, sim::AsFunction(lambda));
    };
    const sim::ImportHook hooks[] = {
        hook("SetupDiEnumDeviceInfo",
             [&](HDEVINFO, DWORD index, SP_DEVINFO_DATA*) -> BOOL { return removed.Wait(sim::kPatienceMs) && !index; }),
        hook("SetupDiGetDeviceInstanceIdA",
             [&](HDEVINFO, SP_DEVINFO_DATA*, char* id, DWORD size, DWORD*) -> BOOL {
                 return CopyText(std::span(id, size), record.pnpInstanceId);
             }),
        hook("SetupDiSetClassInstallParamsA", [](HDEVINFO, SP_DEVINFO_DATA*, void*, DWORD) -> BOOL { return TRUE; }),
        hook("SetupDiChangeState", [&](HDEVINFO, SP_DEVINFO_DATA*) -> BOOL { return ++stateChanges; }),
    };

    EXPECT_EQ(Send(adapter, 801).StatusWord(), Status::Success);
    adapter.reply = Reply::Success().WithAdapterRestart();
    EXPECT_EQ(Send(adapter, 801).StatusWord(), Status::Success);
    dispatcher.RemoveAdapter(record);
    removed.Set();

    ASSERT_TRUE(WaitForModuleThreads(sim::kPatienceMs));
    EXPECT_EQ(stateChanges, 2);
}

TEST_F(Dispatcher, AddressIsInUseWhenAnyAdapterHoldsExactlyThatOne)
{
    Add();
    const sim::Adapter& leased = machine.InstallAdapter(sim::Generation::Dovrin);
    machine.network.GrantLease(leased.guid, {.address = "10.0.0.51"});
    EXPECT_EQ(dispatcher.CheckAdaptersIp("10.0.0.51"), false);

    Add(RecordOf(leased));
    EXPECT_EQ(dispatcher.CheckAdaptersIp("10.0.0.51"), true);
    EXPECT_EQ(dispatcher.CheckAdaptersIp("10.0.0.5"), false);
}

TEST_F(Dispatcher, LookupsByAddressAndObjectFindOnlyTheirOwnAdapter)
{
    ScriptedAdapter& first = Add(sim::Generation::Harvo);
    const ScriptedAdapter& second = Add(sim::Generation::Brevel);
    const MacAddress stranger = {2, 0, 0, 0, 0, 9};
    EXPECT_EQ(dispatcher.AdapterCount(), 2u);
    EXPECT_EQ(dispatcher.GetAdapterType(first.GetAdapterRecord().mac), AdapterType::Harvo);
    EXPECT_EQ(dispatcher.GetAdapterType(second.GetAdapterRecord().mac), AdapterType::Brevel);
    EXPECT_EQ(dispatcher.GetAdapterType(stranger), AdapterType::Unsupported);

    const sim::Bytes frame(99, 3);
    EXPECT_EQ(dispatcher.HandleThePacket(stranger, frame), E_INVALIDARG);
    EXPECT_FALSE(machine.traces.Has("CTavrixAdapters::HandleThePacket - 1x Packet received."));
    dispatcher.HandleThePacket(second.GetAdapterRecord().mac, frame);
    EXPECT_TRUE(machine.traces.Has("CTavrixAdapters::HandleThePacket - 1x Packet received."));

    for (const EventCode code : {EventCode::LinkUp, EventCode::Resume, EventCode::LinkDown})
        CTavrixAdapters::SendDot1xEvent(stranger, code);
    EXPECT_THAT(machine.provider.dot1xRecords.Take(), ElementsAre(sim::Bytes(1040).Put(0, stranger).PutU32(12, 3),
                                                                  sim::Bytes(1040).Put(0, stranger).PutU32(12, 9)));

    ScriptedAdapter elsewhere(dispatcher, second.GetAdapterRecord());
    dispatcher.RemoveAdapter(elsewhere);
    EXPECT_EQ(dispatcher.AdapterCount(), 2u);
    EXPECT_TRUE(machine.traces.Has("FAILURE:Removing basic adapters."));
    bool destroyed = false;
    first.onDestruction = [&] { destroyed = true; };
    dispatcher.RemoveAdapter(first);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(dispatcher.AdapterCount(), 1u);
    EXPECT_EQ(dispatcher.AdapterReset(second.GetAdapterRecord()), DWORD{ERROR_SUCCESS});
}

TEST_F(Dispatcher, ClientHearsWhyARecordIsNotBound)
{
    AdapterTable table;
    table.Open();
    ClientInterface clients(table, dispatcher);
    Status error = Status::Success;
    ASSERT_TRUE(clients.CreateClientInterface(error));
    ADAPTER_RECORD record = Add().GetAdapterRecord();
    record.inUse = false;

    for (const auto& [bindError, status] :
         {std::pair(Status::MediumQueryFailed, 285579u), {Status::Success, 285537u}}) {
        record.bindError = bindError;
        const auto stored = std::make_shared<ADAPTER_RECORD>(record);
        table.Store(table.Reserve(stored).index, stored);
        sim::Client client;
        client.Post(client.Block(record.mac, 801));
        clients.OnClientRequest(0);
        EXPECT_EQ(client.Receive().status, status);
    }
}

TEST_F(Dispatcher, ServedRequestLeavesNoSignalBehindIt)
{
    AdapterTable table;
    ClientInterface clients(table, dispatcher);
    Status error = Status::Success;
    ASSERT_TRUE(clients.CreateClientInterface(error));
    const sim::Handle requestEvent(OpenEventA(SYNCHRONIZE, FALSE, "Global\\Q17TxDataPresentEvent_Vista0"));
    sim::Client client;
    client.Post(client.Block(sim::kNoAdapter, 22));

    clients.OnClientRequest(0);

    EXPECT_EQ(client.Receive().status, 285582u);
    EXPECT_EQ(WaitForSingleObject(requestEvent.get(), 0), DWORD{WAIT_TIMEOUT});
}

TEST(ClientReply, DataThatASlotCannotHoldMakesAGeneralFailure)
{
    const Bytes data(kClientDataSize + 1, 7);
    EXPECT_EQ(Reply::Success(ByteSpan(data).first(kClientDataSize)).Data().size(), kClientDataSize);

    const Reply tooLong = Reply::Success(data);
    EXPECT_EQ(tooLong.StatusWord(), Status::GeneralFailure);
    EXPECT_EQ(tooLong.Flag(), 0u);
    EXPECT_THAT(tooLong.Data(), IsEmpty());
}

TEST(AppWindow, SlotThatKeepsAskingHoldsOnePlaceInTheQueue)
{
    CMsgQueue queue;
    std::vector<size_t> served;
    AppWindow window(queue, {[&](size_t slot) { served.push_back(slot); }, [](uint32_t, uint32_t) {}, [](WPARAM) {}});
    AppWindow::UniqueWindow handle;
    ASSERT_EQ(window.CreateAppWindow(handle), Status::Success);

    for (int round = 0; round < 2; ++round) {
        for (const size_t slot : {3, 3, 4, 3})
            EXPECT_TRUE(window.PostClientRequest(slot));
        window.PostQuit();
        AppWindow::PumpMessages({});
    }

    EXPECT_THAT(served, ElementsAre(3, 4, 3, 4));
}

} // namespace
} // namespace tavrix
