#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint16_t kConnectionEvent = 53;
constexpr uint32_t kGetEventCounters = 36;
constexpr uint32_t kRecordLevel = 52;

constexpr uint32_t kModeB = 621;
constexpr uint32_t kMaskB = 622;
constexpr uint32_t kModeA = 623;
constexpr uint32_t kMaskA = 624;

constexpr uint32_t kConnected = 0;
constexpr uint32_t kConnectFailed = 1;
constexpr uint32_t kRoamStarted = 2;
constexpr uint32_t kRoamCandidates = 3;
constexpr uint32_t kAuthenticated = 8;

constexpr uint64_t kTime = 0x0123456789ABCDEF;
constexpr Mac kBssid = {2, 3, 4, 5, 6, 7};
const std::string kSsid(32, 's');

// The data of an event up to the fields of its kind; then with the two ways in which those begin.
Bytes Head(uint32_t kind)
{
    return Bytes(20, 0xEE).PutU32(0, kind).PutU64(8, kTime);
}

Bytes PeerEvent(uint32_t kind, uint16_t value = 0x0A0B)
{
    return Head(kind).Add(kBssid).AddU16(value);
}

Bytes NetworkEvent(uint32_t kind, uint32_t value)
{
    return Head(kind).Add(kBssid).AddText(kSsid).AddU16(0x0A0B).AddU32(value);
}

Bytes PeerRecord(uint32_t type)
{
    return Bytes(352).PutU32(0, type).Put(4, kBssid).PutU64(312, kTime);
}

Bytes NetworkRecord(uint32_t type)
{
    return PeerRecord(type).PutText(10, kSsid).PutU16(44, 0x0A0B);
}

class ConnectionLog : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(service.InitAdapter(adapter), DWORD{ERROR_SUCCESS});
        machine.settings.Set(kModeA, 1);
        machine.settings.Set(kMaskA, 2);
    }

    std::vector<TraceRecord> Log(const Bytes& event)
    {
        machine.traces.Clear();
        adapter.driver.Indicate(kConnectionEvent, event);
        return machine.traces.Where([](const TraceRecord& record) { return record.level == kRecordLevel; });
    }

    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
};

TEST_F(ConnectionLog, EachKindOfEventBecomesItsRecordUnlessItIsCutShort)
{
    const struct {
        Bytes event;
        uint32_t id;
        Bytes record;
    } cases[] = {
        {NetworkEvent(0, 77), 0x4EBE5, NetworkRecord(1).PutU32(48, 77)},
        {NetworkEvent(1, 2), 0x8004E3EC, NetworkRecord(2).PutText(52, "CNCT_ASSOC_REFUSED")},
        {NetworkEvent(1, 7), 0x8004E3EC, NetworkRecord(2)},
        {NetworkEvent(4, 77).AddU32(88), 0x4EBE8, NetworkRecord(5).PutU32(336, 77).PutU32(48, 88)},
        {PeerEvent(6).AddU32(77), 0x4E3E3, PeerRecord(8).PutU16(44, 0x0A0B).PutU32(48, 77)},
        {PeerEvent(7, 15), 0x8004E3ED, PeerRecord(9).PutText(52, "REASON_4WAY_HANDSHAKE_TO")},
        {PeerEvent(7, 10), 0x8004E3ED, PeerRecord(9)},
        {PeerEvent(8), 0x4E3E4, PeerRecord(7).PutU16(44, 0x0A0B)},
        {PeerEvent(9, 35), 0x8004E3EE, PeerRecord(10).PutText(52, "REASON_DISASSOC_OUT_TXOPS")},
        {NetworkEvent(10, 0x4000000), 0x4EBEA, NetworkRecord(11).PutText(52, "WEV_EXCLUDE_LIST_REASON_DHCP_FAILURE")},
        {NetworkEvent(10, 0x3), 0x4EBEA, NetworkRecord(11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event.U32(0));
        const auto records = Log(c.event);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(std::tuple(records[0].handle, records[0].id, records[0].timeStamp),
                  std::tuple(TraceLog::kHandle, c.id, kTime));
        EXPECT_EQ(records[0].data, c.record);
        EXPECT_THAT(Log(c.event.Slice(0, c.event.size() - 1)), IsEmpty());
    }
    for (const Bytes& event : {NetworkEvent(5, 0), NetworkEvent(11, 0), Bytes()})
        EXPECT_THAT(Log(event), IsEmpty());
}

TEST_F(ConnectionLog, TheUsersSettingsChooseWhatIsLoggedAndOnlyLoggedFailuresAreCounted)
{
    const struct {
        std::optional<uint32_t> modeA, maskA, modeB, maskB;
        bool basic;
        bool detailed;
    } cases[] = {
        {{}, {}, {}, {}, false, false}, {0, 3, 0, 3, false, false}, {1, 1, 1, 3, true, false},
        {1, 4, 1, 3, false, false},     {2, 3, 1, 1, true, false},  {0, 0, 1, 2, true, true},
        {2, 3, 2, 3, false, false},
    };
    uint32_t failures = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        machine.settings.Set(kModeA, c.modeA);
        machine.settings.Set(kMaskA, c.maskA);
        machine.settings.Set(kModeB, c.modeB);
        machine.settings.Set(kMaskB, c.maskB);

        EXPECT_EQ(Log(NetworkEvent(kConnected, 0)).size(), c.basic);
        EXPECT_EQ(Log(NetworkEvent(kConnectFailed, 7)).size(), c.basic);
        EXPECT_EQ(Log(PeerEvent(kAuthenticated)).size(), c.detailed);

        failures += c.basic;
        EXPECT_EQ(machine.Request(adapter, kGetEventCounters).data, Bytes(28).PutU32(0, failures));
    }
    EXPECT_EQ(machine.settings.openHandles, 0);
    HANDLE token = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) << "still the console user";
}

TEST_F(ConnectionLog, OnlyEveryHundredthRoamIsLogged)
{
    std::vector<Bytes> logged;
    for (uint32_t roam = 1; roam <= 250; ++roam) {
        for (const TraceRecord& record : Log(NetworkEvent(kRoamStarted, roam).AddU16(0x0C0D).AddU32(99).AddU32(1))) {
            EXPECT_EQ(record.id, 0x4EBE6u);
            logged.push_back(record.data);
        }
    }
    const Bytes record = NetworkRecord(3).PutU32(340, 0x0C0D).PutU32(344, 99).PutText(52, "Missed Beacons");
    EXPECT_THAT(logged, ElementsAre(Bytes(record).PutU32(48, 100), Bytes(record).PutU32(48, 200)));
}

TEST_F(ConnectionLog, RoamCandidatesAreLoggedAsFarAsTheEventHoldsThem)
{
    const auto candidate = [](uint8_t mark) { return Bytes(kBssid).Add(Bytes(16, mark)).AddU32(mark); };
    const Bytes candidates = candidate(1).Add(candidate(2)).Add(Bytes(25, 3));

    for (const auto& [claimed, expected] : {std::pair(1u, 1u), {0xFFFFFFFF, 2u}}) {
        const auto records = Log(Head(kRoamCandidates).AddU32(claimed).Add(candidates));
        ASSERT_EQ(records.size(), expected);
        EXPECT_EQ(records.back().id, 0x4EBE7u);
        EXPECT_EQ(records.back().data, PeerRecord(4).PutU32(48, expected).Put(320, Bytes(16, expected)));
    }
}

} // namespace
} // namespace sim
