#include "adapters/scan/network_lists.h"

#include "sim/visible_networks.h"

#include <gtest/gtest.h>

namespace tavrix {

void PrintTo(const ScanSecurity& bits, std::ostream* out)
{
    *out << sim::Format("authentication %u, pairwise %u, group %u, flags %u", bits.Authentication, bits.Pairwise,
                        bits.Group, bits.Flags);
}

namespace {

using sim::InformationElement;
constexpr auto Hex = sim::Bytes::FromHex;

constexpr MacAddress kAdapter = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr bool kMalformed = false;

struct ParserCase {
    const char* what;
    std::string body;
    ScanSecurity bits;
    bool wellFormed = true;
};

// Each case runs on bits that earlier elements have set, which must stay.
void Check(bool (*parse)(ByteSpan, ScanSecurity&), std::initializer_list<ParserCase> cases)
{
    constexpr ScanSecurity kEarlier = {0x1000, 0x2000, 0x4000, 0x8000};
    for (const ParserCase& c : cases) {
        ScanSecurity found = kEarlier;
        ScanSecurity expected = c.bits;
        EXPECT_EQ(parse(Hex(c.body), found), c.wellFormed) << c.what;
        EXPECT_EQ(found, expected |= kEarlier) << c.what;
    }
}

TEST(Elements, VendorElementsGiveTheirSuitesOrTheDefaults)
{
    const std::string wpa = "0050F201 0100 ";
    Check(ParseVendorSpecificIE,
          {
              {"empty", "", {}},
              {"fast roaming", "00409600", {0, 0, 0, 4}},
              {"radio measurement", "00409601 0100", {0, 0, 0, 8}},
              {"another type of that vendor", "00409603 05", {}},
              {"another type than WPA", "0050F202 0100 0050F204", {}},
              {"WPA without a whole version", "0050F201 01", {}},
              {"version only", wpa, {2, 4, 4, 0}},
              {"group only", wpa + "0050F205", {2, 4, 32, 0}},
              {"a count that nothing follows", wpa + "0050F204 0100", {2, 4, 16, 0}},
              {"empty lists", wpa + "0050F201 0000 0000", {2, 4, 2, 0}},
              {"ciphers only", wpa + "0050F202 0200 0050F203 0050F204", {2, 8 | 16, 4, 0}},
              {"pre-shared key", wpa + "0050F202 0100 0050F204 0100 0050F202", {8 | 4, 16, 4, 0}},
              {"both kinds of key management", wpa + "0050F202 0000 0200 0050F201 0050F202", {8 | 2 | 4, 4, 4, 0}},
              {"vendor suites", wpa + "00409600 0100 00409602 0100 00409600", {8, 64, 64, 1 | 2 | 4}},
              {"the last type with a bit", wpa + "0050F21F", {2, 4, 0x80000000, 0}},
              {"types without a bit", wpa + "0050F220 0100 0050F224 0100 0050F2FF", {8, 0, 0, 0}},
              {"foreign group", wpa + "000FAC04", {}, kMalformed},
              {"vendor cipher out of range", wpa + "0050F202 0100 00409603", {}, kMalformed},
              {"foreign key management", wpa + "0050F202 0000 0100 00409601", {}, kMalformed},
              {"more ciphers claimed than there are", wpa + "0050F202 FFFF 0050F204", {}, kMalformed},
              {"key management cut short", wpa + "0050F202 0000 0100 0050F2", {}, kMalformed},
          });
}

TEST(Elements, RsnElementsGiveTheirSuitesOrTheDefaults)
{
    Check(ParseRSNIE,
          {
              {"no whole version", "01", {}},
              {"version only", "0100", {32, 16, 16, 0}},
              {"group cut short", "0100 000FAC", {32, 16, 16, 0}},
              {"WEP-40 group", "0100 000FAC01", {32, 16, 2, 0}},
              {"WEP-104 group under any OUI", "0100 12345605 0000 0000", {32, 16, 32, 0}},
              {"mixed ciphers", "0100 000FAC02 0200 000FAC02 000FAC04 0100 000FAC02 0000", {64, 4 | 16, 4, 0}},
              {"pairwise as the group", "0100 000FAC01 0100 000FAC00 0200 000FAC01 000FAC02", {32 | 64, 2, 2, 0}},
              {"vendor suites", "0100 00409601 0100 00409600 0100 00409600", {0, 64, 64, 1 | 2 | 4}},
              {"group without a bit", "0100 000FAC03", {32, 16, 0, 0}},
              {"group that refers to itself", "0100 000FAC00", {32, 16, 0, 0}},
              {"ciphers and key management without bits beside those with",
               "0100 000FAC08 0300 000FAC09 000FAC04 000FAC0A 0300 000FAC08 000FAC02 000FAC06",
               {64, 16, 0, 0}},
              {"key management without a bit only", "0100 000FAC04 0000 0100 000FAC03", {0, 16, 16, 0}},
              {"WEP-40 pairwise", "0100 000FAC04 0100 000FAC01", {}, kMalformed},
              {"WEP-104 pairwise", "0100 000FAC04 0100 000FAC05", {}, kMalformed},
              {"more ciphers claimed than there are", "0100 000FAC04 0200 000FAC04", {}, kMalformed},
              {"key management cut short", "0100 000FAC04 0000 0100 000FAC", {}, kMalformed},
          });
}

TEST(Elements, TheCcxElementNamesItsCipherByTwoOptionBits)
{
    const auto body = [](uint8_t options, size_t size) { return sim::Bytes(size).PutU8(8, options).Hex(); };
    Check(ParseCcxIE, {
                          {"neither", body(0xE7, 28), {0, 0, 0, 3}},
                          {"first", body(0x08, 28), {0, 64, 64, 3}},
                          {"second", body(0x10, 30), {0, 64, 64, 3}},
                          {"too short", body(0x18, 27), {}, kMalformed},
                      });
}

TEST(Elements, ANetworkWhoseElementsSayNothingIsJudgedByItsPrivacyUnlessItsRsnElementWasRead)
{
    constexpr bool kReadRsn = true;
    const struct {
        ScanSecurity found;
        bool privacy;
        ScanSecurity expected;
        bool readRsn = false;
    } cases[] = {
        {{}, false, {8, 1, 0, 0}},
        {{}, true, {8 | 16, 2, 0, 0}},
        {{0, 64, 64, 3}, false, {8, 1, 64, 3}},
        {{0, 64, 64, 3}, true, {8 | 16, 64, 64, 3}},
        {{64, 16 | 64, 4, 0}, false, {64, 16 | 64, 4, 0}},
        {{0x80, 0x100, 0, 0}, true, {0x80 | 8 | 16, 0x100 | 2, 0, 0}},
        {{}, true, {}, kReadRsn},
        {{0, 16, 16, 0}, true, {0, 16, 16, 0}, kReadRsn},
        {{0, 64, 64, 3}, false, {0, 64, 64, 3}, kReadRsn},
    };
    for (auto c : cases) {
        ApplySecurityDefaults(c.found, c.privacy, c.readRsn);
        EXPECT_EQ(c.found, c.expected);
    }
}

sim::Bytes Attribute(uint16_t type, const sim::Bytes& value)
{
    return sim::Bytes().AddU16Be(type).AddU16Be(static_cast<uint16_t>(value.size())).Add(value);
}

WpsDetails ParseAttributes(const sim::Bytes& attributes, const char* head = "0050F204")
{
    WpsDetails details;
    ParseWPSIE(Hex(head).Add(attributes), kAdapter, details);
    return details;
}

TEST(Elements, ASimpleConfigDeviceNameIsCutToItsField)
{
    const auto name = [](const std::string& text) { return Attribute(0x1011, sim::Bytes::FromText(text)); };
    EXPECT_STREQ(ParseAttributes(Attribute(0x104A, {0x10}).Add(name("Printer"))).deviceName, "Printer");
    EXPECT_EQ(ParseAttributes(name(std::string(200, 'x'))).deviceName, std::string(31, 'x'));
    EXPECT_STREQ(ParseAttributes(name("Printer").PutU16Be(2, 8)).deviceName, "");
    EXPECT_STREQ(ParseAttributes(name("Printer"), "0050F201").deviceName, "");
}

TEST(Elements, OnlyTheFirstNamingInTheMakersExtensionCounts)
{
    const sim::Bytes own = sim::Bytes(kAdapter).Add(Hex("0102 0000 0304"));
    const sim::Bytes other = sim::Bytes(own).PutU8(5, 0x56);
    const struct {
        const char* what;
        sim::Bytes extension;
        bool first;
        bool second;
    } cases[] = {
        {"first kind", Hex("000D4E02").Add(Attribute(9, {1})).Add(Attribute(2, own)), true, false},
        {"second kind", Hex("000D4E02").Add(Attribute(3, own)).Add(Attribute(2, own)), false, true},
        {"another adapter first", Hex("000D4E02").Add(Attribute(2, other)).Add(Attribute(2, own)), false, false},
        {"address cut short", Hex("000D4E02").Add(Attribute(2, own.Slice(0, 5))).AddU8(0x55), false, false},
        {"longer than the extension", Hex("000D4E02").Add(Attribute(2, own).PutU16Be(2, 13)), false, false},
        {"another version", Hex("000D4E01").Add(Attribute(2, own)), false, false},
        {"another vendor", Hex("00372A02").Add(Attribute(2, own)), false, false},
    };
    for (const auto& c : cases) {
        const WpsDetails details = ParseAttributes(Attribute(0x1049, c.extension).Add(Attribute(0x104A, {0x10})));
        EXPECT_EQ(details.namesAdapter, c.first) << c.what;
        EXPECT_EQ(details.namesAdapterB, c.second) << c.what;
        EXPECT_EQ(details.valueA, c.first ? 0x0102 : 0) << c.what;
        EXPECT_EQ(details.valueB, c.first ? 0x0304 : 0) << c.what;
    }
}

TEST(Elements, ListedNetworksAreReadUpToTheFirstThatDoesNotFit)
{
    const sim::Bytes list = Hex("01 78563412 04").AddText("Quay").Add(Hex("00 00000000 28")).Add(sim::Bytes(40, 'x'));
    ScanEntry entry{};
    std::vector<ListedNetwork> networks;

    BuildWPSProbeRequestIE(Hex("0050F204 FF 02").Add(list), entry, networks);
    BuildWPSProbeRequestIE(Hex("0050F205 FF 02"), entry, networks);
    EXPECT_EQ(entry.ListsFurtherNetworks, 0u);

    BuildWPSProbeRequestIE(Hex("0050F205 FF 09").Add(list).Add(Hex("00 00000000 05 41")), entry, networks);
    EXPECT_EQ(entry.ListsFurtherNetworks, 1u);
    ASSERT_EQ(networks.size(), 2u);
    EXPECT_EQ(networks[0].flags, 1);
    EXPECT_EQ(networks[0].capabilities, 0x12345678u);
    EXPECT_EQ(networks[0].ssid, "Quay");
    EXPECT_EQ(networks[1].ssid, std::string(32, 'x'));
}

sim::Bytes ServiceEntry(uint8_t lastAddressByte, uint32_t type, int32_t rssi, bool privacy, const sim::Bytes& elements)
{
    sim::Bytes entry;
    entry.PutU8(21, lastAddressByte).PutU32(24, type).PutU32(28, rssi).PutU16(56, privacy ? 0x11 : 0x01);
    return entry.PutU32(60, static_cast<uint32_t>(elements.size())).Add(elements);
}

sim::Bytes Name(const std::string& ssid)
{
    return InformationElement(0, sim::Bytes::FromText(ssid));
}

TEST(ServiceList, IsDescribedAsTheUnionOfItsAccessPoints)
{
    const sim::Bytes channel = InformationElement(3, {11});
    const sim::Bytes list = ServiceEntry(1, 1, -80, false, Name("").Add(channel))
                                .Add(ServiceEntry(2, 1, -70, true, Name("Quay").Add(sim::WpaElement(2, 2))))
                                .Add(ServiceEntry(3, 1, -60, true, Name("Pier").Add(sim::RsnElement(4, 1))))
                                .Add(ServiceEntry(4, 2, -50, false, InformationElement(3, {1})));

    const ScanEntry network = DescribeServiceBssList(list);

    EXPECT_STREQ(network.Ssid, "Quay");
    EXPECT_EQ(network.Bssid[5], 4);
    EXPECT_EQ(network.BssType, ScanBssType::Independent);
    EXPECT_EQ(network.Rssi, -60);
    EXPECT_EQ(network.Privacy, 1u);
    EXPECT_EQ(network.Channel, 11);
    EXPECT_EQ(network.Security, (ScanSecurity{8 | 4 | 32, 1 | 4 | 16, 4 | 16, 0}));
}

TEST(ServiceList, KeepsWhatCameBeforeAnythingThatDoesNotFit)
{
    const sim::Bytes elements = Name(std::string(255, 'x')).Add(Hex("30 20 0100"));
    const sim::Bytes overlong = ServiceEntry(2, 1, -10, true, sim::RsnElement(4, 1)).PutU32(60, 0xFFFFFFF0);

    const ScanEntry network = DescribeServiceBssList(ServiceEntry(1, 1, -80, false, elements).Add(overlong));

    EXPECT_EQ(network.Ssid, std::string(32, 'x'));
    EXPECT_EQ(network.Bssid, (MacAddress{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(network.Security, (ScanSecurity{8, 1, 0, 0}));
}

TEST(DriverList, TheBaseWalkReadsSecurityOnlyAndHasNoLimitOfItsOwn)
{
    sim::Bytes list = sim::Bytes::Words({150});
    for (const sim::VisibleNetwork& network : sim::CrowdOfNetworks(150))
        list.Add(network.Record());

    const auto networks = ReadDriverBssList(list, ScanDepth::Security, kAdapter);

    ASSERT_EQ(networks.size(), 150u);
    EXPECT_EQ(networks.back().entry.Security, (ScanSecurity{8 | 4 | 64, 4 | 16, 4 | 16, 0}));
    EXPECT_EQ(networks.back().entry.VendorBits, 0u);
}

} // namespace
} // namespace tavrix
