#include "sim/connection.h"
#include "tests/adapters/plugin_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

constexpr uint32_t kStandardOid = 0x0D010999;
constexpr uint32_t kPrivateOid = 0xFF100999;
constexpr uint32_t kOidDefaultKeyId = 0x0E01018A;
constexpr uint32_t kOidDefaultKey = 0x0E01018B;

using PluginServices = AdapterWithPlugin;

TEST_F(PluginServices, AnOidRequestGetsItsEnvelopeAndForAPrivateOidItsHeader)
{
    const Bytes input = {1, 2, 3, 4, 5};
    const Bytes answer = {9, 8, 7};
    const struct {
        uint32_t kind;
        uint32_t oid;
        Bytes afterOid;
        Bytes returned;
    } cases[] = {
        {kSet, kStandardOid, Bytes::Words({2}).Add(input), input},
        {kSet, kPrivateOid, Bytes::Words({2, 17, 2, 0}).Add(input), input},
        {kQuery, kStandardOid, Bytes::Words({1}).Add(Bytes(3)), answer},
        {kQuery, kPrivateOid, Bytes::Words({1, 15, 1, 0}).Add(Bytes(3)), answer},
        {kMethod, kStandardOid, Bytes::Words({7}).Add(input), answer},
        {kMethod, kPrivateOid, Bytes::Words({7, 17, 7, 0}).Add(input), answer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        driver.On(c.oid, [&](const OidRequest&) { return OidReply{answer}; });
        const HostAnswer reply = plugin.Oid(adapter.mac, c.kind, c.oid, input, 3);
        EXPECT_THAT(ResultAndCount(reply), Pair(0, c.returned.size()));
        EXPECT_EQ(reply.data, c.returned);
        EXPECT_EQ(driver.requests.Take().at(0).raw, Bytes::Words({c.oid}).Add(c.afterOid));
    }

    EXPECT_EQ(plugin.Oid(adapter.mac, 3, kStandardOid, input, 3).result, ERROR_INVALID_PARAMETER);
    EXPECT_THAT(driver.requests.All(), IsEmpty());
}

TEST_F(PluginServices, NoMoreIsCopiedBackThanTheBufferHoldsOrTheDriverReturned)
{
    constexpr unsigned kOidCtrl = 4;
    constexpr uint32_t kUntouched = 77;
    const struct {
        uint32_t kind;
        DWORD returnedSize;
        uint32_t count;
        size_t copied;
    } cases[] = {{kQuery, 5000, 4, 4}, {kMethod, 20 + 8, 4, 4}, {kQuery, 20 + 3, 3, 3}, {kQuery, 19, kUntouched, 0}};
    driver.On(kPrivateOid, [](const OidRequest&) { return OidReply{Bytes(64, 0xAB)}; });
    for (const auto& c : cases) {
        driver.LieAboutSize(kPrivateOid, c.returnedSize);
        Bytes buffer(16, 0x11);
        uint32_t count = kUntouched;
        EXPECT_EQ(
            plugin.CallHost(kOidCtrl, plugin.Context(adapter.mac), c.kind, kPrivateOid, buffer.data(), 8, 4, &count),
            0);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(buffer, Bytes(16, 0x11).Put(0, Bytes(c.copied, 0xAB)));
    }
}

TEST_F(PluginServices, TheDriversFailureIsThePlugins)
{
    driver.FailWithStatus(kPrivateOid, 5);
    EXPECT_THAT(ResultAndCount(Set(kPrivateOid, {1})), Pair(ERROR_GEN_FAILURE, 0));
    EXPECT_THAT(ResultAndCount(Query(kPrivateOid, 4)), Pair(ERROR_GEN_FAILURE, 0));

    driver.FailTransport(kStandardOid, ERROR_MORE_DATA);
    EXPECT_THAT(ResultAndCount(Set(kStandardOid, {1})), Pair(ERROR_MORE_DATA, 0));
    EXPECT_EQ(driver.Requests(kStandardOid).size(), 1u) << "a set is never probed";
}

TEST_F(PluginServices, TheSizeOfALongAnswerIsFoundByDoublingUpToAMebibyte)
{
    const struct {
        uint32_t capacity;
        size_t needed;
        long result;
        uint32_t count;
        std::vector<size_t> tried;
    } cases[] = {
        {100, 5000, ERROR_INSUFFICIENT_BUFFER, 5016, {100, 2048, 4096, 8192}},
        {3000, 5000, ERROR_INSUFFICIENT_BUFFER, 5016, {3000, 6000}},
        {0x40000, 0x100001, ERROR_MORE_DATA, 0, {0x40000, 0x80000, 0x100000}},
    };
    for (const auto& c : cases) {
        std::vector<size_t> tried;
        driver.On(kStandardOid, [&](const OidRequest& request) {
            if (tried.emplace_back(request.data.size()) < c.needed)
                return OidReply{.error = ERROR_MORE_DATA};
            return OidReply{.data = Bytes(c.needed, 0xAB), .returnedSize = 8 + c.needed};
        });
        const HostAnswer answer = Query(kStandardOid, c.capacity);
        EXPECT_THAT(ResultAndCount(answer), Pair(c.result, c.count));
        EXPECT_EQ(std::ranges::count(answer.data, 0xAB), 0);
        EXPECT_EQ(tried, c.tried);
    }
}

TEST_F(PluginServices, AMethodKeepsItsInputWhileItIsProbed)
{
    const Bytes input(1500, 0x5A);
    driver.On(kPrivateOid, [](const OidRequest& request) {
        return OidReply{.error = request.blockLength < 4000 ? DWORD{ERROR_MORE_DATA} : DWORD{ERROR_NOT_READY}};
    });

    EXPECT_EQ(plugin.Oid(adapter.mac, kMethod, kPrivateOid, input, 10).result, ERROR_NOT_READY);

    std::vector<uint32_t> lengths;
    for (const OidRequest& request : driver.requests.All()) {
        EXPECT_TRUE(request.data == input);
        lengths.push_back(request.blockLength - 12);
    }
    EXPECT_THAT(lengths, ElementsAre(1500, 3000, 6000));
}

TEST_F(PluginServices, KeysGoThroughTheServiceWhenTheyAreWhole)
{
    const Bytes defaultKey = Bytes(22).PutU32(4, 2).PutU16(20, 13).Add(Bytes(13, 0x4B));
    const struct {
        uint32_t oid;
        Api api;
        Bytes good;
        uint32_t value;
        std::vector<Bytes> bad;
    } cases[] = {
        {kOidDefaultKeyId, Api::SetDefaultKeyId, Bytes::Words({2}), 2, {Bytes(2), Bytes(5)}},
        {kOidDefaultKey, Api::SetDefaultKey, defaultKey, DOT11_DIR_BOTH, {Bytes(23), Bytes(defaultKey).PutU16(20, 14)}},
        {kOidKeyMappingKey, Api::SetKeyMappingKey, KeyMappingKey(1), 0, {Bytes(23), KeyMappingKey(1).PutU16(18, 17)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.oid);
        for (const Bytes& bad : c.bad)
            EXPECT_THAT(ResultAndCount(Set(c.oid, bad)), Pair(ERROR_BAD_LENGTH, 0));
        EXPECT_THAT(ResultAndCount(Set(c.oid, c.good)), Pair(0, c.good.size()));

        const auto calls = service.Calls(c.api);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].adapter, adapter.Handle());
        EXPECT_EQ(calls[0].value, c.value);
        EXPECT_EQ(calls[0].data, c.oid == kOidDefaultKeyId ? Bytes() : c.good);

        service.Fail(c.api, ERROR_INVALID_STATE);
        EXPECT_THAT(ResultAndCount(Set(c.oid, c.good)), Pair(ERROR_INVALID_STATE, 0));
    }
    EXPECT_THAT(driver.requests.All(), IsEmpty());
}

TEST_F(PluginServices, TcpipRequestsNeedRoomForTheirRecords)
{
    constexpr long kNotServed = 0x80090302;
    const struct {
        uint32_t code;
        size_t input;
        uint32_t capacity;
        long result;
        uint32_t length;
    } cases[] = {
        {0, 0, 300, S_OK, 296},     {0, 0, 295, E_FAIL, 295}, {1, 0, 2000, S_OK, 1484},
        {1, 0, 1483, E_FAIL, 1483}, {2, 300, 0, E_FAIL, 0},   {3, 0, 0, S_OK, 0},
        {4, 0, 1, E_FAIL, 1},       {4, 8, 0, E_FAIL, 0},     {5, 8, 8, kNotServed, 8},
    };
    for (const auto& c : cases) {
        const HostAnswer answer = plugin.Request(adapter.mac, c.code, Bytes(c.input), c.capacity);
        EXPECT_THAT(ResultAndCount(answer), Pair(c.result, c.length)) << c.code;
    }
}

TEST_F(PluginServices, APluginReadsLooksUpAndChangesAddresses)
{
    constexpr long kNotApplied = 281517;
    constexpr size_t kAddressOffset = 12;
    machine.network.GrantLease(adapter.guid);
    const auto isHeld = [&](const char* text) { return plugin.Request(adapter.mac, 4, Bytes::FromText(text), 1).data; };

    EXPECT_EQ(plugin.Request(adapter.mac, 0, {}, 296).data.Text(kAddressOffset), "10.0.0.5");
    EXPECT_EQ(isHeld("10.0.0.5"), Bytes{1});
    EXPECT_EQ(isHeld("10.0.0.6"), Bytes{0});

    const Key key = kTcpipInterfacesKey / adapter.guidText;
    const Bytes settings = Bytes(296).PutText(kAddressOffset, "10.0.0.9").PutText(37, "255.0.0.0");
    EXPECT_EQ(plugin.Request(adapter.mac, 2, settings).result, S_OK);
    EXPECT_EQ(key.Get("IPAddress").value().data.Text(0), "10.0.0.9");
    key.Delete();
    EXPECT_EQ(plugin.Request(adapter.mac, 2, settings).result, kNotApplied);
}

TEST_F(PluginServices, LinkChangesAndMicFailuresReachThePluginButARadioToggleIsNoMicFailure)
{
    constexpr uint16_t kRadioToggle = 9;
    ReportLink(machine, adapter, true);
    driver.Indicate(kRadioToggle, {1});
    service.ReceiveIndication(adapter, IndicationTypeTkipMicFailure, {2, 3});
    ReportLink(machine, adapter, false);

    ASSERT_TRUE(plugin.WaitForEvent(3));
    std::vector<std::pair<uint32_t, Bytes>> events;
    for (const PluginCall& call : plugin.Calls(Plugin::kOnEvent))
        events.emplace_back(call.values[0], call.data);
    EXPECT_THAT(events, ElementsAre(Pair(2, Bytes()), Pair(5, Bytes{2, 3}), Pair(3, Bytes())));
    EXPECT_EQ(machine.pulses.Count("Global\\OLVAST_RF_TOGGLE_EVENT"), 1u);
}

TEST_F(PluginServices, AClientReadsTheStatusPluginsStateWhenThereIsOne)
{
    const auto ask = [&] {
        const Reply reply = machine.Request(adapter, 827);
        return std::tuple(reply.flag, reply.status, reply.data);
    };
    const auto failure = std::tuple(0u, 285583u, Bytes());
    EXPECT_EQ(ask(), failure);

    Plugin& status = InstallPlugin(machine, kStatusPlugin);
    ASSERT_EQ(machine.Restart(), DWORD{ERROR_SUCCESS});
    status.Answer(Plugin::kGetState, Bytes::Words({6}));
    EXPECT_EQ(ask(), std::tuple(1u, 0u, Bytes::Words({6})));

    status.Fail(Plugin::kGetState);
    EXPECT_EQ(ask(), failure);
}

} // namespace
} // namespace sim
