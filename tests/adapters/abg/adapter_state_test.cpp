#include "tests/support/request_fixture.h"

#include <set>

namespace sim {
namespace {

using testing::ElementsAre;
using AdapterState = RequestTest<Generation::Basicabg>;

constexpr uint32_t kOidStatusWord = 0xFF100009;
constexpr uint32_t kOidCurrentProfile = 0xFF100019;

TEST_F(AdapterState, ArrivalFindsTheAssociationAndTheLinkAsTheDriverHasThem)
{
    const struct {
        uint16_t status, networkKind;
        uint32_t state, link;
    } kCases[] = {
        {0x0000, 1, 0, 2}, {0x0001, 1, 5, 2}, {0x0041, 1, 2, 2}, {0x0141, 1, 6, 2}, {0x0020, 1, 0, 1},
        {0x01C1, 1, 3, 2}, {0x00A0, 1, 1, 1}, {0x00A0, 0, 4, 1}, {0x00A0, 5, 4, 1},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.status);
        driver.Store(kOidStatusWord, Word(row.status));
        driver.Store(kOidCurrentProfile, Bytes(300).AddU16(row.networkKind));
        Arrive();
        EXPECT_EQ(Ask(6), Served(Word(row.state)));
        EXPECT_EQ(Ask(814), Served(Word(row.link)));
    }

    driver.FailWithStatus(kOidStatusWord);
    Arrive();
    EXPECT_EQ(Ask(6), Served(Word(0)));
    EXPECT_EQ(Ask(814), Served(Word(2)));
}

TEST_F(AdapterState, ArrivalTellsTheDriverThePowerSource)
{
    machine.module.Hook("GetSystemPowerStatus", [](SYSTEM_POWER_STATUS* power) -> BOOL {
        *power = {1, 0, 80, 0, 3600, 7200};
        return TRUE;
    });
    Arrive();
    EXPECT_THAT(driver.Sets(0xFF100011), ElementsAre(Bytes().AddU16(1).AddU16(80).AddU32(7200).AddU32(3600)));
}

TEST_F(AdapterState, CapabilityRecordIsBuiltAfreshFromTheDriversBits)
{
    const struct {
        Bytes words;
        std::set<uint32_t> entries;
    } kCases[] = {
        {Bytes::Words({0x000181}), {0, 7, 10}},     {Bytes::Words({0xFFE00000}), {23, 44}},
        {Bytes::Words({0, 1, 2, 1}), {28, 36, 38}}, {Bytes::Words({0, 6, 5, 2}), {30, 32, 33, 37, 39}},
        {Bytes::Words({0, 0, 0, 0, 4, 4}), {41}},   {Bytes::Words({0, 0, 0, 0, 1, 4}), {41, 42, 43}},
        {Bytes::Words({0, 0, 0, 0, 2, 3}), {42}},   {Bytes::Words({0, 0, 0, 0, 2, 2}), {43}},
    };
    Arrive();
    for (auto [words, entries] : kCases) {
        driver.Store(kOidCapabilities, Bytes(8, 0xFF).Add(words));
        entries.insert({8, 9, 24, 25, 26, 27, 29, 34, 35});
        Bytes record(180);
        for (const uint32_t entry : entries)
            record.PutU32(4 * entry, 1);
        EXPECT_EQ(Ask(821), Served(record)) << words.Hex();
    }
}

TEST_F(AdapterState, AdapterWithoutACapabilityRefusesWithoutAskingTheDriver)
{
    driver.FailWithStatus(kOidCapabilities);
    for (const uint32_t code :
         {33, 653, 703, 834, 835, 836, 863, 864, 865, 866, 867, 869, 870, 871, 872, 873, 874, 876, 877, 878, 879}) {
        EXPECT_EQ(Ask(code, Word(1)), Refused(kNotSupported)) << code;
        EXPECT_TRUE(DriverWasSpared()) << code;
    }
}

TEST_F(AdapterState, WirelessModeNeedsEveryBandItUses)
{
    const struct {
        uint32_t bands, modes24;
        std::set<uint32_t> served;
    } kCases[] = {{4, 0, {1, 8}}, {2, 1, {2, 8}}, {2, 2, {3, 5, 8}}, {1, 2, {1, 3, 4, 5, 8}}};
    for (const auto& row : kCases) {
        driver.Store(kOidCapabilities, Bytes(24).AddU32(row.bands).AddU32(row.modes24));
        Arrive();
        for (const uint32_t mode : {1, 2, 3, 4, 5, 8})
            EXPECT_EQ(Ask(703, Word(mode)), row.served.contains(mode) ? Served() : Refused(kNotSupported)) << mode;
    }
}

TEST_F(AdapterState, AdHocProfileIsCheckedAgainstPolicyAndModel)
{
    constexpr uint32_t kInfrastructure = 1, kAdHoc = 2, kClear = 1, kWep = 2;
    const struct {
        bool restrictedModel;
        uint32_t policy, wirelessMode, opMode, cipher;
        const char* rejection;
    } kCases[] = {
        {false, 1, 1, kAdHoc, kClear, nullptr},          {false, 2, 1, kAdHoc, kWep, nullptr},
        {false, 2, 1, kAdHoc, kClear, "due to policy."}, {false, 3, 1, kAdHoc, kWep, "due to policy."},
        {true, 3, 1, kInfrastructure, kClear, nullptr},  {true, 1, 8, kAdHoc, kWep, nullptr},
        {true, 1, 1, kAdHoc, kWep, "due to sku."},
    };
    size_t rejections = 0;
    for (const auto& row : kCases) {
        SCOPED_TRACE(&row - kCases);
        if (row.restrictedModel) {
            adapter.connectionKey.SetText("PnPInstanceID", "PCI\\VEN_1A2B&DEV_3C4D&SUBSYS_00011A2B&REV_02\\4&1");
            Arrive();
        }
        Send(864, Word(row.policy));
        Send(703, Word(row.wirelessMode));
        machine.traces.Clear();

        EXPECT_EQ(Ask(880, Bytes(3660).PutU32(144, row.opMode).PutU32(160, row.cipher)), Served({!row.rejection, 0}));
        rejections += row.rejection != nullptr;
        EXPECT_TRUE(!row.rejection || machine.traces.Has(row.rejection));
        EXPECT_EQ(machine.pulses.Count("Global\\OLVAST_IBSS_REJECTED_EVENT"), rejections);
        EXPECT_EQ(machine.provider.Events(267).size(), rejections);
    }
}

TEST_F(AdapterState, DiagnosticsNoticeWaitsForNobody)
{
    auto& messages = machine.Part<Log<std::string>>();
    machine.module.Hook(
        "WTSSendMessageA",
        [&messages](HANDLE, DWORD, char*, DWORD, char* text, DWORD length, DWORD, DWORD, DWORD*, BOOL wait) -> BOOL {
            messages.Add((wait ? "waiting: " : "") + std::string(text, length));
            return TRUE;
        });
    EXPECT_EQ(Ask(33), Outcome(0, 0));
    EXPECT_THAT(messages.All(), ElementsAre("Diagnostics information has been sent to your AP."));
}

TEST_F(AdapterState, NewAdapterAnswersFromItsOwnMembers)
{
    EXPECT_EQ(Ask(801), Served(Word(7)));
    EXPECT_EQ(Ask(36), Served(Bytes(28)));
    EXPECT_EQ(Ask(828), Served({1, 0}));
    EXPECT_EQ(Ask(3), Refused(kNotSupported));
    EXPECT_EQ(Ask(19), Refused(kNotSupported));
    for (const uint32_t code : {8, 553, 911, 971, 760, 952, 975})
        EXPECT_EQ(Ask(code), Refused(1)) << code;
    EXPECT_TRUE(DriverWasSpared());
}

TEST_F(AdapterState, StatusFlagsKeepWhatWasLastAccepted)
{
    EXPECT_EQ(Ask(802), Served({0, 0}));
    Send(700, Word(5));
    driver.FailWithStatus(0xFF100018);
    Send(700, Word(0));
    EXPECT_EQ(Ask(802), Served({1, 0}));

    EXPECT_EQ(Ask(833, {0, 9}), Served({0, 9}));
    EXPECT_EQ(Ask(803), Served({0, 0}));
    EXPECT_EQ(Ask(833, {5, 0}), Served({5, 0}));
    EXPECT_EQ(Ask(803), Served({1, 0}));
}

TEST_F(AdapterState, EventMaskSilencesOnlyTheNamedEventsOfItsBits)
{
    constexpr uint16_t kRoaming = 37;
    const struct {
        uint32_t bits, set;
        size_t pulses;
    } kSteps[] = {{0x3, 0, 1}, {0x40000, 0, 1}, {0x3, 1, 1}, {0x40000, 7, 2}};
    for (const auto& step : kSteps) {
        EXPECT_EQ(Ask(843, Bytes::Words({step.bits, step.set})), Served());
        driver.Indicate(kRoaming);
        EXPECT_EQ(machine.pulses.Count("Global\\OLVAST_DEVICE_ROAMING_EVENT"), step.pulses);
    }
}

TEST_F(AdapterState, ScanRequestIsTheDriversToAccept)
{
    constexpr uint32_t kOidScanRequest = 0x0D01011A;
    EXPECT_EQ(Ask(804), Served());
    EXPECT_THAT(driver.Sets(kOidScanRequest), ElementsAre(Bytes()));
    driver.FailTransport(kOidScanRequest);
    EXPECT_EQ(Ask(804), Refused(kGeneralFailure));
}

TEST_F(AdapterState, TokenRingAdapterIsAskedForItsOwnKindOfAddress)
{
    driver.Store(kOidMediaInUse, Word(1));
    driver.Store(0x02010101, Counting(6));
    driver.Store(kOidEthernetAddress, Bytes(6));
    EXPECT_EQ(Ask(2), Served(Counting(6)));
    EXPECT_EQ(Ask(556), Served(adapter.mac));
}

} // namespace
} // namespace sim
