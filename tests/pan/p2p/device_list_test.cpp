#include "pan/p2p/device_list.h"

#include "base/thread.h"
#include "sim/p2p_frames.h"
#include "tests/support/machine_fixture.h"

namespace sim::p2p {
namespace {

using namespace tavrix;
using testing::ElementsAre;

const Mac kAdapter = {2, 0, 0, 0, 0, 0xAA};
const Bytes kMakerType = WpsAttribute(0x1055, Bytes::FromHex("0001 0050F204 0001  0001 003C5AE0 0001"));
const Bytes kOtherType = WpsAttribute(0x1055, Bytes::FromHex("0001 003C5AE0 0002  0001 003C5AE0 00"));

ProbeRequest Parse(const Bytes& attributes)
{
    return ParseWscIE(kAdapter, PeerAddress(1), Element(kWpsType, attributes));
}

void Probe(CDeviceList& list, uint8_t sender, const Bytes& attributes = kMakerType)
{
    list.AddDevice(kAdapter, ProbeEvent(PeerAddress(sender), Element(kWpsType, attributes)));
}

std::vector<int> Senders(const CDeviceList& list)
{
    std::vector<int> senders;
    for (const CDeviceList::Device& device : list.Devices())
        senders.push_back(device.address.back());
    return senders;
}

TEST(ProbeRequests, DescribeTheirSenderUpToTheFirstAttributeThatIsCutShort)
{
    const Bytes attributes = WpsAttribute(kDeviceName, Bytes(40, 'n'))
                                 .Add(Bytes::FromHex("1002 0002 0001  1008 0002 0188  103C 0001 03"))
                                 .Add(Bytes::FromHex("1054 0008 000A 0050F204 0005  1008 0003 0004"));
    const auto device = Parse(attributes).device;
    EXPECT_EQ(device.name, std::string(31, 'n'));
    EXPECT_TRUE(device.speaksWps && device.associated);
    EXPECT_EQ(std::tie(device.configMethods, device.rfBands, device.category, device.subCategory),
              std::tuple(0x188u, 3, 10, 5));
    EXPECT_FALSE(Parse(Bytes::FromHex("1002 0002 0100")).device.associated);
}

TEST(ProbeRequests, NameTheAdapterOnlyInAWholeItemOfTheMakersExtension)
{
    const Bytes naming = NamingAttribute(kAdapter);
    const auto request = Parse(Bytes(naming).Add(WpsAttribute(kDeviceName, Bytes::FromText("Phone"))));
    EXPECT_EQ(Bytes(AsBytes(request.naming.value())),
              Bytes(64).PutText(0, "Phone").Put(32, PeerAddress(1)).Put(38, Bytes{5, 6, 1, 2, 3, 4}));

    const auto behind = [&](const char* header) {
        return WpsAttribute(kVendorExtension, naming.Slice(4, 4).Add(Bytes::FromHex(header)).Add(naming.From(8)));
    };
    EXPECT_TRUE(Parse(behind("0001 0002")).naming);
    const std::pair<const char*, Bytes> cases[] = {
        {"another adapter", NamingAttribute(PeerAddress(9))}, {"another vendor", Bytes(naming).PutU8(6, 0x4F)},
        {"another kind of item", Bytes(naming).PutU8(9, 3)},  {"cut short", Bytes(naming).PutU16Be(2, 19)},
        {"behind an item too long", behind("0001 0100")},
    };
    for (const auto& [what, attribute] : cases)
        EXPECT_FALSE(Parse(attribute).naming) << what;
}

TEST(DeviceList, HoldsTheMakersDevicesByTheirLastProbeRequest)
{
    CDeviceList list;
    for (const uint8_t sender : {1, 2, 3, 1})
        Probe(list, sender);
    Probe(list, 3, kOtherType);
    list.AddDevice(kAdapter, Bytes(15).Put(0, PeerAddress(2)));

    const Bytes payload = ProbeEvent(PeerAddress(4), Element(kWpsType, kMakerType));
    list.AddDevice(kAdapter, ByteSpan(payload).first(payload.size() - 1));
    EXPECT_THAT(Senders(list), ElementsAre(2, 1));
}

TEST(DeviceList, FloodOfAddressesPushesOutTheOldest)
{
    CDeviceList list;
    Bytes payload = ProbeEvent(PeerAddress(1), Element(kWpsType, kMakerType));
    for (uint16_t sender = 0; sender < 1000; ++sender)
        list.AddDevice(kAdapter, payload.PutU16(0, sender));
    const auto devices = list.Devices();
    ASSERT_EQ(devices.size(), CDeviceList::kMaxDevices);
    EXPECT_EQ(Bytes(devices.front().address).U16(0), 1000 - CDeviceList::kMaxDevices);
    EXPECT_EQ(Bytes(devices.back().address).U16(0), 999);
}

TEST(DeviceList, EachProbeRequestDropsOneStaleDevice)
{
    constexpr uint32_t kStaleAfterMs = 500;
    CDeviceList list(kStaleAfterMs);
    for (const uint8_t sender : {1, 2, 3})
        Probe(list, sender);
    const uint64_t seen = list.Devices().back().lastSeenMs;
    ASSERT_TRUE(WaitUntil([&] { return GetTickCount64() > seen + kStaleAfterMs; }));
    Probe(list, 4);
    EXPECT_THAT(Senders(list), ElementsAre(2, 3, 4));
}

TEST(DeviceList, AgeingTimerFiresWithoutAMessageLoopAndEndsWithItsList)
{
    CDeviceList ageing(50, 20);
    for (int round = 0; round < 2; ++round) {
        Probe(ageing, 1);
        Probe(ageing, 2);
        EXPECT_TRUE(WaitUntil([&] { return ageing.Devices().empty(); }));
    }

    for (const uint32_t periodMs : {1u, 2u, 3u, CDeviceList::kAgingPeriodMs}) {
        CDeviceList shortLived(CDeviceList::kStaleAfterMs, periodMs);
        Probe(shortLived, 1);
    }
    EXPECT_TRUE(WaitForModuleThreads(kPatienceMs));
}

} // namespace
} // namespace sim::p2p
