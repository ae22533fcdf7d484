#include "sim/pan_clients.h"
#include "tests/pan/p2p/p2p_fixture.h"

namespace sim::p2p {
namespace {

using testing::ElementsAre;

constexpr uint32_t kDriverDataOutOfRange = 285536;
constexpr size_t kRecordSize = 340;

const Peer kPhone = {.address = PeerAddress(1), .name = "Phone", .secondaryTypes = 1};
const Peer kCamera = {.address = PeerAddress(2), .name = "Camera"};

class Discovery : public StationTest {
protected:
    void Discover(uint8_t count)
    {
        std::vector<Peer> peers;
        for (uint8_t i = 0; i < count; ++i)
            peers.push_back({.address = PeerAddress(100 + i), .name = std::to_string(i)});
        driver.Part<Peers>().Discover(peers);
    }

    std::vector<Bytes> Records()
    {
        Bytes list;
        for (bool more = true; more;) {
            const Bytes piece = Ask(kGetDiscoveryList).data;
            list.Add(piece.Slice(12, piece.U32(4)));
            more = piece.U32(8) != 0;
        }
        EXPECT_EQ(list.size(), 4 + list.U32(0) * kRecordSize);
        std::vector<Bytes> records;
        for (size_t i = 0; i < list.U32(0); ++i)
            records.push_back(list.Slice(4 + i * kRecordSize, kRecordSize));
        return records;
    }

    // The phone, as the driver lists a connected client with its association request.
    void ConnectPhone(const Mac& interfaceAddress)
    {
        const Bytes request =
            pan::AssociationRequest(Element(kP2pType, Attribute(kDeviceInfo, DeviceInfoBody(kPhone))));
        driver.Store(pan::kOidDeviceList,
                     pan::DeviceList({{.address = interfaceAddress, .associationRequest = request, .wordA = 42}}));
    }
};

TEST_F(Discovery, ListIsBuiltOnceAndHandedOutInPieces)
{
    Discover(13);
    EXPECT_THAT(TakeEvents(1378), ElementsAre(Bytes()));
    const Reply first = Ask(kGetDiscoveryList);
    EXPECT_TRUE(first.Succeeded());
    EXPECT_EQ(first.length, 4351u);
    EXPECT_EQ(first.data.Slice(0, 16), Bytes::Words({4424, 4336, 1, 13}));

    Discover(0);
    const Reply second = Ask(kGetDiscoveryList);
    EXPECT_EQ(second.length, 103u);
    EXPECT_EQ(second.data.Slice(0, 12), Bytes::Words({4424, 88, 0}));
    EXPECT_EQ(Ask(kGetDiscoveryList).data, Bytes::Words({4, 4, 0, 0}).Add(Bytes(3)));
}

TEST_F(Discovery, CrowdFillsSixtyThreeRecordsAndLeavesNoRoomForOwnClients)
{
    Discover(100);
    Ask(kSetMode, Bytes::Words({kGroupOwnerMode}));
    ConnectPhone(PeerAddress(11));
    const std::vector<Bytes> records = Records();
    ASSERT_EQ(records.size(), 63u);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].Text(62), std::to_string(i));
}

TEST_F(Discovery, OwnClientsAreListedOnlyByAGroupOwner)
{
    const Mac interfaceAddress = PeerAddress(11);
    driver.Part<Peers>().Discover({kPhone});
    ConnectPhone(interfaceAddress);
    Bytes record = Records().at(0);
    EXPECT_EQ(record.U32(328), 0u);

    Ask(kAddNetwork, NetworkRequest(kGroupOwnerMode, "DIRECT-desk", station.mac));
    record.Put(6, interfaceAddress).Put(12, station.mac).PutU32(20, 3).PutText(24, "DIRECT-desk");
    EXPECT_THAT(Records(), ElementsAre(record.PutU32(328, 1).PutU32(332, 42)));

    driver.FailWithStatus(pan::kOidDeviceList);
    EXPECT_EQ(Records().at(0).U32(328), 0u);
}

TEST_F(Discovery, ReportedProbeResponseNamesADeviceAsFarAsItWasReceived)
{
    driver.Store(kOidDiscoveredDevices, DiscoveryItems({DiscoveryItem(kPhone.address, Beacon({}))}));
    driver.Indicate(kEventProbeResponse, ProbeEvent(kPhone.address, ProbeResponse(kPhone)).PutU32(12, 0xFFFFFFFF));
    driver.Indicate(kEventProbeResponse, kPhone.address);
    EXPECT_EQ(Records().at(0).Text(62), "Phone");
}

TEST_F(Discovery, ProbeResponseThatCannotBeStoredLeavesTheOneBefore)
{
    driver.Store(kOidDiscoveredDevices, DiscoveryItems({DiscoveryItem(kPhone.address, Beacon({}))}));
    driver.Indicate(kEventProbeResponse, ProbeEvent(kPhone.address, ProbeResponse(kPhone)));
    driver.Indicate(kEventProbeResponse, ProbeEvent(kPhone.address, {}));
    EXPECT_TRUE(machine.traces.Has("AddFrame failed with error 13"));

    const Bytes renamed = ProbeResponse({.address = kPhone.address, .name = "Renamed"});
    machine.module.Hook("malloc",
                        [size = renamed.size()](size_t wanted) { return wanted == size ? nullptr : malloc(wanted); });
    driver.Indicate(kEventProbeResponse, ProbeEvent(kPhone.address, renamed));
    machine.module.Hook("malloc", [](size_t wanted) { return malloc(wanted); });
    EXPECT_TRUE(machine.traces.Has("AddFrame failed with error 14"));
    EXPECT_EQ(Records().at(0).Text(62), "Phone");
}

TEST_F(Discovery, BytesThatTheDriverDidNotReturnAreNotListed)
{
    driver.Part<Peers>().Discover({kPhone, kCamera});
    const Bytes list = driver.Stored(kOidDiscoveredDevices);
    driver.On(kOidDiscoveredDevices,
              [list](const OidRequest&) { return OidReply{.data = list, .returnedSize = 20 + list.size() - 1}; });
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(Discovery, OnlyTheDriversFailureLosesTheList)
{
    const auto outcome = [&](const Bytes& elements) {
        driver.Store(kOidDiscoveredDevices,
                     DiscoveryItems({DiscoveryItem(kPhone.address, Beacon(elements)), DiscoveryItem(kCamera)}));
        const Reply reply = Ask(kGetDiscoveryList);
        return std::tuple(reply.status, reply.flag, reply.length);
    };
    EXPECT_EQ(outcome(WpsElement(kConfigMethods, 8)), std::tuple(0u, 1u, 359u));
    EXPECT_EQ(outcome(Element(kP2pType, Attribute(kCapability, {0, 0}))), std::tuple(kDriverDataOutOfRange, 0u, 699u));
    driver.FailWithStatus(kOidDiscoveredDevices);
    EXPECT_EQ(outcome({}), std::tuple(kDriverRejected, 0u, 0u));
}

TEST_F(Discovery, EachBufferThatCannotBeAllocatedHasItsStatus)
{
    driver.Store(kOidDiscoveredDevices, DiscoveryItems({DiscoveryItem(kCamera)}));
    const auto statusWhenRefusing = [&](size_t smallest, size_t largest) {
        machine.module.Hook("malloc",
                            [=](size_t size) { return size < smallest || size > largest ? malloc(size) : nullptr; });
        return Ask(kGetDiscoveryList).status;
    };
    EXPECT_EQ(statusWhenRefusing(65000, 66000), 285540u);
    EXPECT_EQ(statusWhenRefusing(21000, 22000), 285538u);
    EXPECT_EQ(statusWhenRefusing(1, 0), 0u);
}

TEST_F(Discovery, PeersThatNameThisAdapterArePublished)
{
    const auto naming = [](const Mac& adapter) {
        return Element(kWpsType, WpsAttribute(kDeviceName, Bytes::FromText("Phone")).Add(NamingAttribute(adapter)));
    };
    const Bytes record = Bytes(64).PutText(0, "Phone").Put(32, kPhone.address).Put(38, Bytes{5, 6, 1, 2});

    const Bytes frame = ProbeResponse(kPhone).Add(naming(station.mac)).Add(naming(station.mac));
    driver.Store(kOidDiscoveredDevices,
                 DiscoveryItems({DiscoveryItem(kPhone.address, frame),
                                 DiscoveryItem(kCamera.address, ProbeResponse(kCamera).Add(naming(physical.mac)))}));
    Records();
    EXPECT_THAT(TakeEvents(1379), ElementsAre(Bytes(record).PutU32(44, 135).PutU32(48, 1)));

    driver.Indicate(kEventProbeRequest, ProbeEvent(kPhone.address, naming(station.mac)));
    EXPECT_THAT(TakeEvents(1369), ElementsAre(Bytes(record).Put(42, Bytes{3, 4})));
}

} // namespace
} // namespace sim::p2p
