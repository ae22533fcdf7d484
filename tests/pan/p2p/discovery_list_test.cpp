#include "pan/p2p/discovery_list.h"

#include "sim/p2p_frames.h"
#include "tests/support/machine_fixture.h"

namespace sim::p2p {
namespace {

using namespace tavrix;
using Outcome = DiscoveryList::Outcome;
using testing::ElementsAre;

const Peer kPhone = {.address = PeerAddress(1), .name = "Phone"};
const Peer kCamera = {.address = PeerAddress(2), .name = "Camera"};
const Peer kTv = {.address = PeerAddress(3), .name = "TV", .groupSsid = "DIRECT-tv", .clients = {kPhone, kCamera}};

// A frame that says nothing of its sender but its capabilities, followed by the attributes.
Bytes TerseFrame(bool groupOwner, const Bytes& attributes = {})
{
    const Bytes p2p = Attribute(kCapability, {0, groupOwner}).Add(attributes);
    return Beacon(WpsElement(kConfigMethods, 8).Add(Element(kP2pType, p2p)));
}

std::vector<Bytes> Crowd(uint8_t count)
{
    std::vector<Bytes> items;
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(DiscoveryItem({.address = PeerAddress(100 + i), .name = std::to_string(i)}));
    return items;
}

class Discovery : public testing::Test {
protected:
    Outcome Gather(ByteSpan driverList)
    {
        list.Clear();
        return list.AddDiscoveredDevices(driverList, responses, [](auto&&...) { return false; });
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const PAN_P2P_DEVICE_RECORD& record : list.Records())
            names.push_back(record.DeviceName);
        return names;
    }

    Bytes Record(size_t index) const { return AsBytes(list.Records()[index]); }

    CFrameCache responses;
    DiscoveryList list;
};

TEST_F(Discovery, GroupOwnerBringsItsClientsAndEachDeviceIsListedAndCountedOnce)
{
    responses.Put(kTv.address, ProbeResponse(kTv));
    EXPECT_EQ(Gather(DiscoveryItems({DiscoveryItem(kPhone, 11), DiscoveryItem(kTv, 22)})), Outcome::Complete);

    ASSERT_THAT(Names(), ElementsAre("Phone", "TV", "Camera"));
    for (const auto& [index, role, clients] : {std::tuple(0, 3u, 0u), {1, 2u, 2u}, {2, 3u, 0u}}) {
        const Bytes record = Record(index);
        EXPECT_EQ(record.MacAt(12), kTv.address);
        EXPECT_EQ(record.U32(20), role);
        EXPECT_EQ(record.Text(24), "DIRECT-tv");
        EXPECT_EQ(record.From(328), Bytes::Words({0, 22, clients}));
    }
}

TEST_F(Discovery, WhatTheDriversFrameLacksComesFromTheProbeResponseOrADefault)
{
    responses.Put(kPhone.address, ProbeResponse(kPhone));
    responses.Put(kCamera.address, ProbeResponse({.address = kCamera.address, .name = "Stale"}));
    const Bytes unreadable = TerseFrame(true, Attribute(kDeviceInfo, Bytes(3)));
    EXPECT_EQ(Gather(DiscoveryItems({DiscoveryItem(kPhone.address, Beacon({})), DiscoveryItem(kCamera),
                                     DiscoveryItem(kTv.address, unreadable, "DIRECT-x", 5)})),
              Outcome::Complete);

    ASSERT_THAT(Names(), ElementsAre("Phone", "Camera", "(unknown)"));
    Bytes expected = Bytes(340).Put(0, kTv.address).Put(12, kTv.address).PutU32(20, 2).PutText(24, "DIRECT-x");
    EXPECT_EQ(Record(2), expected.PutU16(58, 1).PutU16(60, 1).PutText(62, "(unknown)").PutU32(332, 5));
}

TEST_F(Discovery, DeviceWithoutWpsIsReportedAndOneWithoutP2pPassedOver)
{
    const Bytes withoutWps = DiscoveryItem(kTv.address, Beacon(Element(kP2pType, Attribute(kCapability, {0, 0}))));
    EXPECT_EQ(Gather(DiscoveryItems({withoutWps, DiscoveryItem(kPhone)})), Outcome::DeviceWithoutWps);
    EXPECT_THAT(Names(), ElementsAre("(unknown)", "Phone"));

    const Bytes withoutP2p = DiscoveryItem(kTv.address, Beacon(WpsElement(kConfigMethods, 8)));
    EXPECT_EQ(Gather(DiscoveryItems({DiscoveryItem(kCamera), withoutP2p, DiscoveryItem(kPhone)})), Outcome::Complete);
    EXPECT_THAT(Names(), ElementsAre("Camera", "Phone"));
}

TEST_F(Discovery, ListIsWalkedOnlyInsideItsBytes)
{
    const Bytes phone = DiscoveryItem(kPhone);
    const Bytes camera = DiscoveryItem(kCamera);
    const std::pair<const char*, Bytes> cases[] = {
        {"count too high", DiscoveryItems({phone}).PutU32(0, 0xFFFFFFFF)},
        {"count too low", DiscoveryItems({phone, camera}).PutU32(0, 1)},
        {"item of length 0", DiscoveryItems({phone, Bytes(camera).PutU32(0, 0), camera}).PutU32(0, 0xFFFFFFFF)},
        {"item shorter than its head", DiscoveryItems({phone, Bytes(camera).PutU32(0, 115)})},
        {"item beyond the list", DiscoveryItems({phone, Bytes(camera).PutU32(0, camera.size() + 1)})},
        {"frame beyond the item", DiscoveryItems({Bytes(phone).PutU32(112, 0xFFFFFFFF)})},
    };
    for (const auto& [what, driverList] : cases) {
        EXPECT_EQ(Gather(driverList), Outcome::Complete) << what;
        EXPECT_THAT(Names(), ElementsAre("Phone")) << what;
    }
}

TEST_F(Discovery, SsidEndsInsideItsFieldWhateverLengthIsClaimed)
{
    Gather(DiscoveryItems({DiscoveryItem(kPhone).PutU32(12, 200).PutText(16, std::string(36, 's'))}));
    ASSERT_THAT(Names(), ElementsAre("Phone"));
    EXPECT_EQ(Record(0).Text(24), std::string(32, 's'));
}

TEST_F(Discovery, ZeroAddressesAndOwnerlessClientsTouchNoOtherRecord)
{
    const Bytes announcer = TerseFrame(false, Attribute(kGroupInfo, ClientDescriptor(kCamera)));
    const Peer owner = {.address = kTv.address, .name = "TV", .groupSsid = "DIRECT-tv"};
    Gather(DiscoveryItems(
        {DiscoveryItem(owner), DiscoveryItem({.name = "Nobody"}), DiscoveryItem(kPhone.address, announcer)}));

    ASSERT_THAT(Names(), ElementsAre("TV", "Nobody", "(unknown)", "Camera"));
    EXPECT_EQ(Record(0).U32(336), 0u);
    EXPECT_EQ(Record(3).Text(24), "");
}

TEST_F(Discovery, UnreadableGroupInfoIsPassedOverAndADeviceWithoutInfoKeepsItsOneRecord)
{
    const Bytes nameless = ClientDescriptor({.address = PeerAddress(9), .name = std::string(33, 'n')});
    const Bytes groups = Attribute(kGroupInfo, nameless).Add(Attribute(kGroupInfo, ClientDescriptor(kCamera)));
    Gather(DiscoveryItems({DiscoveryItem(kTv.address, TerseFrame(true, groups), "DIRECT-tv"),
                           DiscoveryItem(kCamera.address, TerseFrame(false))}));

    ASSERT_THAT(Names(), ElementsAre("(unknown)", "(unknown)"));
    EXPECT_EQ(Record(0).U32(336), 1u);
    EXPECT_EQ(Record(1).MacAt(0), kCamera.address);
    EXPECT_EQ(Record(1).MacAt(12), kTv.address);
}

TEST_F(Discovery, FullListTakesNoFurtherDeviceButStillUpdatesItsOwn)
{
    std::vector<Bytes> items = Crowd(63);
    Gather(DiscoveryItems(items));
    const Bytes last = Record(62);

    items.push_back(DiscoveryItem(kTv));
    items.push_back(DiscoveryItem(kPhone.address, TerseFrame(true), "DIRECT-x"));
    items.push_back(DiscoveryItem({.address = PeerAddress(100), .name = "Renamed"}));
    EXPECT_EQ(Gather(DiscoveryItems(items)), Outcome::Complete);
    ASSERT_EQ(list.Records().size(), 63u);
    EXPECT_EQ(Record(62), last);
    EXPECT_EQ(Names().front(), "Renamed");
}

TEST_F(Discovery, VisitorSeesTheWpsElementsOfADeviceUntilItIsSatisfied)
{
    const Bytes frame = ProbeResponse(kPhone).Add(WpsElement(kPasswordId, 1)).Add(WpsElement(kPasswordId, 2));
    responses.Put(kCamera.address, ProbeResponse(kCamera));
    std::vector<std::pair<Mac, uint8_t>> seen;
    list.AddDiscoveredDevices(
        DiscoveryItems({DiscoveryItem(kPhone.address, frame), DiscoveryItem(kCamera.address, {})}), responses,
        [&](const Mac& device, ByteSpan element) {
            seen.emplace_back(device, element.back());
            return element.back() == 1;
        });
    EXPECT_EQ(seen, (decltype(seen){{kPhone.address, 0x88}, {kPhone.address, 1}, {kCamera.address, 0x88}}));
}

TEST(FrameCache, KeepsTheLastFrameOfTheSixteenPeersThatCameLast)
{
    CFrameCache cache;
    const auto frameOf = [&](uint8_t peer) { return Bytes(cache.GetByMac(PeerAddress(peer)).value_or(ByteSpan())); };
    for (uint8_t peer = 1; peer <= 16; ++peer)
        cache.Put(PeerAddress(peer), Bytes{peer});
    EXPECT_EQ(cache.Put(PeerAddress(1), Bytes{7, 7}), CFrameCache::PutResult::Stored);
    EXPECT_EQ(cache.Put(PeerAddress(1), {}), CFrameCache::PutResult::EmptyFrame);
    EXPECT_EQ(frameOf(1), (Bytes{7, 7}));

    cache.Put(PeerAddress(17), Bytes{17});
    EXPECT_EQ(frameOf(1), Bytes());
    EXPECT_EQ(frameOf(2), Bytes{2});
    EXPECT_EQ(frameOf(17), Bytes{17});
    cache.Clear();
    EXPECT_EQ(frameOf(17), Bytes());
}

} // namespace
} // namespace sim::p2p
