#include "sim/visible_networks.h"
#include "tests/support/machine_fixture.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kGetResults = 805;
constexpr uint32_t kGetInUse = 806;
constexpr uint32_t kGetData = 831;
constexpr uint32_t kGetCount = 832;
constexpr uint16_t kScanCompleteEvent = 18;

class ScanList : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        Use(Generation::Basicabg);
    }

    void Use(Generation generation) { adapter = &machine.AddAdapter(generation); }
    VisibleNetworks& Air() { return adapter->driver.Part<VisibleNetworks>(); }
    Reply Ask(uint32_t code) { return machine.Request(*adapter, code); }

    Bytes EntryOf(const VisibleNetwork& network)
    {
        Air().Set({network});
        return FetchScanList(machine, *adapter).at(0);
    }

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const Bytes& entry : FetchScanList(machine, *adapter))
            names.push_back(entry.Text(0, 33));
        return names;
    }

    Adapter* adapter = nullptr;
};

TEST_F(ScanList, AnEntryHoldsAllThatTheDriverKnowsOfANetwork)
{
    const Mac bssid = {2, 3, 4, 5, 6, 7};
    const Bytes elements = RsnElement(kSuiteCcmp, kSuitePsk)
                               .Add(InformationElement(45, Bytes(26)))
                               .Add(InformationElement(221, Bytes::FromHex("003C5A 01")))
                               .Add(InformationElement(221, Bytes::FromHex("004096 01")));
    Bytes expected = Bytes(88).PutText(0, "Quay").Put(33, bssid).PutU32(40, 1).PutU32(44, 1).PutU16(48, -61);
    expected.Put(52, Bytes::Words({1, 64, 16, 16, 8, 36, 0, 1 | 2}));
    EXPECT_EQ(EntryOf({"Quay", bssid, 5180000, -61, 7, elements, 2}), expected);

    expected = Bytes(88).Put(33, bssid).PutU32(40, 2).PutU32(44, 2).PutU16(48, -90);
    expected.Put(52, Bytes::Words({0, 8, 1, 0, 0, 1, 1, 0}));
    EXPECT_EQ(EntryOf({"", bssid, 2412000, -90, 0, {}, 1, 0}), expected);

    EXPECT_EQ(EntryOf({.networkType = 3}).U32(40), 3u);
    EXPECT_EQ(adapter->driver.Requests(kOidBssList).back().data.size(), 65000u);
}

TEST_F(ScanList, FrequenciesBecomeChannels)
{
    const std::pair<uint32_t, uint16_t> cases[] = {{0, 0},        {2407000, 0}, {2472000, 13},
                                                   {2484000, 14}, {5005000, 1}, {5825000, 165}};
    for (const auto& [frequency, channel] : cases)
        EXPECT_EQ(EntryOf({.frequencyKhz = frequency}).U16(72), channel) << frequency;
}

TEST_F(ScanList, ANameIsCutAtItsField)
{
    Air().SetRecords(1, {VisibleNetwork{.ssid = std::string(32, 'x'), .privacy = 1}.Record().PutU32(12, 0xFFFFFFFF)});
    EXPECT_EQ(Ask(kGetResults).data.Slice(0, 39), Bytes(32, 'x').AddU8(0).Add(VisibleNetwork{}.bssid));
}

TEST_F(ScanList, ABadElementEndsItsNetworksWalkUnlessItIsAVendors)
{
    const struct {
        const char* what;
        Bytes element;
        uint32_t authentication;
        bool traced;
    } cases[] = {
        {"RSN", RsnElement(1, kSuitePsk), 12, true},
        {"CCX", InformationElement(133, Bytes(27)), 12, true},
        {"WPA", InformationElement(221, Bytes::FromHex("0050F201 0100 11223344")), 12 | 32, false},
        {"longer than the rest", Bytes::FromHex("07 FF"), 12, false},
    };
    for (const auto& c : cases) {
        machine.traces.Clear();
        const Bytes elements =
            WpaElement(kSuiteTkip, kSuitePsk).Add(c.element).Add(RsnElement(kSuiteCcmp, kSuiteDot1x));
        EXPECT_EQ(EntryOf({.ssid = "%s%n", .elements = elements}).U32(kScanEntryAuthenticationOffset), c.authentication)
            << c.what;
        EXPECT_EQ(machine.traces.Has("Error occured while parsing IEs of AP: '%s%n'"), c.traced) << c.what;
    }
}

TEST_F(ScanList, ARecordThatDoesNotFitEndsTheListAndKeepsTheNetworksBeforeIt)
{
    const auto record = [](const char* name) { return VisibleNetwork{.ssid = name}.Record(); };
    const struct {
        const char* what;
        uint32_t count;
        Bytes second;
        std::vector<std::string> names;
    } cases[] = {
        {"count too high", 0xFFFFFFFF, record("B"), {"A", "B", "C"}},
        {"count too low", 2, record("B"), {"A", "B"}},
        {"no length", 3, record("B").PutU32(0, 0), {"A"}},
        {"shorter than its fields", 3, record("B").PutU32(0, 115), {"A"}},
        {"longer than the answer", 3, record("B").PutU32(0, 60000), {"A"}},
        {"length that wraps around", 3, record("B").PutU32(0, 0xFFFFFF80), {"A"}},
        {"elements longer than the record", 3, record("B").PutU32(112, 0xFFFFFFFF), {"A", "B", "C"}},
        {"elements shorter than their fixed fields", 3, record("B").PutU32(112, 11), {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        Air().SetRecords(c.count, {record("A"), c.second, record("C")});
        EXPECT_EQ(Names(), c.names) << c.what;
    }

    Air().Set(std::vector<VisibleNetwork>(20, {.elements = Bytes(6372)}));
    adapter->driver.LieAboutSize(kOidBssList, 0x7FFFFFFF);
    EXPECT_EQ(Names().size(), 9u);
}

TEST_F(ScanList, ComesInPiecesOf1500BytesAndHoldsAtMost120Networks)
{
    const struct {
        size_t networks;
        std::vector<uint32_t> pieces;
    } cases[] = {
        {17, {1496}},
        {18, {1500, 84}},
        {0, {0}},
        {200, {1500, 1500, 1500, 1500, 1500, 1500, 1500, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.networks);
        Air().Set(CrowdOfNetworks(c.networks));
        const size_t count = std::min<size_t>(c.networks, 120);
        EXPECT_EQ(Ask(kGetCount).data, Bytes::Words({static_cast<uint32_t>(count)}));

        Bytes list;
        for (size_t index = 0; index < c.pieces.size(); ++index) {
            const Reply piece = Ask(kGetData);
            EXPECT_TRUE(piece.Succeeded());
            EXPECT_EQ(piece.length, c.pieces[index]);
            EXPECT_EQ(Ask(kGetInUse).flag, index + 1 < c.pieces.size());
            list.Add(piece.data);
        }
        for (unsigned index = 0; index < count; ++index)
            EXPECT_EQ(list.Text(index * kScanEntrySize), Format("Network %u", index));
    }
}

TEST_F(ScanList, IsNotRefreshedWhileAClientIsFetchingIt)
{
    Air().Set(CrowdOfNetworks(18));
    Bytes list = Ask(kGetResults).data;

    Air().Set({{.ssid = "Newcomer"}});
    adapter->driver.Indicate(kScanCompleteEvent);
    EXPECT_EQ(Ask(kGetCount).data.U32(0), 18u);
    EXPECT_EQ(list.Add(Ask(kGetResults).data).Text(17 * kScanEntrySize), "Network 17");
    EXPECT_EQ(adapter->driver.Requests(kOidBssList).size(), 1u);

    EXPECT_THAT(Names(), ElementsAre("Newcomer"));
}

TEST_F(ScanList, FollowsTheEndOfAScanAndOutlastsADriverThatDoesNotAnswer)
{
    Air().Set({{.ssid = "First"}});
    EXPECT_THAT(Ask(kGetData).data, IsEmpty());
    adapter->driver.Indicate(kScanCompleteEvent);
    EXPECT_EQ(Ask(kGetData).data.Text(0), "First");

    Air().Set({{.ssid = "Second"}});
    machine.wlan.Notify(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_scan_complete, adapter->guid);
    EXPECT_EQ(Ask(kGetData).data.Text(0), "Second");

    adapter->driver.FailTransport(kOidBssList);
    EXPECT_THAT(Names(), ElementsAre("Second"));
}

TEST_F(ScanList, AnAccessPointThatNamesTheAdapterIsAnnouncedWithItsEntry)
{
    const auto naming = [](uint16_t kind, const Mac& mac) {
        const Bytes head = Bytes::FromHex("0050F204 1049 0014 000D4E02").AddU16Be(kind).AddU16Be(12);
        return InformationElement(221, Bytes(head).Add(mac).Add(Bytes(6, 0xEE)));
    };
    Air().Set({
        {.ssid = "Both", .elements = naming(3, adapter->mac).Add(naming(2, adapter->mac))},
        {.ssid = "Neither", .elements = naming(2, {2, 9, 9, 9, 9, 9})},
        {.ssid = "Second", .elements = naming(3, adapter->mac).Add(RsnElement(kSuiteCcmp, kSuitePsk))},
    });
    const auto entries = FetchScanList(machine, *adapter);

    for (const auto& [code, entry] : {std::pair(1369, entries.at(0)), std::pair(1370, entries.at(2))}) {
        const auto events = machine.provider.Events(code);
        ASSERT_EQ(events.size(), 1u) << code;
        EXPECT_EQ(events[0].mac, adapter->mac);
        EXPECT_EQ(events[0].data, Bytes(152).PutU32(44, 135).PutU32(48, 88).Put(60, entry));
    }
}

TEST_F(ScanList, EveryPieceCarriesTheLastScanStatusOnAnAdapterThatSharesItsRadio)
{
    constexpr uint32_t kOidScanError = 0xFF100301;
    constexpr uint32_t kNoRadio = 0x800403E1;
    Use(Generation::Cyrrel);
    Air().Set(CrowdOfNetworks(40));

    const struct {
        uint32_t error;
        uint32_t driverStatus;
        uint32_t status;
    } cases[] = {{1, 0, kNoRadio}, {2, 0, 0}, {1, 0, kNoRadio}, {1, 7, 0}};
    for (const auto& c : cases) {
        adapter->driver.Store(kOidScanError, Bytes::Words({c.error}));
        adapter->driver.FailWithStatus(kOidScanError, c.driverStatus);
        for (const auto& [code, length] : {std::pair(kGetResults, 1500u), {kGetData, 1500u}, {kGetData, 520u}}) {
            const Reply piece = Ask(code);
            EXPECT_EQ(std::tuple(piece.flag, piece.status, piece.length), std::tuple(1u, c.status, length));
        }
    }
}

} // namespace
} // namespace sim
