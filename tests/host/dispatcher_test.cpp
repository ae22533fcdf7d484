#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kListPanAdapters = 799;
constexpr uint32_t kListAdapters = 800;
constexpr uint32_t kGetAdapterType = 801;
constexpr size_t kListRecordSize = 1256;

constexpr DWORD kAcm = 0x08;
constexpr DWORD kMsm = 0x10;
constexpr DWORD kHosted = 0x80;

std::vector<Mac> Listed(Machine& machine, uint32_t request = kListAdapters)
{
    const Reply reply = machine.Request(request);
    EXPECT_TRUE(reply.Succeeded());
    EXPECT_EQ(reply.length % kListRecordSize, 0u);
    std::vector<Mac> addresses;
    for (size_t offset = 0; offset < reply.length; offset += kListRecordSize)
        addresses.push_back(reply.data.MacAt(offset + 4));
    return addresses;
}

Bytes BytesOf(const GUID& guid)
{
    return Bytes::Copy(&guid, sizeof guid);
}

using Arrival = MachineTest;

TEST_F(Arrival, ClassGuidAndDriverModeChooseTheType)
{
    const std::set<uint32_t> panCapable = {9, 10, 12, 13, 14, 15, 16};
    for (const GenerationInfo& info : kGenerations) {
        SCOPED_TRACE(info.name);
        const auto own = static_cast<uint32_t>(info.generation);
        Adapter& adapter = machine.InstallAdapter(info.generation);
        const auto typeWhenDriverSays = [&](uint32_t mode, uint32_t status = 0) {
            adapter.driver.On(kOidPanInterface, [=](auto&) { return OidReply{Bytes::Words({mode}), status}; });
            service.InitAdapter(adapter);
            const Reply reply = machine.Request(adapter, kGetAdapterType);
            machine.RemoveAdapter(adapter);
            return reply.data.U32(0);
        };

        EXPECT_EQ(typeWhenDriverSays(0), own);
        EXPECT_EQ(typeWhenDriverSays(2), own);
        EXPECT_EQ(typeWhenDriverSays(1, 0xC0000001), own);
        EXPECT_EQ(typeWhenDriverSays(1), panCapable.contains(own) ? 11 : own);
        EXPECT_EQ(adapter.driver.Sets(kOidPanInterface).empty(), info.generation != Generation::Pelno);
    }
}

TEST_F(Arrival, OnlyAKnownClassThatTheInstallerListedLetterForLetterGetsAnObject)
{
    (kSupportedAdaptersKey / "Harvo").SetText("CLSGUID", "{09F89A23-8DEB-4EC1-A674-9C8A1C1E00F6}");
    Adapter& otherCase = machine.AddAdapter(Generation::Harvo);

    const std::string future = "{00000000-0000-0000-0000-000000000001}";
    (kSupportedAdaptersKey / "Future").SetText("CLSGUID", future);
    Adapter& unknown = machine.InstallAdapter(Generation::Dovrin);
    unknown.classKey.SetText("CLSGUID", future);
    service.InitAdapter(unknown);
    EXPECT_EQ(machine.traces.Find("CTavrixAdapters: Adapter Not Supported").size(), 1u);

    kSupportedAdaptersKey.Delete();
    Adapter& unlisted = machine.AddAdapter();
    const Adapter& station = machine.AddVirtualStation(unlisted);

    EXPECT_THAT(Listed(machine), IsEmpty());
    EXPECT_THAT(Listed(machine, kListPanAdapters), ElementsAre(station.mac));
    EXPECT_EQ(service.AdapterReset(otherCase), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_TRUE(machine.traces.Has("NelwaSvc: AdapterReset() - INVALID PARAMETERS"));
}

TEST_F(Arrival, ListRecordDescribesTheAdapter)
{
    (kSupportedAdaptersKey / "Fyrna").DeleteValue("QuarvoEnabled");
    const Adapter* adapters[] = {&machine.AddAdapter(Generation::Dovrin), &machine.AddAdapter(Generation::Fyrna)};

    Bytes expected;
    for (const Adapter* adapter : adapters) {
        expected.Add(Bytes(kListRecordSize)
                         .Put(4, adapter->mac)
                         .PutText(10, "\\Device\\Q17Trans_" + adapter->guidText)
                         .PutText(74, adapter->description)
                         .PutText(138, Info(adapter->generation).classGuid)
                         .PutText(202, adapter->classKey.Path())
                         .PutText(714, adapter->pnpId)
                         .PutU32(1228, adapter->generation == Generation::Dovrin)
                         .PutU32(1232, static_cast<uint32_t>(adapter->generation))
                         .PutU32(1236, 2)
                         .Put(1240, BytesOf(adapter->guid)));
    }
    EXPECT_EQ(machine.Request(kListAdapters, Bytes(Client::kMaxData, 0x5E)).data, expected);
}

TEST_F(Arrival, EachListHoldsTheFirstThreeOfItsKind)
{
    std::vector<Adapter*> own;
    std::vector<Adapter*> pan;
    for (int count = 0; count < 4; ++count) {
        own.push_back(&machine.AddAdapter());
        pan.push_back(&machine.AddVirtualStation(*own.back()));
    }
    EXPECT_THAT(Listed(machine), ElementsAre(own[0]->mac, own[1]->mac, own[2]->mac));
    EXPECT_THAT(Listed(machine, kListPanAdapters), ElementsAre(pan[0]->mac, pan[1]->mac, pan[2]->mac));

    machine.RemoveAdapter(*own[1]);
    EXPECT_THAT(Listed(machine), ElementsAre(own[0]->mac, own[2]->mac, own[3]->mac));
}

using Notifications = MachineTest;

TEST_F(Notifications, BecomeNamedEventsAndProviderEvents)
{
    machine.AddAdapter();
    const Adapter& adapter = machine.AddAdapter();
    const struct {
        DWORD source;
        DWORD code;
        std::vector<std::string> pulses = {};
        uint32_t providerCode = 0;
        uint32_t dot1xType = 0;
        Bytes data = {};
    } cases[] = {
        {kAcm, 1, {"OLVAST_XP_REG_MON_EVENT"}},
        {kAcm, 2, {"OLVAST_XP_REG_MON_EVENT"}},
        {kAcm, 7, {"OLVAST_END_SCAN_EVENT"}, 0x10A},
        {kAcm, 9, {"OLVAST_CONN_START_EVENT"}, 0x404},
        {kAcm, 10, {"OLVAST_CONN_END_EVENT"}, 0x405},
        {kAcm, 11, {"OLVAST_PROFILE_FAIL_EVENT"}, 0x105, 9},
        {kAcm, 12, {"TAVRIX_WLAN_NETWORK_EXCLUDE_EVT"}},
        {kAcm, 15, {"TAVRIX_WLAN_PROFILE_UPDATE_EVENT"}},
        {kAcm, 16},
        {kAcm, 17, {"TAVRIX_WLAN_PROFILE_UPDATE_EVENT"}},
        {kMsm, 1, {"OLVAST_ASSOC_START_EVENT"}, 0x400, 5},
        {kMsm, 2, {"OLVAST_LINK_UP_EVENT"}, 0x100, 3},
        {kMsm, 3},
        {kMsm, 4, {}, 0, 7},
        {kMsm, 5, {"OLVAST_ROAM_START_EVENT"}, 0x401},
        {kMsm, 6, {"OLVAST_ROAM_END_EVENT"}, 0x402},
        {kMsm, 7, {"OLVAST_RF_TOGGLE_EVENT"}, 0x102},
        {kMsm, 8},
        {kMsm, 9, {"OLVAST_DISASSOC_START_EVENT"}, 0x403},
        {kMsm, 10, {"OLVAST_LINK_DOWN_EVENT"}, 0x101, 9},
        {kMsm, 11, {"OLVAST_LINK_UP_EVENT"}, 0x100, 3},
        {kHosted,
         0x1000,
         {"TAVRIX_STATUS_PAN_SOFT_AP_ON", "OLVAST_NETWORK_STATE_CHANGE_EVENT"},
         0x570,
         0,
         Bytes::Words({1, 2, 0})},
        {kHosted,
         0x1000,
         {"TAVRIX_STATUS_PAN_SOFT_AP_OFF", "OLVAST_NETWORK_STATE_CHANGE_EVENT"},
         0x570,
         0,
         Bytes::Words({2, 1, 0})},
        {kHosted, 0x1000, {"OLVAST_NETWORK_STATE_CHANGE_EVENT"}, 0x570, 0, Bytes(7, 2)},
        {kHosted, 0x1001, {"TAVRIX_STATUS_PAN_SOFT_AP_ON", "OLVAST_PEER_STATE_CHANGE_EVENT"}, 0x571},
        {kHosted, 0x1002, {"OLVAST_RADIO_STATE_CHANGE_EVENT"}, 0x572},
        {0x04, 1},
        {0x20, 2},
        {0x40, 7},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(Format("source %#lx, code %#lx", test.source, test.code));
        machine.pulses.Clear();
        machine.provider.events.Clear();

        machine.wlan.Notify(test.source, test.code, adapter.guid, test.data);

        std::vector<std::string> pulses;
        for (const std::string& name : test.pulses)
            pulses.push_back("Global\\" + name);
        EXPECT_EQ(machine.pulses.All(), pulses);

        std::vector<std::pair<Mac, uint32_t>> published;
        for (const ProviderEvent& event : machine.provider.events.All())
            published.emplace_back(event.mac, event.code);
        EXPECT_EQ(published, decltype(published)(test.providerCode != 0, {adapter.mac, test.providerCode}));

        const Bytes dot1xRecord = Bytes(1040).Put(0, adapter.mac).PutU32(12, test.dot1xType);
        EXPECT_EQ(machine.provider.dot1xRecords.Take(), std::vector<Bytes>(test.dot1xType != 0, dot1xRecord));
    }
}

TEST_F(Notifications, WakeAWaitingProgramButNotForAnotherMakersInterface)
{
    const Adapter& adapter = machine.AddAdapter();
    const EventWaiter waiter("Global\\OLVAST_ROAM_START_EVENT");

    machine.wlan.Notify(kMsm, 5, GUID{});
    EXPECT_EQ(machine.pulses.Count("Global\\OLVAST_ROAM_START_EVENT"), 0u);

    machine.wlan.Notify(kMsm, 5, adapter.guid);
    EXPECT_TRUE(waiter.Woke());
}

TEST_F(Notifications, Dot1xEventsRestFromPreAssociationUntilTheLinkIsLost)
{
    Adapter& adapter = machine.AddAdapter();
    const Outcome step = service.PerformPreAssociate(adapter);
    ASSERT_TRUE(service.WaitForCompletion(step));

    for (const DWORD code : {1, 2, 4, 10})
        machine.wlan.Notify(kMsm, code, adapter.guid);
    EXPECT_THAT(machine.provider.dot1xRecords.All(), IsEmpty());

    machine.wlan.Notify(kMsm, 10, adapter.guid);
    EXPECT_THAT(machine.provider.dot1xRecords.All(), ElementsAre(Bytes(1040).Put(0, adapter.mac).PutU32(12, 9)));
}

// The 802.1X types that the provider hears of while a connection starts, succeeds and ends.
std::vector<uint32_t> Dot1xTypesOfAConnection(Machine& machine, const Adapter& adapter)
{
    machine.provider.dot1xRecords.Clear();
    for (const DWORD code : {1, 2, 4, 10})
        machine.wlan.Notify(kMsm, code, adapter.guid);
    std::vector<uint32_t> types;
    for (const Bytes& record : machine.provider.dot1xRecords.Take())
        types.push_back(record.U32(12));
    return types;
}

TEST_F(Notifications, Dot1xEventsRestNoLongerThanThePreAssociatedAdapterAndTheService)
{
    const auto preAssociate = [&](Adapter& adapter) {
        ASSERT_TRUE(service.WaitForCompletion(service.PerformPreAssociate(adapter)));
    };
    Adapter& removed = machine.AddAdapter();
    preAssociate(removed);
    machine.RemoveAdapter(removed);
    Adapter& next = machine.AddAdapter();
    EXPECT_THAT(Dot1xTypesOfAConnection(machine, next), ElementsAre(5, 3, 7, 9));

    preAssociate(next);
    service.DeinitService();
    ASSERT_EQ(machine.Start(), DWORD{ERROR_SUCCESS});
    ASSERT_EQ(service.InitAdapter(next), DWORD{ERROR_SUCCESS});
    EXPECT_THAT(Dot1xTypesOfAConnection(machine, next), ElementsAre(5, 3, 7, 9));
}

using Control = UnstartedMachineTest;

Bytes ControlInput(uint32_t code, uint32_t dataLength = 0)
{
    return Bytes::Words({code, 0, 0, 0, dataLength});
}

Bytes ControlOutput(size_t size, const Bytes& data = {})
{
    const auto length = static_cast<uint32_t>(data.size());
    return Bytes(size, kUnwritten).PutU8(0, 0).Put(4, Bytes::Words({1, 0, length})).Put(20, data);
}

TEST_F(Control, BuffersTooShortForWhatTheyClaimAreRefusedUntouched)
{
    machine.Start();
    Adapter& adapter = machine.AddAdapter();
    for (const uint32_t code : {4100, 4101}) {
        for (const Bytes& input : {ControlInput(code).Slice(0, 19), ControlInput(code, 2).AddU8(0),
                                   ControlInput(code, 0xFFFFFFEC), ControlInput(code, 0xFFFFFFFF)}) {
            const ControlReply reply = service.Control(adapter, input, 64);
            EXPECT_EQ(reply.result, DWORD{ERROR_INVALID_PARAMETER}) << input.Hex();
            EXPECT_EQ(reply.output.From(1), Bytes(63, kUnwritten));
        }

        const ControlReply reply = service.Control(adapter, ControlInput(code), 19);
        EXPECT_EQ(reply.result, DWORD{ERROR_MORE_DATA});
        EXPECT_EQ(reply.bytesReturned, 20u);
        EXPECT_EQ(reply.output.From(1), Bytes(18, kUnwritten));
    }
}

TEST_F(Control, AdapterIsToldItsOwnVirtualStation)
{
    machine.Start();
    Adapter& without = machine.AddAdapter();
    Adapter& physical = machine.AddAdapter();
    machine.AddVirtualStation(machine.AddAdapter());
    const Adapter& station = machine.AddVirtualStation(physical);

    const auto expect = [&](Adapter& adapter, DWORD outputSize, const Bytes& data) {
        const ControlReply reply = service.Control(adapter, ControlInput(4101), outputSize);
        EXPECT_EQ(reply.result, DWORD{ERROR_SUCCESS});
        EXPECT_EQ(reply.bytesReturned, 20 + data.size());
        EXPECT_EQ(reply.output, ControlOutput(outputSize, data));
    };
    expect(physical, 36, BytesOf(station.guid));
    expect(physical, 35, {});
    expect(without, 36, {});
    machine.SetWindowsVersion(kWindowsVista);
    expect(physical, 36, {});
}

} // namespace
} // namespace sim
