#include "sim/plugins.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kInvalidRequest = 285535;
constexpr uint32_t kGeneralFailure = 285583;
constexpr uint32_t kOidProbeRequestElement = 0xFF100060;

constexpr uint32_t kGetConfigData = 965;
constexpr unsigned kConfigDataSlot = 16;
constexpr size_t kConfigDataSize = 22404;

// No two nearby bytes alike, and no repetition at the length of a piece.
Bytes Pattern(size_t size, uint8_t first = 1)
{
    Bytes bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<uint8_t>(first + index % 251);
    return bytes;
}

struct Bridge {
    uint32_t code;
    unsigned slot;
    size_t requestSize;
    size_t replySize;
    std::vector<uint32_t> values;
    bool opensSession;
};

// The request's data is Pattern(requestSize, 7).
const Bridge kBridges[] = {
    {961, 13, 0, 3288, {}, false}, {962, 14, 0, 2968, {}, false}, {963, 19, 0, 30, {8}, false},
    {964, 8, 856, 0, {}, true},    {966, 15, 0, 2488, {}, false}, {967, 11, 2, 0, {8, 1}, false},
    {968, 10, 0, 0, {}, false},    {969, 9, 0, 0, {1}, true},     {970, 17, 164, 0, {}, true},
    {972, 18, 3660, 0, {}, false}, {979, 12, 1, 0, {7}, false},
};

void ExpectFailure(const Reply& reply, uint32_t status = kGeneralFailure)
{
    EXPECT_EQ(std::tuple(reply.flag, reply.status, reply.length), std::tuple(0u, status, 0u));
}

class SimpleConfig : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(service.InitAdapter(adapter), DWORD{ERROR_SUCCESS});
    }

    Reply Ask(uint32_t code, const Bytes& data = {})
    {
        plugin.calls.Clear();
        return machine.Request(adapter, code, data);
    }

    Reply Ask(const Bridge& bridge) { return Ask(bridge.code, Pattern(bridge.requestSize, 7)); }

    Plugin& plugin = InstallPlugin(machine, kSimpleConfigPlugin);
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
};

TEST_F(SimpleConfig, EachRequestReachesItsSlotAndBringsItsRecordBack)
{
    for (const Bridge& bridge : kBridges) {
        SCOPED_TRACE(bridge.code);
        plugin.Answer(bridge.slot, Pattern(bridge.replySize));

        const Reply reply = Ask(bridge);

        EXPECT_TRUE(reply.Succeeded());
        EXPECT_EQ(reply.data, Pattern(bridge.replySize));
        ASSERT_EQ(plugin.Slots(),
                  (bridge.opensSession ? std::vector{Plugin::kStart, bridge.slot} : std::vector{bridge.slot}));
        const PluginCall call = plugin.Calls(bridge.slot)[0];
        EXPECT_EQ(call.values, bridge.values);
        EXPECT_EQ(call.data, bridge.values.empty() ? Pattern(bridge.requestSize, 7) : Bytes());
        for (const PluginCall& start : plugin.Calls(Plugin::kStart))
            EXPECT_EQ(start.data, Bytes(56).Put(24, adapter.mac));
    }

    Ask(967, {0, 9});
    EXPECT_THAT(plugin.Calls(11).at(0).values, ElementsAre(9, 0));
}

TEST_F(SimpleConfig, APluginsFailureIsTheRequestsFailure)
{
    for (const Bridge& bridge : kBridges) {
        SCOPED_TRACE(bridge.code);
        plugin.Fail(bridge.slot, S_FALSE);
        ExpectFailure(Ask(bridge));
    }
}

TEST_F(SimpleConfig, NothingFollowsASessionThatDidNotOpen)
{
    plugin.Fail(Plugin::kStart);
    for (const Bridge& bridge : kBridges) {
        if (!bridge.opensSession)
            continue;
        SCOPED_TRACE(bridge.code);
        ExpectFailure(Ask(bridge));
        EXPECT_THAT(plugin.Slots(), ElementsAre(Plugin::kStart));
    }
}

TEST_F(SimpleConfig, ARecordThatIsCutShortNeverReachesThePlugin)
{
    for (const Bridge& bridge : kBridges) {
        if (bridge.requestSize < 2)
            continue;
        SCOPED_TRACE(bridge.code);
        ExpectFailure(Ask(bridge.code, Pattern(bridge.requestSize - 1)), kInvalidRequest);
        EXPECT_THAT(plugin.Slots(), IsEmpty());
    }
}

TEST_F(SimpleConfig, TheConfigurationRecordIsFetchedOnceAndHandedOutInPieces)
{
    plugin.Fail(kConfigDataSlot);
    ExpectFailure(Ask(kGetConfigData));
    plugin.On(kConfigDataSlot, {});

    for (const uint8_t round : {1, 2}) {
        plugin.Answer(kConfigDataSlot, Pattern(kConfigDataSize, round));
        Bytes record;
        for (int piece = 0; piece < 15; ++piece) {
            const Reply reply = Ask(kGetConfigData);
            EXPECT_TRUE(reply.Succeeded());
            EXPECT_EQ(reply.length, piece < 14 ? 1500u : 1404u);
            EXPECT_EQ(plugin.Slots().size(), piece == 0);
            record.Add(reply.data);
        }
        EXPECT_TRUE(record == Pattern(kConfigDataSize, round));
    }
}

// A session that does not open leaves nothing to end; one whose next step fails is ended.
TEST_F(SimpleConfig, ASessionThatFailsIsEndedAndKeepsTheLastSessionsRecord)
{
    const Bytes record = Pattern(kConfigDataSize, 1);
    plugin.Answer(kConfigDataSlot, record);
    Ask(kGetConfigData);
    plugin.Answer(kConfigDataSlot, Pattern(kConfigDataSize, 2));

    size_t piece = 1;
    for (const Bridge& bridge : kBridges) {
        if (!bridge.opensSession)
            continue;
        for (const unsigned failing : {Plugin::kStart, bridge.slot}) {
            SCOPED_TRACE(testing::Message() << bridge.code << " with slot " << failing << " failing");
            plugin.Fail(failing, S_FALSE);
            const std::vector<unsigned> called = failing == Plugin::kStart
                                                     ? std::vector{Plugin::kStart}
                                                     : std::vector{Plugin::kStart, bridge.slot, Plugin::kStop};
            ExpectFailure(Ask(bridge));
            EXPECT_EQ(plugin.Slots(), called);
            plugin.On(failing, {});

            EXPECT_EQ(Ask(kGetConfigData).data, record.Slice(1500 * piece++, 1500));
            EXPECT_THAT(plugin.Slots(), IsEmpty()) << "the record is not fetched again";
        }
    }
}

TEST_F(SimpleConfig, ANewSessionDropsTheRestOfTheLastSessionsRecord)
{
    plugin.Answer(kConfigDataSlot, Pattern(kConfigDataSize, 1));
    Ask(kGetConfigData);

    Ask(964, Bytes(856));
    plugin.Answer(kConfigDataSlot, Pattern(kConfigDataSize, 2));

    EXPECT_EQ(Ask(kGetConfigData).data, Pattern(1500, 2));
}

TEST_F(SimpleConfig, AnArrivingAdapterPutsThePluginsElementIntoItsProbeRequests)
{
    plugin.Answer(31, Pattern(258));

    const Adapter& station = machine.AddAdapter(Generation::Harvo);
    const Adapter& virtualStation = machine.AddVirtualStation(adapter);

    EXPECT_THAT(station.driver.Sets(kOidProbeRequestElement),
                ElementsAre(Bytes(265).PutU32(0, 258).Put(4, Pattern(258))));
    EXPECT_EQ(station.driver.Requests(kOidProbeRequestElement).at(0).blockLength, 258u + 19);
    EXPECT_THAT(virtualStation.driver.Sets(kOidProbeRequestElement), IsEmpty());
}

TEST_F(SimpleConfig, AVirtualStationLeavesTheProbeRequestSwitchesUnanswered)
{
    const Adapter& virtualStation = machine.AddVirtualStation(adapter);
    plugin.calls.Clear();
    for (const uint32_t code : {38, 39}) {
        Client first(0);
        first.Post(first.Block(virtualStation.mac, code, Pattern(4)));
        // The lower slot is served first, so its reply would have come before this one's.
        EXPECT_TRUE(Client(1).Send(virtualStation.mac, 961).Answered());
        EXPECT_FALSE(first.Receive(0).Answered()) << code;
    }
    EXPECT_THAT(plugin.Calls(33), IsEmpty());
    EXPECT_THAT(virtualStation.driver.Requests(kOidProbeRequestElement), IsEmpty());
}

TEST_F(SimpleConfig, ClientsSwitchTheProbeRequestElementOnAndOff)
{
    const Bytes none(7);
    const struct {
        uint32_t code;
        Bytes element;
        long result;
        Bytes sent;
    } cases[] = {
        {38, Pattern(9), S_OK, Bytes(16).PutU32(0, 9).Put(4, Pattern(9))},
        {39, {}, S_OK, none},
        {38, Pattern(259), S_OK, none},
        {38, Pattern(9), E_FAIL, none},
    };
    for (const auto& c : cases) {
        plugin.Answer(33, c.element);
        plugin.Fail(33, c.result);
        EXPECT_TRUE(Ask(c.code, Pattern(4)).Succeeded());
        EXPECT_EQ(plugin.Calls(33).at(0).data, Pattern(4));
        EXPECT_THAT(plugin.Calls(33).at(0).values, ElementsAre(c.code == 38));
        EXPECT_EQ(adapter.driver.Stored(kOidProbeRequestElement), c.sent);
    }

    adapter.driver.FailWithStatus(kOidProbeRequestElement, 7);
    ExpectFailure(Ask(38), 285582);
}

using WithoutSimpleConfig = MachineTest;

TEST_F(WithoutSimpleConfig, ItsRequestsFailAndTheProbeRequestSwitchesGetNoReply)
{
    const Adapter& adapter = machine.AddAdapter();
    for (const Bridge& bridge : kBridges)
        ExpectFailure(machine.Request(adapter, bridge.code, Bytes(bridge.requestSize)));
    ExpectFailure(machine.Request(adapter, kGetConfigData));

    machine.traces.Clear();
    Client client(1);
    client.Post(client.Block(adapter.mac, 38));
    ASSERT_TRUE(machine.traces.WaitForText("Unable to get Simpel Config Plugin"));
    // Requests are served in turn, so the reply would have come before this one's.
    machine.Request(adapter, 961);
    EXPECT_FALSE(client.Receive(0).Answered());
    EXPECT_THAT(adapter.driver.Requests(kOidProbeRequestElement), IsEmpty());
}

} // namespace
} // namespace sim
