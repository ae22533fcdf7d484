#include "sim/connection.h"
#include "tests/adapters/plugin_fixture.h"

#include <functional>

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

constexpr uint32_t kSetAssociationInfo = 0xFF000003;
constexpr uint32_t kSendPacket = 0xFFFFFF01;
constexpr uint32_t kOidAssociationInfo = 0xFF100140;
constexpr uint32_t kOidSendPacket = 0xFF100142;

constexpr uint16_t kAssociationStart = 39;
constexpr uint16_t kAssociationComplete = 40;
constexpr uint16_t kPacketSent = 41;
constexpr uint16_t kRoamStart = 49;

constexpr uint64_t kToken = 0x1122334455667788;

Bytes Notification(uint16_t type, const Bytes& data)
{
    return Bytes().AddU16(type).AddU16(static_cast<uint16_t>(data.size())).Add(data);
}

Bytes Packet(uint64_t token)
{
    return Bytes().PutU64(0, token).AddU32(6).AddU32(0xEEEEEEEE).AddU32(3).Add(Bytes{1, 2, 3});
}

Bytes Unconfirmed(uint64_t token)
{
    return Notification(0xFF07, Bytes(48).PutU64(0, token).PutU32(8, 2));
}

// An association start with the elements "SS", one that completes with parts "AAA" and "BBBB", and the record that the
// plug-in gets for the completion, with the elements of the start given.
const Bytes kStart = Bytes(44, 0xEE).AddU32(53).AddU32(2).AddText(".SS.");
const Bytes kComplete = Bytes::Words({11, 0xEEEE0022, 33, 0xEEEE0504, 37, 3, 33, 4}).AddText(".BBBBAAA");

Bytes CompletionWith(const std::string& ofStart)
{
    const auto length = static_cast<uint32_t>(ofStart.size());
    return Notification(0xFF02,
                        Bytes::Words({11, 0x22, 33, 0x0504, 40, 3, 43, 4, 47, length}).AddText("AAABBBB" + ofStart));
}

class PluginChannel : public AdapterWithPlugin {
protected:
    // Those since the last call. Events arrive in order, so they are all there when one posted after them is.
    std::vector<Bytes> TakeNotifications()
    {
        constexpr uint32_t kCandidatesEvent = 7;
        constexpr uint32_t kNotificationEvent = 9;
        service.ReceiveIndication(adapter, IndicationTypePmkidCandidateList, {0});
        EXPECT_TRUE(plugin.WaitForEvent(kCandidatesEvent));
        std::vector<Bytes> records;
        for (const PluginCall& call : plugin.Events(kNotificationEvent))
            records.push_back(call.data);
        plugin.calls.Clear();
        return records;
    }

    std::vector<Bytes> KeysSet()
    {
        std::vector<Bytes> keys;
        for (const Call& call : service.Calls(Api::SetKeyMappingKey))
            keys.push_back(call.data);
        return keys;
    }
};

TEST_F(PluginChannel, ThePluginsCodesBecomeTheDriversOids)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0xFF000004, 0xFF100145}, {0xFF000005, 0xFF100143}, {0xFF000006, 0xFF100144}, {0xFF000008, 0xFF100141},
        {0xFF00000A, 0xFF100147}, {0xFF00000B, 0xFF100151}, {0xFF000017, 0xFF100152}, {0xFF000018, 0xFF100148},
        {0xFF000019, 0xFF100150}, {0xFF00001A, 0xFF100149},
    };
    for (const auto& [code, oid] : cases) {
        const Bytes data = Bytes::Words({code});
        EXPECT_EQ(Set(code, data).result, 0);
        EXPECT_THAT(driver.Sets(oid), ElementsAre(data));
        EXPECT_EQ(Query(code, 4).data, data);
    }
}

TEST_F(PluginChannel, TwoNumbersAreAnsweredWithoutTheDriver)
{
    for (const auto& [code, number] : {std::pair(0xFF00001Bu, 16u), {0x0D010320u, 7u}}) {
        EXPECT_EQ(Query(code, 8).data, Bytes::Words({number}));
        EXPECT_EQ(Query(code, 4).result, 0);
        EXPECT_THAT(ResultAndCount(Query(code, 3)), Pair(ERROR_INSUFFICIENT_BUFFER, 4));
        EXPECT_EQ(Set(code, Bytes(4)).result, ERROR_INVALID_FUNCTION);
    }
    EXPECT_THAT(driver.requests.All(), IsEmpty());
}

TEST_F(PluginChannel, AssociationInfoIsRepackedForTheDriver)
{
    EXPECT_EQ(Set(kSetAssociationInfo, Bytes::Words({32, 11, 0xEEEE0022, 33, 26, 3, 0x0201EEEE, 0xEEEEEE03})).result,
              0);
    EXPECT_THAT(driver.Sets(kOidAssociationInfo), ElementsAre(Bytes::Words({23, 11, 0x22, 33, 3}).Add(Bytes{1, 2, 3})));
}

TEST_F(PluginChannel, ABufferThatPointsOutsideItselfIsRefused)
{
    const std::pair<uint32_t, Bytes> cases[] = {
        {kSetAssociationInfo, Bytes::Words({20, 0, 0, 0, 0})},
        {kSetAssociationInfo, Bytes::Words({24, 0, 0, 0, 24, 0, 0})},
        {kSetAssociationInfo, Bytes::Words({28, 0, 0, 0, 24, 5, 0})},
        {kSetAssociationInfo, Bytes::Words({28, 0, 0, 0, 0xFFFFFFFE, 4, 0})},
        {kSendPacket, Bytes(19)},
        {kSendPacket, Packet(kToken).PutU32(16, 4)},
        {kSendPacket, Packet(kToken).PutU32(16, 0xFFFFFFF0)},
    };
    for (const auto& [code, input] : cases) {
        EXPECT_EQ(Set(code, input).result, ERROR_BAD_LENGTH) << input.Hex();
        EXPECT_EQ(Query(code, 64).result, ERROR_INVALID_FUNCTION);
    }
    EXPECT_THAT(driver.requests.All(), IsEmpty());
    EXPECT_THAT(TakeNotifications(), IsEmpty());
}

TEST_F(PluginChannel, DriverEventsReachThePluginUnderItsOwnTypes)
{
    const std::pair<uint16_t, uint16_t> cases[] = {
        {48, 0xFF08}, {49, 0xFF04}, {50, 0xFF05}, {51, 0xFF06}, {52, 0xFF03}};
    for (const auto& [code, type] : cases) {
        driver.Indicate(code, {1, 2, 3});
        EXPECT_THAT(TakeNotifications(), ElementsAre(Notification(type, {1, 2, 3})));
    }
}

TEST_F(PluginChannel, ACompletedAssociationBringsTheElementsOfItsStart)
{
    driver.Indicate(kAssociationComplete, kComplete);
    driver.Indicate(kAssociationStart, kStart);
    driver.Indicate(kAssociationComplete, kComplete);

    EXPECT_THAT(TakeNotifications(),
                ElementsAre(CompletionWith(""), Notification(0xFF01, kStart), CompletionWith("SS")));
}

TEST_F(PluginChannel, NeitherAResetNorABrokenStartLeavesTheElementsOfTheLastStartToAnotherCompletion)
{
    const std::function<void()> ends[] = {[this] { service.AdapterReset(adapter); },
                                          [this] { driver.Indicate(kAssociationStart, Bytes(51)); }};
    for (const auto& end : ends) {
        // Taken first: a reset also drops what is still queued for the plug-ins.
        driver.Indicate(kAssociationStart, kStart);
        EXPECT_THAT(TakeNotifications(), ElementsAre(Notification(0xFF01, kStart)));
        end();
        driver.Indicate(kAssociationComplete, kComplete);
        EXPECT_THAT(TakeNotifications(), ElementsAre(CompletionWith("")));
    }
}

TEST_F(PluginChannel, TheAdaptersOwnStepsOutlastAFloodOfFramesFromTheAirBehindABusyPlugin)
{
    constexpr uint16_t kIappPacketReceived = 48;
    constexpr uint32_t kCandidatesEvent = 7;
    // More than the plug-ins' queue holds.
    constexpr size_t kFlood = 300;
    std::promise<void> release = plugin.HoldFirstEvent(kCandidatesEvent);
    service.ReceiveIndication(adapter, IndicationTypePmkidCandidateList, {0});
    ASSERT_TRUE(plugin.WaitForEvent(kCandidatesEvent));

    for (size_t posted = 0; posted < kFlood; ++posted)
        driver.Indicate(kIappPacketReceived, {1, 2, 3});
    driver.Indicate(kRoamStart, {4});
    driver.Indicate(kAssociationStart, kStart);
    driver.Indicate(kAssociationComplete, kComplete);
    // The held event is done with, and so left out of those taken below.
    plugin.calls.Clear();
    release.set_value();

    std::vector<Bytes> steps;
    for (const Bytes& notification : TakeNotifications()) {
        if (notification.U16(0) != 0xFF08)
            steps.push_back(notification);
    }
    EXPECT_THAT(steps, ElementsAre(Notification(0xFF04, {4}), Notification(0xFF01, kStart), CompletionWith("SS")));
}

TEST_F(PluginChannel, AnEventThatPointsOutsideItselfIsDropped)
{
    const std::pair<uint16_t, Bytes> cases[] = {
        {kAssociationStart, Bytes(51)},
        {kAssociationStart, Bytes(56).PutU32(44, 52).PutU32(48, 5)},
        {kAssociationStart, Bytes(56).PutU32(44, 0xFFFFFFFF).PutU32(48, 2)},
        {kAssociationComplete, Bytes(31)},
        {kAssociationComplete, Bytes(36).PutU32(16, 32).PutU32(20, 5)},
        {kAssociationComplete, Bytes(36).PutU32(24, 4).PutU32(28, 0xFFFFFFFE)},
        // Each part fits the event, but together they are too long for a record's length field.
        {kAssociationComplete, Bytes(40000).PutU32(20, 40000).PutU32(28, 40000)},
        {kPacketSent, Bytes(47)},
    };
    for (const auto& [code, data] : cases)
        driver.Indicate(code, data);
    EXPECT_THAT(TakeNotifications(), IsEmpty());
}

TEST_F(PluginChannel, AConfirmedPacketIsReportedOnceWithItsToken)
{
    const auto confirmation = [](uint64_t slotOrToken) { return Bytes(48, 0xC0).PutU64(0, slotOrToken); };
    driver.On(kOidSendPacket, [&](const OidRequest& request) {
        driver.Indicate(kPacketSent, confirmation(0).PutU32(0, request.data.U32(0)).PutU32(4, 0xEEEEEEEE));
        return OidReply{};
    });

    EXPECT_EQ(Set(kSendPacket, Packet(kToken)).result, 0);

    EXPECT_THAT(driver.Sets(kOidSendPacket), ElementsAre(Bytes::Words({0, 6, 3}).Add(Bytes{1, 2, 3, 0, 0, 0, 0})));
    EXPECT_THAT(TakeNotifications(), ElementsAre(Notification(0xFF07, confirmation(kToken))));
    EXPECT_TRUE(machine.traces.Has("Success! Successfully send CCX IAPP packet to driver"));

    for (const uint64_t slot : {0, 16}) {
        driver.Indicate(kPacketSent, confirmation(slot));
        EXPECT_THAT(TakeNotifications(), ElementsAre(Notification(0xFF07, confirmation(0))));
    }
}

TEST_F(PluginChannel, APacketThatIsNotConfirmedOrNotTakenIsReportedAsFailedAndFreesItsSlot)
{
    EXPECT_EQ(Set(kSendPacket, Packet(1)).result, 0);
    driver.FailTransport(kOidSendPacket, ERROR_BUSY);
    EXPECT_EQ(Set(kSendPacket, Packet(2)).result, ERROR_BUSY);

    EXPECT_THAT(TakeNotifications(), ElementsAre(Unconfirmed(1), Unconfirmed(2)));
    EXPECT_EQ(driver.Sets(kOidSendPacket).at(1).U32(0), 0u);
}

TEST_F(PluginChannel, ASeventeenthPacketFindsNoSlot)
{
    // Each send is made from inside the one before, so all are under way at once.
    std::vector<uint32_t> slots;
    std::vector<long> results;
    driver.On(kOidSendPacket, [&](const OidRequest& request) {
        slots.push_back(request.data.U32(0));
        results.push_back(Set(kSendPacket, Packet(slots.size() + 1)).result);
        driver.Indicate(kPacketSent, Bytes(48).PutU32(0, request.data.U32(0)));
        return OidReply{};
    });

    EXPECT_EQ(Set(kSendPacket, Packet(1)).result, 0);

    ASSERT_EQ(slots.size(), 16u);
    EXPECT_EQ(results.front(), ERROR_NOT_READY);
    const auto reports = TakeNotifications();
    ASSERT_EQ(reports.size(), 16u);
    for (uint32_t slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(slots[slot], slot);
        EXPECT_EQ(reports[15 - slot].U64(4), slot + 1);
    }
}

TEST_F(PluginChannel, DuringAFastRoamTheLastKeyWaitsForTheAssociation)
{
    ASSERT_TRUE(Associate(machine, adapter, EnterpriseNetwork(service, adapter)));
    driver.Indicate(kRoamStart);

    EXPECT_THAT(ResultAndCount(Set(kOidKeyMappingKey, KeyMappingKey(1))), Pair(0, 24));
    EXPECT_THAT(ResultAndCount(Set(kOidKeyMappingKey, KeyMappingKey(2))), Pair(0, 24));
    EXPECT_EQ(Set(kOidKeyMappingKey, Bytes(23)).result, ERROR_BAD_LENGTH);
    EXPECT_EQ(Set(kOidKeyMappingKey, KeyMappingKey(9).PutU16(18, 17)).result, ERROR_BAD_LENGTH);
    EXPECT_EQ(Query(kOidKeyMappingKey, 64).result, ERROR_INVALID_PARAMETER);
    EXPECT_THAT(KeysSet(), IsEmpty());

    driver.Indicate(kAssociationComplete, Bytes(32));
    Set(kOidKeyMappingKey, KeyMappingKey(3));
    driver.Indicate(kRoamStart);
    driver.Indicate(kAssociationComplete, Bytes(32));
    EXPECT_THAT(KeysSet(), ElementsAre(KeyMappingKey(2), KeyMappingKey(3)));
}

TEST_F(PluginChannel, AnAssociationEventTooBrokenToForwardStillReleasesTheKeyThatWaitsForIt)
{
    const Bytes broken[] = {Bytes(31), Bytes(36).PutU32(16, 32).PutU32(20, 5)};
    ASSERT_TRUE(Associate(machine, adapter, EnterpriseNetwork(service, adapter)));
    for (const Bytes& event : broken) {
        driver.Indicate(kRoamStart);
        Set(kOidKeyMappingKey, KeyMappingKey(1));
        EXPECT_THAT(KeysSet(), IsEmpty());

        driver.Indicate(kAssociationComplete, event);
        EXPECT_THAT(KeysSet(), ElementsAre(KeyMappingKey(1)));
        Set(kOidKeyMappingKey, KeyMappingKey(2));
        EXPECT_THAT(KeysSet(), ElementsAre(KeyMappingKey(1), KeyMappingKey(2)));
        service.calls.Clear();
    }
}

TEST_F(PluginChannel, AHeldBackKeyGoesOnlyWithTheRoamThatHeldItBack)
{
    const Network network = EnterpriseNetwork(service, adapter);
    ASSERT_TRUE(Associate(machine, adapter, network));
    // The roam never reaches its association's completion; what comes next has one of its own.
    const std::function<void()> ends[] = {
        [this] { service.AdapterReset(adapter); },
        [this] { driver.Indicate(kRoamStart); },
        [&] { EXPECT_TRUE(Associate(machine, adapter, network)); },
        [&] {
            service.StopPostAssociate(adapter);
            EXPECT_TRUE(Associate(machine, adapter, network));
        },
    };
    for (const auto& end : ends) {
        driver.Indicate(kRoamStart);
        Set(kOidKeyMappingKey, KeyMappingKey(1));
        end();
        driver.Indicate(kAssociationComplete, Bytes(32));
        EXPECT_THAT(KeysSet(), IsEmpty());
        service.AdapterReset(adapter);
    }
}

TEST_F(PluginChannel, NoKeyWaitsAfterAResetOrWithoutKeyCaching)
{
    ASSERT_TRUE(Associate(machine, adapter, EnterpriseNetwork(service, adapter)));
    driver.Indicate(kRoamStart);
    Set(kOidKeyMappingKey, KeyMappingKey(1));
    service.AdapterReset(adapter);
    Set(kOidKeyMappingKey, KeyMappingKey(2));
    driver.Indicate(kAssociationComplete, Bytes(32));
    EXPECT_THAT(KeysSet(), ElementsAre(KeyMappingKey(2)));

    ASSERT_TRUE(Associate(machine, adapter, OpenNetwork(service, adapter)));
    driver.Indicate(kRoamStart);
    Set(kOidKeyMappingKey, KeyMappingKey(3));
    EXPECT_THAT(KeysSet(), ElementsAre(KeyMappingKey(2), KeyMappingKey(3)));
}

} // namespace
} // namespace sim
