/*
 * Feeds hand-built frames, attributes and event payloads to the static functions of the parser and
 * compares the results byte by byte. The reading tests follow the parser's own path: collect the
 * elements of a frame, join their attributes, then decode one attribute or event into a fixed
 * record. The builder tests go the other way, from values to bytes. Much of the input sits one
 * byte or one entry to either side of a limit, so a changed bound shows up here.
 */
#include "pan/p2p/parser.h"

#include "sim/p2p_frames.h"
#include "tests/support/machine_fixture.h"

namespace sim::p2p {
namespace {

using namespace tavrix;
using Parser = CPelnoP2PParser;

const Mac kPeer = PeerAddress(1);
const std::string kLongestName(32, 'n');

// The record as a client reads it; no bytes when there is none.
template <class T>
Bytes Raw(const std::optional<T>& record)
{
    return record ? Bytes(AsBytes(*record)) : Bytes();
}

Bytes Cut(Bytes bytes, size_t count = 1)
{
    bytes.resize(bytes.size() - count);
    return bytes;
}

Bytes Repeated(const Bytes& bytes, size_t count)
{
    Bytes all;
    while (count-- > 0)
        all.Add(bytes);
    return all;
}

TEST(Elements, AreCollectedOnlyWholeAndFromFramesOfTheRightKind)
{
    // The same element is used throughout, so the loop can compare whatever is found with it. The
    // Alliance case has the same length and body and differs only in its OUI. In "OUI outside its
    // element" the length of 3 covers 0050F2 but not the type byte 09 after it. The 28 bytes ahead
    // of the association request's element are all 0xDD, the element ID, so a search that began
    // too early would go astray.
    const Bytes element = Element(kP2pType, {7, 0, 0});
    const struct {
        const char* what;
        FrameKind kind;
        Bytes frame;
        size_t found;
    } cases[] = {
        {"public action", FrameKind::PublicAction, PublicAction(element), 1},
        {"other public action", FrameKind::PublicAction, PublicAction(element).PutU8(5, 4), 0},
        {"vendor action", FrameKind::VendorAction, Bytes::FromHex("7F 0050F2 09 0001").Add(element), 1},
        {"other vendor action", FrameKind::VendorAction, Bytes::FromHex("7E 0050F2 09 0001").Add(element), 0},
        {"association request", FrameKind::AssociationRequest, Bytes(28, 0xDD).Add(element), 1},
        {"no frame", FrameKind::PublicAction, {}, 0},
        {"element without an OUI", FrameKind::PublicAction, PublicAction({0xDD, 0}), 0},
        {"OUI outside its element", FrameKind::Beacon, Beacon(Bytes::FromHex("DD03 0050F2 0900")), 0},
        {"among others", FrameKind::Beacon, Beacon({0, 0}).Add(WpsElement(kPasswordId, 0)).Add(element), 1},
        {"the Alliance's OUI", FrameKind::Beacon, Beacon(Bytes::FromHex("DD07 506F9A09 070000")), 0},
        {"eleven", FrameKind::Beacon, Beacon(Repeated(element, 11)), 10},
        {"the last cut short", FrameKind::Beacon, Cut(Beacon(Repeated(element, 3))), 2},
    };
    for (const auto& c : cases) {
        const ElementList found = Parser::ProcessP2PFrameAndFindP2PIEs(c.frame, c.kind);
        EXPECT_EQ(found.size(), c.found) << c.what;
        for (const ByteSpan each : found)
            EXPECT_EQ(Bytes(each), element) << c.what;
    }
}

TEST(Attributes, AreFoundAcrossElementsButNotBeyondTheirBytes)
{
    // An element's length is a single byte, which leaves at most 251 bytes after the OUI and type,
    // so these 300 bytes must span elements and be joined again. The second attribute of the same
    // type, one byte long, shows that the first match wins.
    const Bytes wanted = Attribute(kDeviceInfo, Bytes(300, 1));
    const Bytes attributes = Attribute(kCapability, {1, 2}).Add(wanted).Add(Attribute(kDeviceInfo, {2}));
    const Bytes frame = Beacon(Elements(kP2pType, attributes));

    const Bytes joined =
        Parser::ExtractAttributesFromIes(Parser::ProcessP2PFrameAndFindP2PIEs(frame, FrameKind::Beacon));
    EXPECT_EQ(joined, attributes);
    EXPECT_EQ(Bytes(Parser::LocateSubelement(joined, AttributeType::P2pDeviceInfo).value().whole), wanted);
    EXPECT_FALSE(Parser::LocateSubelement(joined, AttributeType::P2pGroupInfo));
    // The header still declares 300 bytes but only 299 are left, so the attribute counts as
    // absent.
    EXPECT_FALSE(Parser::LocateSubelement(Cut(wanted), AttributeType::P2pDeviceInfo));
}

TEST(DeviceInfo, FillsTheRecordThatClientsRead)
{
    // The length 2400 is little-endian: 36 bytes, made of address 6, methods 2, primary type 8,
    // count 1, one secondary type 8, name header 4 and name 7. The numbers inside the body are
    // big-endian.
    const Bytes attribute =
        Bytes::FromHex("0D 2400 020000000007 0188 000A 0050F204 0005 01 0003 11223344 0004 1011 0007")
            .AddText("Printer");
    // The record holds little-endian numbers and reorders each secondary type: 0003 11223344 0004
    // on the air becomes 0300 0400 11223344, with the OUI last. The count is at 164 and the types
    // start at 168.
    Bytes expected = Bytes(340).Put(0, Mac{2, 0, 0, 0, 0, 7}).PutU32(20, 1).PutU16(58, 10).PutU16(60, 5);
    expected.PutText(62, "Printer").PutU16(160, 0x188).Put(164, Bytes::FromHex("01000000 0300 0400 11223344"));
    EXPECT_EQ(Raw(Parser::ProcessP2PDeviceInfoSubElement(attribute)), expected);
}

TEST(DeviceInfo, KeepsNameAndSecondaryTypesInsideTheirFields)
{
    // Of the 25 types 20 are kept, but the name comes after all of them, so the parser must step
    // over the five it drops to find it.
    const Bytes body = DeviceInfoBody({.address = kPeer, .name = kLongestName, .secondaryTypes = 25});
    const Bytes record = Raw(Parser::ProcessP2PDeviceInfoSubElement(Attribute(kDeviceInfo, body)));
    EXPECT_EQ(record.Text(62), kLongestName);
    EXPECT_EQ(record.U32(164), 20u);
    // The twentieth type starts at 168 + 19 * 8 = 320 and ends at 328, so the 12 bytes up to 340
    // must still be zero.
    EXPECT_EQ(record.From(320), Bytes::FromHex("1400 7800 0050F204").Add(Bytes(12)));
}

TEST(DeviceInfo, IsRefusedWhenMalformed)
{
    // The offsets follow the body's layout: 17 fixed bytes with the type count at 16, then the
    // types, then the name. A body of 16 bytes therefore lacks the count, and with no secondary
    // types the name's ID is at 17. Cutting the body before it is wrapped keeps the attribute's
    // length right and makes only the name's length too long.
    const Bytes body = DeviceInfoBody({.address = kPeer, .name = "TV"});
    const std::pair<const char*, Bytes> cases[] = {
        {"nothing", {}},
        {"another attribute", Attribute(kGroupInfo, body)},
        {"257 bytes", Attribute(kDeviceInfo, Bytes(body).PutU8(256, 0))},
        {"longer than its bytes", Cut(Attribute(kDeviceInfo, body))},
        {"no fixed fields", Attribute(kDeviceInfo, Bytes(16))},
        {"more types than bytes", Attribute(kDeviceInfo, Bytes(body).PutU8(16, 255))},
        {"something else for a name", Attribute(kDeviceInfo, Bytes(body).PutU16Be(17, kPasswordId))},
        {"name beyond the body", Attribute(kDeviceInfo, Cut(body))},
        {"name of 33", Attribute(kDeviceInfo, DeviceInfoBody({.name = kLongestName + "n"}))},
    };
    for (const auto& [what, attribute] : cases)
        EXPECT_FALSE(Parser::ProcessP2PDeviceInfoSubElement(attribute)) << what;
}

TEST(GroupInfo, GivesUpToEightClientsAndFailsOnlyForTheLastName)
{
    // A descriptor whose name can't be used stays in the list with an empty name and its other
    // fields filled, unless it is the last one, when the whole call fails. A descriptor that is
    // cut short or has length 0 ends the list, and the clients before it are kept.
    const Bytes good = ClientDescriptor({.address = kPeer, .name = "Phone", .secondaryTypes = 2});
    const Bytes nameless = ClientDescriptor({.address = kPeer, .name = kLongestName + "n"});
    using Names = std::optional<std::vector<std::string>>;
    const std::tuple<const char*, Bytes, Names> cases[] = {
        {"nine", Repeated(good, 9), std::vector<std::string>(8, "Phone")},
        {"the first without a name", Bytes(nameless).Add(good), {{"", std::string("Phone")}}},
        {"the last without a name", Bytes(good).Add(nameless), std::nullopt},
        {"the last cut short", Cut(Repeated(good, 2)), std::vector<std::string>{"Phone"}},
        {"one of length 0", Bytes(good).AddU8(0).Add(good), std::vector<std::string>{"Phone"}},
    };
    for (const auto& [what, body, expected] : cases) {
        // Stays without a value when the parser fails, which keeps failure apart from an empty
        // list.
        Names names;
        if (const auto clients = Parser::ProcessP2PGroupInfoSubElement(Attribute(kGroupInfo, body))) {
            names.emplace();
            for (const PAN_P2P_DEVICE_RECORD& client : *clients) {
                names->push_back(client.DeviceName);
                EXPECT_EQ(client.Role, P2pRole::Client);
                EXPECT_EQ(client.DeviceAddress, kPeer);
                EXPECT_EQ(client.ConfigMethods, 0x188);
            }
        }
        EXPECT_EQ(names, expected) << what;
    }
}

TEST(EventPayloads, MustHaveTheirSmallestLength)
{
    // Filling with 0xFF also sets any length inside the payload to its maximum, and the call must
    // still succeed at the smallest size.
    const auto expectSmallest = [](auto read, size_t length) {
        EXPECT_TRUE(read(Bytes(length, 0xFF))) << length;
        EXPECT_FALSE(read(Bytes(length - 1, 0xFF))) << length;
    };
    expectSmallest(Parser::ProcessPDResponseData, 24);
    expectSmallest(Parser::ProcessPDRequestData, 16);
    expectSmallest(Parser::ProcessGONRequestData, 16);
    expectSmallest(Parser::ProcessInvitationRequestData, 16);
    expectSmallest(Parser::ProcessGONCompleteData, 45);
}

TEST(EventPayloads, AreReadNoFurtherThanTheFrameOrTheBytesReceived)
{
    // The length of the peer's frame is at offset 8. Whether the last byte is missing from the
    // buffer or left out of that length, the element no longer fits and the methods read as 0. A
    // length of 0xFFFFFFFF is limited to the bytes received, so the value is found again.
    const Bytes payload = PeerRequestEvent(kPeer, WpsElement(kConfigMethods, 0x0180));
    const auto methods = [](ByteSpan bytes) { return Parser::ProcessPDRequestData(bytes).value().configMethods; };
    EXPECT_EQ(methods(payload), 0x0180);
    EXPECT_EQ(methods(ByteSpan(payload).first(payload.size() - 1)), 0);
    EXPECT_EQ(methods(Bytes(payload).PutU32(8, payload.U32(8) - 1)), 0);
    EXPECT_EQ(methods(Bytes(payload).PutU32(8, 0xFFFFFFFF)), 0x0180);
    EXPECT_EQ(methods(PeerRequestEvent(kPeer, Element(kWpsType, WpsAttribute(kConfigMethods, {1, 0x80})))), 0)
        << "the version comes first";
}

TEST(Invitation, TakesTheFirstUsableGroupId)
{
    const Mac owner = PeerAddress(2);
    const auto groupId = [&](const std::string& ssid) {
        return Element(kP2pType, Attribute(kCapability, {0, 0}).Add(Attribute(kGroupId, Bytes(owner).AddText(ssid))));
    };
    // The owner is at 12 and the name at 18, with room for 32 characters and a closing zero: 18 +
    // 33 = 51.
    const Bytes none = Bytes(51).Put(0, kPeer);
    // An empty name is usable, but 5 bytes can't hold the owner's address and 33 characters are
    // too many. An unusable group ID doesn't end the search: the next element supplies "b", and
    // "c" is not reached.
    const std::pair<Bytes, Bytes> cases[] = {
        {groupId(kLongestName), Bytes(none).Put(12, owner).PutText(18, kLongestName)},
        {groupId(""), Bytes(none).Put(12, owner)},
        {Element(kP2pType, Attribute(kGroupId, Bytes(5, 1))), none},
        {groupId(kLongestName + "n"), none},
        {groupId(kLongestName + "n").Add(groupId("b")).Add(groupId("c")), Bytes(none).Put(12, owner).PutText(18, "b")},
    };
    for (const auto& [elements, expected] : cases)
        EXPECT_EQ(Raw(Parser::ProcessInvitationRequestData(PeerRequestEvent(kPeer, elements))), expected);
}

TEST(NegotiationComplete, NamesTheMethodByThePasswordIdOfAnyElement)
{
    const auto method = [](const Bytes& elements) {
        return Raw(Parser::ProcessGONCompleteData(NegotiationCompleteEvent(kPeer, 0, 2, elements))).U32(72);
    };
    // Indexed by password ID. ID 0 gives method 2, so a result of 0 means that no ID was read.
    constexpr uint32_t kMethodById[] = {2, 2, 1, 2, 3, 1, 2, 2};
    // The ID is in the second element, after one that has none, so the search must go on past the
    // first.
    for (uint16_t id = 0; id < std::size(kMethodById); ++id)
        EXPECT_EQ(method(WpsElement(kConfigMethods, 8).Add(WpsElement(kPasswordId, id))), kMethodById[id]) << id;
    EXPECT_EQ(method({}), 0u);
    EXPECT_EQ(method(WpsElement(kConfigMethods, 4)), 0u);
    EXPECT_EQ(method(Element(kWpsType, WpsAttribute(kPasswordId, {0, 4, 0}))), 0u);
}

TEST(Builders, WriteWhatPeersExpect)
{
    const Mac address = {2, 0, 0, 0, 0, 7};
    // Given in the record's order, category, subcategory, OUI; the builder must write the OUI
    // between the other two. The outer length 26 is 38: OUI and type 4, attribute header 3 and a
    // body of 31.
    const PAN_SECONDARY_DEVICE_TYPES types = {1, {{3, 4, {0x11, 0x22, 0x33, 0x44}}}};
    const std::pair<Bytes, const char*> cases[] = {
        {Parser::ConstructP2PIEForDeviceInfo(types, address, "PC"),
         "DD26 0050F209 0D 1F00 020000000007 018C 0001 0050F204 0001 01 0003 11223344 0004 1011 0002 5043"},
        {Parser::ConstructP2PGroupIDSubElement(address, ""), "0F 0600 020000000007"},
        {Parser::ConstructP2PGroupIDSubElement(address, "PC"), "0F 0800 020000000007 5043"},
        {Parser::ConstructWPSDeviceNameSubElement("PC").value(), "1011 0002 5043"},
        {Parser::ConstructWPSIEForProvisionDiscovery(0x80), "DD0F 0050F204 104A 0001 10 1008 0002 0080"},
        {Parser::ConstructWPSIEForGONegotiation(4), "DD0F 0050F204 104A 0001 10 1012 0002 0004"},
    };
    for (const auto& [built, expected] : cases)
        EXPECT_EQ(built, Bytes::FromHex(expected));
}

TEST(Builders, NeverOverflowALengthField)
{
    // The length byte also counts the four bytes of OUI and type: 251 + 4 = 255 fits, 252 + 4 =
    // 256 doesn't.
    EXPECT_EQ(Parser::ConstructP2PIE(Bytes(251)).value().at(1), 255);
    EXPECT_FALSE(Parser::ConstructP2PIE(Bytes(252)));
    EXPECT_TRUE(Parser::ConstructWPSDeviceNameSubElement(kLongestName));
    EXPECT_FALSE(Parser::ConstructWPSDeviceNameSubElement(kLongestName + "n"));
    EXPECT_FALSE(Parser::ConstructWPSDeviceNameSubElement(""));
    // Unlike the name builder above, this one shortens its input: 99 types become 20 (160 bytes)
    // and the name 32 characters. The 6 is the element header with OUI and type; the 24 is
    // attribute header 3, fixed fields 17 and name header 4.
    EXPECT_EQ(Parser::ConstructP2PIEForDeviceInfo({99, {}}, kPeer, std::string(99, 'n')).size(), 6u + 24 + 160 + 32);
}

} // namespace
} // namespace sim::p2p
