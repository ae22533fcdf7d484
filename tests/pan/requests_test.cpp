#include "tests/pan/pan_fixture.h"

namespace sim::pan {
namespace {

using testing::ElementsAre;

Bytes Counting(size_t size)
{
    Bytes bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<uint8_t>(index + 1);
    return bytes;
}

class PanRequests : public StationTest {
protected:
    static void ExpectOutOfRange(const Reply& reply)
    {
        EXPECT_EQ(std::tuple(reply.status, reply.flag, reply.length), std::tuple(kOutOfRange, 0u, 0u));
    }
};

TEST_F(PanRequests, SettingsReachTheDriverInItsLayoutAndItsRefusalReachesTheClient)
{
    const struct {
        uint32_t code;
        Bytes sent;
        uint32_t oid;
        Bytes payload;
    } cases[] = {
        {1104, Counting(40), 0xFF100202, Counting(36)},
        {1126, Counting(20), 0xFF10020B, Counting(16)},
        {1130, Counting(8), 0xFF10020D, Counting(6)},
        {1147, Counting(112), 0xFFA00000, Counting(109)},
        {1128, Bytes::Words({0}), 0xFF10020C, Bytes(12)},
        {1128, Bytes::Words({2}).Add(Counting(18)), 0xFF10020C, Bytes::Words({2}).Add(Counting(12)).AddU16(0)},
        {1128, Bytes::Words({17}).Add(Counting(102)), 0xFF10020C, Bytes::Words({16}).Add(Counting(96)).AddU16(0)},
        {1108, Bytes::Words({0, 0, 9}), 0xFF100208, Bytes::Words({0, 0, 1, 0})},
        {1108, Bytes::Words({3, 7, 0, 11, 12, 13}), 0xFF100208, Bytes::Words({8, 1, 0, 11, 12}).Add(Bytes(3))},
        {1129, {}, 0xFF10020E, Bytes(4)},
        {kStartDevice, {}, kOidStartDevice, Bytes(4)},
        {837, {}, 0xFF10020E, Bytes(4)},
    };
    for (const auto& [code, sent, oid, payload] : cases) {
        SCOPED_TRACE(code);
        driver.requests.Clear();
        EXPECT_TRUE(Ask(code, sent).Succeeded());
        EXPECT_THAT(driver.Sets(oid), ElementsAre(payload));

        driver.FailWithStatus(oid);
        const Reply refused = Ask(code, sent);
        EXPECT_EQ(std::tuple(refused.status, refused.flag), std::tuple(kDriverRejected, 0u));
        driver.Heal(oid);
    }
}

TEST_F(PanRequests, QueryThatTheDriverRefusesGivesItsStatusAndNoData)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1131, 0xFF10020F}, {1173, 0xFF10021F}, {1174, 0xFF100220}, {1102, kOidDeviceList}, {1172, kOidDeviceList}};
    for (const auto& [code, oid] : cases) {
        driver.FailWithStatus(oid);
        const Reply reply = Ask(code);
        EXPECT_EQ(std::tuple(reply.status, reply.flag, reply.length), std::tuple(kDriverRejected, 0u, 0u)) << code;
    }
}

TEST_F(PanRequests, DataShorterThanItsFieldsOrItsCountIsRefused)
{
    ExpectRefused(1104, Bytes(35), "parameters");
    ExpectRefused(1126, Bytes(15), "deauthentication");
    ExpectRefused(1130, Bytes(5), "address");
    ExpectRefused(1147, Bytes(108), "command");
    ExpectRefused(1128, Bytes::Words({2}).Add(Bytes(11)), "exclusion list");
    ExpectRefused(1108, Bytes::Words({2, 1, 0, 11}), "filter");
    ExpectRefused(1158, Bytes(107), "placeholder");
    EXPECT_EQ(Ask(1158, Bytes(108)).data, Bytes::FromHex("DEADBEEF DEADBEEF"));
}

TEST_F(PanRequests, EveryCodeOfTheRangeIsServedButItsGapsAndOtherCodesAreTheGenerations)
{
    constexpr std::pair<uint32_t, uint32_t> kGaps[] = {{1103, 1103}, {1106, 1107}, {1109, 1113}, {1115, 1124},
                                                       {1133, 1136}, {1138, 1139}, {1141, 1141}, {1148, 1148}};
    for (uint32_t code = 1102; code <= 1174; ++code) {
        const bool isGap =
            std::ranges::any_of(kGaps, [&](auto gap) { return gap.first <= code && code <= gap.second; });
        EXPECT_EQ(Ask(code).status == 1, isGap) << code;
    }
    EXPECT_EQ(Ask(801).data.U32(0), 11u);
}

TEST_F(PanRequests, EchoChangesNothing)
{
    Client client;
    Bytes block = client.Block(station.mac, 1160, Counting(12));
    const Reply echo = client.SendBlock(block.PutU32(Client::kFlagOffset, 5).PutU32(Client::kStatusOffset, 77));
    EXPECT_EQ(std::tuple(echo.flag, echo.status, echo.data), std::tuple(5u, 77u, Counting(12)));
}

TEST_F(PanRequests, ExclusionListHasAsManyAddressesAsItsFirstWordSaysUpToSixteen)
{
    constexpr uint32_t kOid = 0xFF10020F;
    driver.Store(kOid, Bytes::Words({20, 3}).Add(Counting(104)));
    EXPECT_EQ(Ask(1131).data, Bytes::Words({20, 3}).Add(Counting(96)));
    driver.Store(kOid, Bytes::Words({1, 16}).Add(Counting(104)));
    EXPECT_EQ(Ask(840).data, Bytes::Words({1, 16}).Add(Counting(6)).Add(Bytes(90)));
    driver.Store(kOid, Bytes::Words({1, 17}));
    ExpectOutOfRange(Ask(1131));
}

TEST_F(PanRequests, StatusAndCapabilitiesAreRenumberedAndHoldOnlyEntriesThatWereReceived)
{
    constexpr uint32_t kStatusOid = 0xFF10021F;
    constexpr uint32_t kCapabilityOid = 0xFF100220;
    const auto status = [](uint32_t state, uint16_t count) {
        return Bytes::Words({99, state, 0xEEEE0006}).Add(Counting(16)).AddU16(count).Add(Counting(40));
    };

    driver.Store(kStatusOid, status(2, 3));
    EXPECT_EQ(Ask(1173).data, Bytes::Words({3, 6}).Add(Counting(16)).AddU16(3).Add(Counting(12)).AddU16(0));
    driver.Store(kStatusOid, status(3, 0));
    EXPECT_EQ(Ask(1173).data, Bytes::Words({0, 6}).Add(Counting(16)).Add(Bytes(8)));
    driver.Store(kStatusOid, status(0, 256));
    ExpectOutOfRange(Ask(1173));

    const Bytes capabilities = Bytes::Words({0, 5, 6, 7, 8}).AddU16(1).AddU32(44).AddU16(0);
    driver.Store(kCapabilityOid, capabilities);
    EXPECT_EQ(Ask(1174).data, Bytes(capabilities).PutU32(0, 1));
    driver.LieAboutSize(kCapabilityOid, 20 + 25);
    ExpectOutOfRange(Ask(1174));
}

TEST_F(PanRequests, ConnectedDevicesAreListedWithWhatTheirAssociationRequestsTell)
{
    const Peer phone = {.address = PeerAddress(9), .name = "Phone", .secondaryTypes = 2};
    const auto describing = [](const Bytes& body) {
        return AssociationRequest(Element(kP2pType, Attribute(kDeviceInfo, body)));
    };
    driver.Store(kOidDeviceList, DeviceList({
                                     {PeerAddress(1), kWpa2Psk, kCcmp, describing(DeviceInfoBody(phone)), 21, 22},
                                     {PeerAddress(2), kOpen, kNoCipher},
                                     {PeerAddress(3), 4, 2, describing(Bytes(9))},
                                     {PeerAddress(4), 9, 9, AssociationRequest(Bytes::FromHex("00 02 6869"))},
                                 }));
    const auto entry = [](const Reply& reply, size_t index) { return reply.data.Slice(4 + 344 * index, 344); };

    const Reply full = Ask(1172);
    ASSERT_EQ(std::tuple(full.Succeeded(), full.length, full.data.U32(0)), std::tuple(true, 2756u, 4u));
    const Bytes first = entry(full, 0);
    EXPECT_EQ(first.Slice(0, 16), Bytes(phone.address).Add(PeerAddress(1)).AddU32(3));
    EXPECT_EQ(std::tuple(first.U16(50), first.U16(52), first.Text(54), first.U16(152)),
              std::tuple(phone.category, phone.subCategory, phone.name, phone.configMethods));
    EXPECT_EQ(std::tuple(first.U32(156), first.U16(168), first.U16(170)), std::tuple(2u, 2, 102));
    EXPECT_EQ(first.From(320), Bytes::Words({0, 21, 1, 6, 7, 22}));

    const std::tuple<uint32_t, uint32_t, uint32_t> informationAuthCipher[] = {{0, 1, 1}, {4, 4, 6}, {0, 0, 0}};
    for (uint8_t index = 1; index < 4; ++index) {
        const Bytes other = entry(full, index);
        EXPECT_EQ(other.Slice(0, 12), Bytes(PeerAddress(index + 1)).Add(PeerAddress(index + 1)));
        EXPECT_EQ(std::tuple(other.U32(12), other.U32(332), other.U32(336)), informationAuthCipher[index - 1]);
    }

    const Reply plain = Ask(1102);
    ASSERT_EQ(std::tuple(plain.length, plain.data.U32(0)), std::tuple(2756u, 4u));
    EXPECT_EQ(entry(plain, 0), Bytes(320).Put(0, PeerAddress(1)).Add(first.From(320)));
}

TEST_F(PanRequests, DeviceListIsWalkedOnlyInsideWhatTheDriverReturned)
{
    const Device device = {PeerAddress(1)};
    for (const uint32_t code : {1102, 1172}) {
        SCOPED_TRACE(code);
        driver.Store(kOidDeviceList, DeviceList(std::vector(8, device)));
        EXPECT_EQ(Ask(code).data.U32(0), 8u);
        driver.LieAboutSize(kOidDeviceList, 20 + 4 + 2 * 40 + 35);
        EXPECT_EQ(Ask(code).data.U32(0), 2u);
        driver.Heal(kOidDeviceList);

        driver.Store(kOidDeviceList, DeviceList({device, device, device}).PutU32(4 + 40 + 32, 0xFFFFFFD9));
        EXPECT_EQ(Ask(code).data.U32(0), 1u);
        driver.Store(kOidDeviceList, DeviceList(std::vector(9, device)));
        ExpectOutOfRange(Ask(code));
        driver.Store(kOidDeviceList, DeviceList({Device{}, device}));
        ExpectOutOfRange(Ask(code));

        driver.On(kOidDeviceList,
                  [&](const OidRequest&) { return OidReply{.data = DeviceList({device}), .blockLength = 0}; });
        EXPECT_EQ(Ask(code).data.U32(0), 0u);
        driver.On(kOidDeviceList, {});
    }
}

TEST_F(PanRequests, SimpleConfigRequestsFailWithoutThePlugin)
{
    for (const uint32_t code : {1137, 1142, 1145, 1146})
        EXPECT_EQ(Ask(code).status, kGeneralFailure) << code;
}

TEST_F(PanTest, SimpleConfigRequestsPassThroughToThePlugin)
{
    wsc.calls.Clear();
    wsc.Answer(26, Counting(124));
    EXPECT_EQ(Ask(1137).data, Counting(124));
    for (const uint32_t code : {1142, 1145, 1146})
        EXPECT_TRUE(Ask(code, Counting(4)).Succeeded()) << code;
    ASSERT_THAT(wsc.Slots(), ElementsAre(26, 27, 30, 30));
    EXPECT_EQ(wsc.Calls(30)[0].data, Counting(4));
    EXPECT_THAT(wsc.Calls(30)[0].values, ElementsAre(1));
    EXPECT_THAT(wsc.Calls(30)[1].values, ElementsAre(0));

    for (const auto& [code, slot] : {std::pair{1137, 26}, {1142, 27}, {1145, 30}}) {
        wsc.Fail(slot);
        ExpectFailure(Ask(code), kGeneralFailure);
    }
}

TEST_F(PanTest, CurrentProfileIsHandedOutWithItsPassphrase)
{
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    const Reply profile = Ask(1154);
    ASSERT_EQ(profile.length, 3660u);
    EXPECT_EQ(std::tuple(profile.data.Text(68), profile.data.Text(956)), std::tuple("Desk", "low tide"));
}

} // namespace
} // namespace sim::pan
