// What the service and the maker's programs ask about profiles, apart from connecting.

#include "sim/visible_networks.h"
#include "tests/adapters/connection_fixture.h"

namespace sim {
namespace {

using testing::IsEmpty;

constexpr uint32_t kGetAdapterKind = 4100;
constexpr uint32_t kMissingData = 285549;
constexpr uint32_t kOutputTooSmall = 285551;
constexpr uint32_t kInvalidParameter = 285584;

const std::string kRsn = "30 12 0100 000FAC04 0100 000FAC04 0100 000FAC01";
const std::string kRsnPsk = "30 12 0100 000FAC04 0100 000FAC04 0100 000FAC02";
const std::string kRsnGcmp256 = "30 12 0100 000FAC09 0100 000FAC09 0100 000FAC01";
const std::string kRsnCcmpGroupGcmp256 = "30 12 0100 000FAC04 0100 000FAC09 0100 000FAC01";
const std::string kRsnWep40GroupGcmp = "30 12 0100 000FAC01 0100 000FAC08 0100 000FAC01";
const std::string kRsnGcmpAndCcmp = "30 16 0100 000FAC04 0200 000FAC08 000FAC04 0100 000FAC01";
const std::string kWpa = "DD 16 0050F201 0100 0050F202 0100 0050F202 0100 0050F201";
const std::string kWpaPsk = "DD 16 0050F201 0100 0050F202 0100 0050F202 0100 0050F202";
const std::string kKeyCaching = "DD 04 00409600";
const std::string kRadioMeasurement = "DD 04 00409601";
const std::string kPrivacyOnly = " ";

constexpr uint16_t kAccessPoint = 0x01;
constexpr uint16_t kAccessPointWithPrivacy = kAccessPoint | 0x10;

Bss Offering(const Bytes& elements, uint16_t capabilities = kAccessPointWithPrivacy)
{
    return {.elements = Bytes::FromHex("00 04").AddText("Quay").Add(elements), .capabilities = capabilities};
}

// Every network but one without elements has the privacy bit.
Bss Offering(const std::string& elements)
{
    return Offering(Bytes::FromHex(elements), elements.empty() ? kAccessPoint : kAccessPointWithPrivacy);
}

std::wstring Altered(std::wstring section)
{
    wchar_t& digit = section[section.size() / 2];
    digit = digit == L'0' ? L'1' : L'0';
    return section;
}

class Profiles : public ConnectionTest {
protected:
    Bytes Ask(uint32_t code, const Bytes& data, DWORD outputSize = 4096)
    {
        const ControlReply reply = SendControl(service, adapter, code, data, outputSize);
        EXPECT_EQ(reply.result, 0u);
        EXPECT_EQ(reply.output.Slice(4, 8), Bytes::Words({1, 0}));
        EXPECT_EQ(reply.bytesReturned, kControlHeadSize + reply.output.U32(12));
        return DataOf(reply);
    }
};

TEST_F(Profiles, SectionsGiveBackTheFieldsThatTheyCarry)
{
    const ConnectionFields connection = {0x104, "02A9000000FE", L"Caf\u00E9", 0x180};
    const Bytes fields = connection.ToBytes().PutU32(548, 7).PutU32(552, 9);
    EXPECT_EQ(Ask(kReadConnectionSection, Ask(kBuildConnectionSection, fields), 576), fields);

    const auto lettered = [](size_t length) { return ConnectionFields{.text = std::wstring(length, L'x')}.ToBytes(); };
    EXPECT_EQ(Ask(kReadConnectionSection, Ask(kBuildConnectionSection, lettered(260))), lettered(259));

    const std::array<std::string, 4> keys = {"0102030405", "", std::string(26, 'A'), "FFEEDDCCBB"};
    const std::pair<SecurityFields, SecurityFields> cases[] = {
        {{Auth::WpaPsk, Cipher::Wep104, 1, 3, keys, "AB", "open sesame"}, {Auth::WpaPsk, Cipher::Wep104, 1, 3, keys}},
        {{Auth::Wpa2Psk, Cipher::Ccmp, 2, 3, keys, "AB", "open sesame"},
         {Auth::Wpa2Psk, Cipher::Ccmp, 2, 0, {}, "AB", "open sesame"}},
        {{Auth::Wpa2, Cipher::Tkip, 3, 3, keys, "AB", "open sesame"}, {Auth::Wpa2, Cipher::Tkip, 3}},
    };
    for (const auto& [given, carried] : cases)
        EXPECT_EQ(Ask(kReadSecuritySection, Ask(kBuildSecuritySection, given.ToBytes()), 752), carried.ToBytes());
}

TEST_F(Profiles, ConnectionTextIsInTheCodePageOfTheThreadThatAsks)
{
    const LCID before = GetThreadLocale();
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT)));
    const Bytes fields = ConnectionFields{.text = L"\u0416\u0443\u043A"}.ToBytes();
    const Bytes read = Ask(kReadConnectionSection, Ask(kBuildConnectionSection, fields), 576);
    SetThreadLocale(before);
    EXPECT_EQ(read, fields);
}

TEST_F(Profiles, ControlRequestThatCannotBeServedSaysWhy)
{
    const Bytes connection = Ask(kBuildConnectionSection, Bytes(556));
    const Bytes security = Ask(kBuildSecuritySection, Bytes(732));
    const DWORD exactFit = static_cast<DWORD>(kControlHeadSize + connection.size());
    EXPECT_EQ(Ask(kBuildConnectionSection, Bytes(556), exactFit), connection);

    const std::tuple<uint32_t, Bytes, DWORD, uint32_t> cases[] = {
        {kBuildConnectionSection, Bytes(555), 4096, kMissingData},
        {kBuildSecuritySection, Bytes(731), 4096, kMissingData},
        {kBuildConnectionSection, Bytes(556), exactFit - 1, kOutputTooSmall},
        {kReadConnectionSection, connection, 575, kInvalidParameter},
        {kReadSecuritySection, security, 751, kInvalidParameter},
        {kReadConnectionSection, {}, 4096, kMissingData},
        {kReadConnectionSection, security, 4096, kInvalidParameter},
        {kReadSecuritySection, security.Slice(0, 200), 4096, kInvalidParameter},
    };
    for (const auto& [code, data, outputSize, status] : cases) {
        const ControlReply reply = SendControl(service, adapter, code, data, outputSize);
        EXPECT_EQ(reply.result, 0u);
        EXPECT_EQ(reply.bytesReturned, kControlHeadSize);
        EXPECT_EQ(reply.output.Slice(4, 20), Bytes::Words({0, status, 0, 0}).Add(Bytes(4, kUnwritten)));
    }
}

TEST_F(Profiles, AdapterKindNeedsRoomAndAnUnknownCodeSucceedsEmpty)
{
    EXPECT_EQ(Ask(kGetAdapterKind, {}, 24), Bytes::Words({1}));
    EXPECT_THAT(Ask(kGetAdapterKind, {}, 23), IsEmpty());
    EXPECT_THAT(Ask(7, {}), IsEmpty());
    EXPECT_EQ(DataOf(SendControl(service, machine.AddVirtualStation(adapter), kGetAdapterKind, {})), Bytes::Words({2}));
}

TEST_F(Profiles, ValidationExaminesBothSectionsAndMatchingNeedsThemReadable)
{
    const std::wstring connectivity = *enterprise.profile.connectivity;
    const std::wstring security = *enterprise.profile.security;
    const std::tuple<Fragments, DWORD, DWORD> cases[] = {
        {{connectivity, security}, 0, 0},
        {{connectivity}, 0, 0},
        {{{}, security}, 0, 0},
        {{}, 87, 0},
        {{Altered(connectivity), security}, 13, 0},
        {{connectivity, Altered(security)}, 13, 0},
        {{L"<IHVConn/>", security}, 13, 13},
        {{connectivity, L"<IHVSec/>"}, 13, 13},
        {{L"<IHVConnData>zz</IHVConnData>"}, 13, 13},
        {{Altered(connectivity), L"<IHVSecData>zz</IHVSecData>"}, 13, 13},
        {{connectivity, security + std::wstring(10000, L' ')}, 13, 13},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        const auto& [profile, validation, match] = row;
        const Network network{.profile = profile, .visible = {}};
        EXPECT_EQ(EndingOf(service.ValidateProfile(adapter, network)),
                  Ending(validation, validation == 13 ? kReasonUnknown : 0));
        EXPECT_EQ(EndingOf(service.PerformCapabilityMatch(adapter, network)), Ending(match, 0));
    }
}

TEST_F(Profiles, NetworkSuitsWhenItsCipherAndItsAuthenticationOrARoamingFeatureDo)
{
    const std::tuple<std::string, SecurityFields, bool> cases[] = {
        {"", {Auth::Open, Cipher::None}, true},
        {"", {Auth::Open, Cipher::Wep40}, false},
        {kPrivacyOnly, {Auth::SharedKey, Cipher::Wep104}, true},
        {kPrivacyOnly, {Auth::Open, Cipher::Vendor104}, true},
        {kPrivacyOnly, {Auth::Open, Cipher::None}, false},
        {kRsn, {Auth::Wpa2, Cipher::Ccmp}, true},
        {kRsn, {Auth::Wpa2Psk, Cipher::Ccmp}, false},
        {kRsn, {Auth::Wpa2, Cipher::Tkip}, false},
        {kRsn, {Auth::LegacyOnly, Cipher::Ccmp}, true},
        {kRsn, {static_cast<Auth>(8), Cipher::Ccmp}, false},
        {kRsnPsk, {Auth::Wpa2Psk, Cipher::Ccmp}, true},
        {kWpa, {Auth::Wpa, Cipher::Tkip}, true},
        {kWpaPsk, {Auth::WpaPsk, Cipher::Tkip}, true},
        {kWpaPsk, {Auth::Wpa, Cipher::Tkip}, false},
        {kWpa + kKeyCaching, {Auth::Open, Cipher::Tkip, kFeatureKeyCaching}, true},
        {kWpa + kKeyCaching, {Auth::Open, Cipher::Ccmp, kFeatureKeyCaching}, false},
        {kWpa + kKeyCaching, {Auth::Open, Cipher::Tkip, kFeatureRadioMeasurement}, false},
        {kWpa + kRadioMeasurement, {Auth::Open, Cipher::Tkip, kFeatureRadioMeasurement}, true},
    };
    const Bytes before = CurrentProfile();
    for (const auto& row : cases) {
        const auto& [elements, security, suits] = row;
        Network network = With(security);
        network.visible = {Offering(elements)};
        EXPECT_EQ(EndingOf(service.PerformCapabilityMatch(adapter, network)), suits ? Ending() : Ending(31, 1169))
            << &row - cases;
    }
    EXPECT_EQ(CurrentProfile(), before);
}

// Access points that offer WPA3 or newer ciphers beside WPA2 are taken for the WPA2 that they share, never for WEP.
TEST_F(Profiles, ANetworkThatAlsoOffersNewerSuitesIsTakenForWhatItSharesWithWpa2)
{
    constexpr uint32_t kRsnPskBit = 64;
    constexpr uint32_t kCcmpBit = 16;
    const std::tuple<Bytes, uint32_t, bool> cases[] = {
        {RsnElement(kSuiteCcmp, {kSuiteCcmp}, {kSuitePsk, kSuiteSae}), kRsnPskBit, true},
        {RsnElement(kSuiteCcmp, {kSuiteCcmp}, {kSuitePsk, kSuitePskSha256}), kRsnPskBit, true},
        {RsnElement(kSuiteCcmp, {kSuiteCcmp}, {kSuitePsk, kSuiteFtPsk}), kRsnPskBit, true},
        {RsnElement(kSuiteCcmp, {kSuiteCcmp, kSuiteGcmp256}, {kSuitePsk}), kRsnPskBit, true},
        {RsnElement(kSuiteCcmp, {kSuiteCcmp}, {kSuiteSae}), 0, false},
    };
    const SecurityFields wpa2Psk = {Auth::Wpa2Psk, Cipher::Ccmp};
    const SecurityFields unsuited[] = {
        {Auth::Open, Cipher::Wep40},
        {Auth::SharedKey, Cipher::Wep104},
        {Auth::Open, Cipher::Ccmp},
        {Auth::Open, Cipher::Ccmp, kFeatureKeyCaching},
    };
    for (const auto& row : cases) {
        const auto& [rsn, authentication, suitsWpa2Psk] = row;
        adapter.driver.Part<VisibleNetworks>().Set({{.privacy = 1, .elements = rsn}});
        const Bytes entry = FetchScanList(machine, adapter).at(0);
        EXPECT_EQ(entry.U32(kScanEntryAuthenticationOffset), authentication) << &row - cases;
        EXPECT_EQ(entry.U32(kScanEntryPairwiseOffset), kCcmpBit) << &row - cases;

        const Bss bss = Offering(rsn);
        Network network = With(wpa2Psk);
        network.visible = {bss};
        EXPECT_EQ(EndingOf(service.PerformCapabilityMatch(adapter, network)),
                  suitsWpa2Psk ? Ending() : Ending(31, 1169))
            << &row - cases;
        for (const SecurityFields& security : unsuited) {
            network = With(security);
            network.visible = {bss};
            EXPECT_EQ(EndingOf(service.PerformCapabilityMatch(adapter, network)), Ending(31, 1169)) << &row - cases;
        }
    }
}

TEST_F(Profiles, DiscoveredProfileValidatesMatchesAndConnects)
{
    PlayKeyExchange(service, session);
    const std::pair<std::string, Bytes> cases[] = {
        {kWpa + kRsn + kKeyCaching, Bytes::Words({5, 0xFF, 7})},
        {kWpa + kKeyCaching + kRadioMeasurement, Bytes::Words({3, 0x1FF, 6})},
        {kKeyCaching, Bytes::Words({1, 0xFF, 2})},
        {kRsnGcmpAndCcmp + kKeyCaching, Bytes::Words({5, 0xFF, 7})},
    };
    for (const auto& [elements, modes] : cases) {
        Network network{.visible = {Offering(elements)}};
        const Discovery discovery = service.CreateDiscoveryProfiles(adapter, network);
        ASSERT_EQ(discovery.profiles.size(), 1u);
        network.profile = discovery.profiles[0];
        EXPECT_TRUE(network.profile.useWindowsOneX);
        EXPECT_EQ(EndingOf(service.ValidateProfile(adapter, network)), Ending());
        EXPECT_EQ(EndingOf(service.PerformCapabilityMatch(adapter, network)), Ending());
        ASSERT_TRUE(Connect(machine, adapter, network));

        const Bytes profile = CurrentProfile();
        EXPECT_EQ(profile.Text(4), "Quay");
        EXPECT_EQ(profile.Slice(152, 12), modes);
        EXPECT_EQ(profile.U32(2640), 0x60104u);
        Disconnect(machine, adapter);
    }
}

TEST_F(Profiles, OnlyASecureInfrastructureNetworkWithKeyCachingAndNoSharedKeyIsDiscovered)
{
    Bss adHoc = Offering(kRsn + kKeyCaching);
    adHoc.type = dot11_BSS_type_independent;
    const std::pair<Bss, bool> cases[] = {
        {Offering(kRsn + kKeyCaching), true},
        {Offering(kRsn), false},
        {Offering(kRsnPsk + kKeyCaching), false},
        {Offering(kWpaPsk + kKeyCaching), false},
        {adHoc, false},
        // No pairwise cipher that a profile can name, whatever the group cipher.
        {Offering(kRsnGcmp256 + kKeyCaching), false},
        {Offering(kRsnCcmpGroupGcmp256 + kKeyCaching), false},
        {Offering(kRsnWep40GroupGcmp + kKeyCaching), false},
    };
    for (const auto& [bss, insecure] : cases) {
        const Discovery discovery = service.CreateDiscoveryProfiles(adapter, {.visible = {bss}}, insecure);
        EXPECT_EQ(discovery.result, 0u);
        EXPECT_EQ(discovery.profiles.size(), 0u);
    }
}

TEST_F(Profiles, FailedAllocationIsReportedAndGivesBackTheEarlierOnes)
{
    int untilFailure = 0;
    service.OnCall(Api::AllocateBuffer,
                   [&](const Call&) { service.Fail(Api::AllocateBuffer, --untilFailure ? 0 : 14); });
    for (const int allowed : {1, 2}) {
        service.Fail(Api::AllocateBuffer, 0);
        untilFailure = allowed;
        EXPECT_EQ(service.CreateDiscoveryProfiles(adapter, enterprise).result, 14u);
    }
    untilFailure = 1;
    EXPECT_EQ(service.QueryUIRequest(adapter).result, 14u);
    EXPECT_EQ(service.OutstandingBuffers(), 0u);
}

TEST_F(Profiles, EachUiRequestIsNewAndNoneIsLeftPending)
{
    const UiRequest first = service.QueryUIRequest(adapter);
    const UiRequest second = service.QueryUIRequest(adapter);
    EXPECT_EQ(first.data.size(), 3660u);
    EXPECT_TRUE(first.id != second.id && first.page == second.page && first.page != GUID{});
    EXPECT_EQ(service.IsUIRequestPending(first.id), false);
    EXPECT_EQ(service.ProcessUIResponse(first.id, Bytes(4)), 1168u);
}

} // namespace
} // namespace sim
