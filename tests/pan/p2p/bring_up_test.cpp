#include "tests/pan/p2p/p2p_fixture.h"

namespace sim::p2p {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kUpdateElementsOn = 1143;
constexpr uint32_t kUpdateElementsOff = 1144;
constexpr uint32_t kGetServices = 1153;
constexpr uint32_t kSetListenChannel = 1155;
constexpr uint32_t kSetServices = 1162;

constexpr unsigned kProbeResponseSlot = 24;
constexpr unsigned kBeaconSlot = 25;
constexpr unsigned kUpdateProbeResponseSlot = 28;
constexpr unsigned kUpdateBeaconSlot = 29;
constexpr unsigned kProbeRequestSlot = 31;
constexpr unsigned kDeviceTypeSlot = 34;

const std::string kGroupOwnerEvent = "Global\\{451276E4-403A-4579-B5DB-3AFA549180FD}";
const Mac kAddress = PeerAddress(9);
const std::vector<uint32_t> kDeviceBringUp = {kOidOpMode, kOidNetworkConfig, kOidModifyElements, kOidConfigMethods,
                                              kOidActivateDevice};

// Offset and length of each part, then the parts.
Bytes Ranges(const std::vector<Bytes>& parts)
{
    Bytes ranges;
    Bytes data;
    for (const Bytes& part : parts) {
        ranges.AddU32(data.size()).AddU32(part.size());
        data.Add(part);
    }
    return ranges.Add(data);
}

Bytes Service(uint16_t category, uint16_t subCategory, uint32_t oui = 0x44332211)
{
    return Bytes().AddU16(category).AddU16(subCategory).AddU32(oui);
}

Bytes Services(const std::vector<Bytes>& entries)
{
    Bytes table = Bytes().AddU32(entries.size());
    for (const Bytes& entry : entries)
        table.Add(entry);
    table.resize(std::max<size_t>(table.size(), 164));
    return table;
}

using BringUp = StationTest;
using BringUpWithPlugin = SimpleConfigStationTest;

TEST_F(BringUpWithPlugin, GroupOwnerHandsTheDriverItsNetworkAndThePluginsElements)
{
    wsc.Answer(kBeaconSlot, {1});
    wsc.Answer(kProbeResponseSlot, {2, 2});
    wsc.Answer(kProbeRequestSlot, {3, 3, 3});
    Bytes request = NetworkRequest(kGroupOwnerMode, "DIRECT-desk", kAddress).PutU32(304, 3);
    EXPECT_EQ(Ask(kAddNetwork, request.Put(40, Bytes::Words({5, 1, 1, 4, 6, 6, 7, 2, 2, 9, 3}))).status, 0u);

    const Bytes elements = Ranges({{1}, {2, 2}, {3, 3, 3}, DeviceInfoElement()});
    const Bytes name = WpsAttribute(kDeviceName, Bytes::FromText("Tavrix(R) Brevanto(R)"));
    Bytes config = Bytes().PutU32(0, 11).PutText(4, "DIRECT-desk").PutU32(36, 2).PutU16(40, 6).PutU8(48, 255);
    config.Put(64, Bytes::Words({5, 0, 0, 4, 2, 7, 4, 0, 1, 0, 5})).PutU8(324, 1);
    config.PutU32(328, name.size()).PutU32(332, elements.size() - 32).Add(kAddress).Add(kAddress);
    EXPECT_THAT(driver.Sets(kOidNetworkConfig), ElementsAre(config.Add(elements).Add(name)));
    EXPECT_THAT(driver.Sets(kOidOpMode), ElementsAre(Bytes::Words({2})));
    EXPECT_THAT(driver.Sets(kOidModifyElements), ElementsAre(elements));
    EXPECT_THAT(driver.Sets(kOidConfigMethods), ElementsAre(Bytes::Words({0x18C})));
    EXPECT_THAT(driver.Sets(kOidActivateDevice), IsEmpty());
    EXPECT_TRUE(IsEventSet(kGroupOwnerEvent));
    EXPECT_EQ(Ask(kGetOwnRecord).data.Text(24), "DIRECT-desk");
}

TEST_F(BringUp, DeviceListensOnItsOwnChannelAndNeedsNoPlugin)
{
    Ask(kSetListenChannel, Bytes::Words({11}));
    EXPECT_EQ(Ask(kAddNetwork, NetworkRequest(kDeviceMode, "DIRECT-", kAddress)).status, 0u);

    EXPECT_EQ(driver.Stored(kOidNetworkConfig).U16(40), 11);
    EXPECT_EQ(driver.Stored(kOidNetworkConfig).From(348), Bytes(32));
    EXPECT_EQ(driver.Stored(kOidModifyElements), Ranges({{}, {}, {}, DeviceInfoElement()}));
    EXPECT_EQ(TakeOids(), kDeviceBringUp);
}

TEST_F(BringUp, UnknownModeIsKeptButNotPassedToTheDriver)
{
    EXPECT_EQ(Ask(kAddNetwork, NetworkRequest(5, "x", kAddress)).status, 0u);
    EXPECT_THAT(driver.Sets(kOidOpMode), ElementsAre(Bytes::Words({0})));
    EXPECT_EQ(Ask(kGetOwnRecord).data.U32(20), 5u);
}

TEST_F(BringUp, StopsAtTheFirstStepThatFails)
{
    for (auto step = kDeviceBringUp.begin(); step != kDeviceBringUp.end(); ++step) {
        driver.FailWithStatus(*step);
        const Reply reply = Ask(kAddNetwork, NetworkRequest(kDeviceMode, "x", kAddress));
        EXPECT_EQ(std::pair(reply.status, reply.flag), std::pair(kDriverRejected, 0u));
        EXPECT_EQ(TakeOids(), std::vector(kDeviceBringUp.begin(), step + 1));
        driver.Heal(*step);
    }
}

TEST_F(BringUp, LinkDownReturnsToDeviceModeUnlessTheGroupHadNoTimeout)
{
    const auto linkDown = [&] {
        driver.requests.Clear();
        machine.wlan.Notify(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_disconnected, station.guid, Bytes(600));
    };
    Ask(kAddNetwork, NetworkRequest(kGroupOwnerMode, "x", kAddress).PutU32(316, 1));
    EXPECT_EQ(driver.Stored(kOidNetworkConfig).U8(48), 0);
    linkDown();
    EXPECT_THAT(driver.Sets(kOidOpMode), ElementsAre(Bytes::Words({0})));

    linkDown();
    Bytes config = Bytes(380).PutU32(0, 7).PutText(4, "DIRECT-").PutU16(40, 1).PutU8(48, 255).PutU32(64, 1);
    EXPECT_THAT(driver.Sets(kOidNetworkConfig), ElementsAre(config.PutU8(324, 1).Put(336, station.mac)));
    EXPECT_EQ(driver.Sets(kOidActivateDevice).size(), 1u);
    EXPECT_EQ(Ask(kGetOwnRecord).data.U32(20), kDeviceMode);
}

TEST_F(BringUpWithPlugin, CountsAndLengthsThatDoNotFitAreRefused)
{
    const Bytes network = NetworkRequest(kGroupOwnerMode, std::string(32, 's'), kAddress).PutU32(40, 32);
    const std::tuple<const char*, uint32_t, Bytes> cases[] = {
        {"short network", kAddNetwork, network.Slice(0, 333)},
        {"SSID of 33", kAddNetwork, Bytes(network).PutU32(0, 33)},
        {"33 pairs", kAddNetwork, Bytes(network).PutU32(40, 33)},
        {"short header", kUpdateElementsOn, Bytes(11)},
        {"length beyond the request", kUpdateElementsOn, Bytes(16).PutU32(4, 5)},
        {"length that wraps", kUpdateElementsOff, Bytes(16).PutU32(4, 0xFFFFFFF8)},
        {"short table", kSetServices, Bytes(163)},
        {"21 services", kSetServices, Services(std::vector(21, Service(1, 1)))},
    };
    wsc.calls.Clear();
    for (const auto& [what, code, data] : cases)
        ExpectRefused(code, data, what);
    EXPECT_THAT(wsc.Slots(), IsEmpty());

    EXPECT_EQ(Ask(kAddNetwork, network).status, 0u);
    EXPECT_EQ(Ask(kGetOwnRecord).data.Text(24), std::string(32, 's'));
}

TEST_F(BringUpWithPlugin, ElementsAreRebuiltFromAClientsDataAndBoundedWhateverThePluginClaims)
{
    wsc.Answer(kUpdateBeaconSlot, Bytes(5000, 1));
    wsc.Answer(kProbeResponseSlot, {2});
    wsc.Answer(kProbeRequestSlot, Bytes(259, 3));
    const Bytes data = Bytes::Words({7, 4, 8, 9});
    for (const auto& [code, on] : {std::pair(kUpdateElementsOn, 1u), {kUpdateElementsOff, 0u}}) {
        EXPECT_EQ(Ask(code, data).status, 0u);
        for (const unsigned slot : {kUpdateBeaconSlot, kUpdateProbeResponseSlot}) {
            EXPECT_EQ(wsc.Calls(slot).back().data, data);
            EXPECT_THAT(wsc.Calls(slot).back().values, ElementsAre(on));
        }
        EXPECT_EQ(driver.Stored(kOidModifyElements), Ranges({Bytes(258, 1), {2}, Bytes(258, 3), DeviceInfoElement()}));
    }
    driver.FailWithStatus(kOidModifyElements);
    EXPECT_EQ(Ask(kUpdateElementsOn, data).status, kDriverRejected);
}

TEST_F(BringUp, WithoutThePluginServicesAreStillAdvertisedButElementsCannotBeRebuilt)
{
    EXPECT_EQ(Ask(kUpdateElementsOn, Bytes(12)).status, 285583u);
    EXPECT_TRUE(Ask(kSetServices, Services({Service(3, 4)})).Succeeded());
    EXPECT_THAT(driver.Sets(kOidModifyElements),
                ElementsAre(Ranges({{}, {}, {}, DeviceInfoElement("01 0003 11223344 0004")}).AddU8(0)));
}

TEST_F(BringUpWithPlugin, ServicesAreMergedByCategoryAndOuiUpToTwenty)
{
    Ask(kSetServices, Services({Service(1, 1), Service(1, 2), Service(1, 3, 7)}));
    std::vector<Bytes> held = {Service(1, 2), Service(1, 3, 7)};
    EXPECT_EQ(Ask(kGetServices).data, Services(held));
    ASSERT_EQ(wsc.Calls(kDeviceTypeSlot).size(), 3u);
    EXPECT_EQ(wsc.Calls(kDeviceTypeSlot)[1].data, Bytes::FromHex("04000000 08000000 0100 44332211 0200"));

    std::vector<Bytes> more;
    for (uint16_t category = 2; category < 22; ++category)
        more.push_back(Service(category, 1));
    EXPECT_TRUE(Ask(kSetServices, Services(more)).Succeeded());
    held.insert(held.end(), more.begin(), more.end() - 2);
    EXPECT_EQ(Ask(kGetServices).data, Services(held));
}

} // namespace
} // namespace sim::p2p
