#include "adapters/settings/generation_reg.h"
#include "base/text.h"
#include "security/ciphers/scrambler.h"
#include "sim/import_hook.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using Reg = CCyrrelReg;

const sim::Key kClass = sim::kNetworkClassKey / "0042";

// In the tables a name that starts with "A/" is in the Application subkey, and a value that starts with "#" a DWORD.
std::pair<sim::Key, std::string> PlaceOf(const std::string& name)
{
    return name.starts_with("A/") ? std::pair(kClass / "Application", name.substr(2)) : std::pair(kClass, name);
}

std::string Stored(const std::string& place)
{
    const auto [key, name] = PlaceOf(place);
    const auto number = key.Number(name);
    return number ? "#" + std::to_string(*number) : key.Text(name).value_or("missing");
}

void Store(const std::string& place, const std::string& value)
{
    const auto [key, name] = PlaceOf(place);
    if (value.starts_with("#"))
        key.SetNumber(name, std::stoul(value.substr(1)));
    else
        key.SetText(name, value);
}

// Lets every write fail but the first few.
sim::ImportHook FailWritesAfter(int allowed)
{
    static int left;
    left = allowed;
    return {GetModuleHandleA(nullptr), "RegSetValueExA",
            sim::AsFunction([]() -> LSTATUS { return left-- > 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; })};
}

class Settings : public testing::Test {
protected:
    void SetUp() override
    {
        kClass.Delete();
        kClass.Create();
    }

    const ADAPTER_RECORD adapter = [] {
        ADAPTER_RECORD record;
        record.classKeyPath = kClass.Path();
        return record;
    }();
    const Reg reg{adapter};
    ProfileRecord profile{};
};

TEST_F(Settings, SettersStoreWhatTheDriverReadsAndReportFailure)
{
    using Values = std::vector<std::pair<uint32_t, const char*>>;
    const Values flag = {{7, "#1"}, {0, "#0"}};
    const Values onlyOne = {{1, "1"}, {2, "0"}};
    const struct {
        bool (Reg::*set)(uint32_t) const;
        const char* name;
        Values values;
    } setters[] = {
        {&Reg::SetRadioEnable, "RadioEnable", flag},
        {&Reg::SetExcludeEnable, "ExcludeEnable", flag},
        {&Reg::SetFixedLongPreamble, "FixedLongPreamble", flag},
        {&Reg::SetScanWhenAssociated, "ScanWhenAssociated", flag},
        {&Reg::SetWevEnabled, "WevEnabled", flag},
        {&Reg::Set11kEnable, "11kEnable", flag},
        {&Reg::SetAdapterState, "A/AdapterState", flag},
        {&Reg::SetAdapterHWRadioState, "A/AdapterHWRadioState", flag},
        {&Reg::SetCtsToItself, "CtsToItself", onlyOne},
        {&Reg::SetPropPacketBurstEnabled, "PropPacketBurstEnabled", onlyOne},
        {&Reg::SetFixedSupportedRates, "FixedSupportedRates", {{4095, "#4095"}}},
        {&Reg::SetAckMode, "AckMode", {{2, "#2"}}},
        {&Reg::SetPowerIndex, "PowerIndex", {{16, "16"}}},
        {&Reg::SetIbssQosEnabled, "IbssQosEnabled", {{2, "2"}}},
        {&Reg::SetIEEE11nMode, "IEEE11nMode", {{2, "2"}}},
        {&Reg::SetFatChannelIntolerant, "FatChannelIntolerant", {{2, "2"}}},
        {&Reg::SetRecommendedATIMWindow, "RecommendedATIMWindow", {{0x1000A, "10"}}},
        {&Reg::SetAppPowerIndex, "A/PowerIndex", {{1, "#0"}, {7, "#6"}, {8, "#0"}, {0, "#0"}}},
        {&Reg::SetPrefBand, "PrefBand", {{1, "#0"}, {2, "#1"}, {3, "#2"}, {0, "#2"}}},
        {&Reg::SetDisableAdHoc, "DisableAdHoc", {{1, "#0"}, {3, "#2"}, {4, "#0"}}},
        {&Reg::SetIBSSTxPower, "IBSSTxPower", {{1, "1"}, {2, "25"}, {3, "50"}, {4, "75"}, {7, "100"}}},
        {&Reg::SetWirelessMode, "WirelessMode", {{1, "17"}, {3, "16"}, {4, "18"}, {5, "32"}, {8, "34"}, {6, "0"}}},
        {&Reg::SetConnectionPriority, "ConnectionPriority", {{1, "2"}, {2, "3"}, {3, "1"}, {4, "0"}, {5, ""}}},
        {&Reg::SetRoamAggressiveness, "RoamAggressiveness", {{0, "0"}, {4, "4"}, {5, "2"}}},
    };
    for (const auto& [set, name, values] : setters) {
        for (const auto& [given, stored] : values) {
            EXPECT_TRUE((reg.*set)(given)) << name;
            EXPECT_EQ(Stored(name), stored) << name << " = " << given;
        }
        const auto failing = FailWritesAfter(0);
        EXPECT_FALSE((reg.*set)(1)) << name;
    }
}

TEST_F(Settings, GettersTranslateStoredValuesAndKnowTheirDefaults)
{
    const struct {
        std::function<StoredSetting(const Reg&)> get;
        const char* name;
        StoredSetting whenMissing;
        std::vector<std::pair<const char*, uint32_t>> values;
    } getters[] = {
        {&Reg::GetIBSSTxPower, "IBSSTxPower", {0, false}, {{"1", 1}, {"75", 4}, {"100", 5}, {"025", 5}}},
        {&Reg::GetWirelessMode, "WirelessMode", {8, false}, {{"0", 2}, {"17", 1}, {"34", 8}, {"33", 8}}},
        {[](const Reg& reg) { return reg.GetConnectionPriority(9); },
         "ConnectionPriority",
         {1, false},
         {{"0", 4}, {"3", 2}, {"", 9}}},
        {&Reg::GetRoamAggressiveness, "RoamAggressiveness", {2, false}, {{"0", 0}, {"4", 4}, {"-1", 2}}},
        {&Reg::GetRecommendedATIMWindow, "RecommendedATIMWindow", {0, false}, {{"0", 0}, {"10", 2}, {"5", 1}}},
        {&Reg::GetAppPowerIndex, "A/PowerIndex", {0, true}, {{"#0", 1}, {"#6", 7}, {"#7", 0}}},
        {&Reg::GetAdapterHWRadioState, "A/AdapterHWRadioState", {1, true}, {{"#1", 1}, {"#2", 0}}},
        {&Reg::GetDiversityOverride, "DiversityOverride", {0, true}, {{"#0", 1}}},
        {&Reg::GetScanWhenAssociated, "ScanWhenAssociated", {0, true}, {{"#1", 1}, {"#2", 0}}},
        {&Reg::Get11kEnable, "11kEnable", {0, true}, {{"#1", 1}, {"#2", 0}}},
        {&Reg::GetDisableAdHoc, "DisableAdHoc", {1, true}, {{"#0", 1}, {"#2", 3}}},
    };
    for (const auto& [get, name, whenMissing, values] : getters) {
        EXPECT_FALSE(get(Reg(ADAPTER_RECORD())).succeeded) << name;
        EXPECT_EQ(get(reg).value, whenMissing.value) << name;
        EXPECT_EQ(get(reg).succeeded, whenMissing.succeeded) << name;
        for (const auto& [stored, value] : values) {
            Store(name, stored);
            EXPECT_EQ(get(reg).value, value) << name << " = " << stored;
            EXPECT_TRUE(get(reg).succeeded) << name;
        }
    }
    for (const char* unusable : {"#3", "a text"}) {
        Store("DisableAdHoc", unusable);
        EXPECT_FALSE(reg.GetDisableAdHoc().succeeded) << unusable;
    }
}

TEST_F(Settings, ValuesOfOtherShapesAreReadWithinTheirLimits)
{
    EXPECT_FALSE(reg.GetExcludeEnable() || reg.GetPnPCapabilities() || reg.GetDriverVersion() ||
                 reg.GetCiscoMixedCell());
    Store("ExcludeEnable", "#1");
    Store("PnPCapabilities", "#8");
    Store("DriverVersion", "13.2.0.30");
    Store("A/CiscoMixedCell", "#258");
    EXPECT_TRUE(reg.GetExcludeEnable() && reg.GetPnPCapabilities());
    EXPECT_EQ(reg.GetDriverVersion(), "13.2.0.30");
    EXPECT_EQ(ToHex(reg.GetCiscoMixedCell().value()), "0201000000000000");

    Store("ExcludeEnable", "#2");
    Store("PnPCapabilities", "#24");
    Store("DriverVersion", std::string(21, '1'));
    Store("A/CiscoMixedCell", "too long a value");
    EXPECT_FALSE(reg.GetExcludeEnable() || reg.GetPnPCapabilities() || reg.GetDriverVersion() ||
                 reg.GetCiscoMixedCell());
}

TEST_F(Settings, ChannelRecordHasEachValueInItsPlace)
{
    const auto masks = [&] { return sim::Bytes(AsBytes(reg.GetChannelMasks().value())); };
    EXPECT_EQ(masks(), sim::Bytes::Words({0, 11, 0, 0, 11, 0, 0, 0, 0}));
    ASSERT_TRUE(reg.SetRecommendedChannel(ReadPadded<CHANNEL_MASK_RECORD>(sim::Bytes::Words({1, 36, 9, 9, 6}))));
    EXPECT_EQ(Stored("RecommendedBand") + Stored("RecommendedChannel52") + Stored("RecommendedChannel24"), "1366");
    Store("ChannelMaskBand52", "#3");
    Store("ChannelMaskBand24B", "#6");
    Store("ChannelMaskBand24G", "#7");
    Store("ChannelMaskBand52J", "#8");
    EXPECT_EQ(masks(), sim::Bytes::Words({1, 36, 0, 3, 6, 0, 6, 7, 8}));

    ASSERT_TRUE(reg.SetDiversity(true, 1, 2, 3));
    EXPECT_EQ(Stored("DiversityOverride") + Stored("Diversity11a") + Stored("Diversity11b") + Stored("Diversity11g"),
              "#1123");
}

TEST_F(Settings, ManualRadioSwitchIsKeptOnlyWhileTheRadioIsOff)
{
    EXPECT_TRUE(reg.SetRadioSwitchMode(true, true));
    EXPECT_FALSE(reg.GetRadioSwitchMode()) << "neither creates the subkey";
    Store("A/AdapterState", "#1");
    for (const bool enable : {false, true}) {
        ASSERT_TRUE(reg.SetRadioSwitchMode(enable, true));
        EXPECT_EQ(reg.GetRadioSwitchMode().value().radioEnabled, enable);
        EXPECT_EQ(reg.GetRadioSwitchMode().value().manualSwitch, !enable);
    }
    const auto failing = FailWritesAfter(1);
    EXPECT_FALSE(reg.SetRadioSwitchMode(false, true));
}

TEST_F(Settings, GenerationsDifferInChannelWidthAndCoexistence)
{
    EXPECT_FALSE(reg.SetChannelWidth(1, 0));
    EXPECT_TRUE(reg.SetChannelWidth(2, 0));
    EXPECT_EQ(Stored("ChannelWidth24") + Stored("ChannelWidth52"), "missing1");
    EXPECT_TRUE(CBrevelReg(adapter).SetChannelWidth(1, 20));
    EXPECT_EQ(Stored("ChannelWidth24") + Stored("ChannelWidth52"), "01");

    EXPECT_EQ(reg.GetWifiCoExFallbackTimeout().value(), 300000u);
    EXPECT_EQ(reg.SetCoexistenceSystemMode(2), ERROR_SUCCESS);
    EXPECT_EQ(reg.SetPanImplementationMode(3), ERROR_SUCCESS);
    EXPECT_EQ(Stored("CoexistenceSystemMode") + Stored("PanImplementationMode"), "#2#3");
    EXPECT_EQ(reg.GetCoexistenceSystemMode().value(), 2u);
    EXPECT_EQ(reg.GetPanImplementationMode().value(), 3u);
    const auto failing = FailWritesAfter(0);
    EXPECT_NE(reg.SetCoexistenceSystemMode(1), ERROR_SUCCESS);
}

TEST_F(Settings, UninstalledAdapterHasNoneAndGetsNoKeyBack)
{
    kClass.Delete();
    EXPECT_FALSE(reg.SetAdapterState(1) || reg.SetAckMode(1) || reg.GetChannelMasks());
    EXPECT_FALSE(reg.ReadLegacyProfile(profile, true) || reg.WriteLegacyProfile(profile));
    EXPECT_EQ(reg.GetScanWhenAssociated().value, 1u);
    EXPECT_EQ(reg.GetCoexistenceSystemMode().Error(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(kClass.Exists());
}

TEST_F(Settings, LegacyProfileOfAnEmptyKeyIsWhatZerosMean)
{
    CopyText(profile.Psk, "left over");
    ASSERT_TRUE(reg.ReadLegacyProfile(profile, true));
    EXPECT_EQ(sim::Bytes(AsBytes(profile)),
              sim::Bytes(3660).PutU32(3648, 1).PutU32(144, 2).PutU32(152, 1).PutU32(160, 3));
}

TEST_F(Settings, LegacyProfileComesBackWithItsKeysOnlyWhenAsked)
{
    Store("NetCfgInstanceId", "{11111111-ABCD-4222-8333-444444444444}");
    const std::string longKey(26, 'F');
    sim::Bytes settings = sim::Bytes(3660)
                              .PutText(4, "Office")
                              .PutText(68, std::string(32, 's'))
                              .PutU32(144, 1)
                              .PutU32(152, 2)
                              .PutU32(156, 0x05);
    settings.PutU32(160, 2).PutU32(200, 0x101).PutU32(216, 1).PutU32(220, 8).PutU32(584, 7).PutU32(3648, 2);
    sim::Bytes withKeys = settings;
    withKeys.PutU16(164, 4)
        .PutText(166, longKey)
        .PutText(2856, "0011223344")
        .PutText(2937, longKey)
        .PutU32(3344, 10)
        .PutU32(3356, 26);
    profile = ReadPadded<ProfileRecord>(withKeys);
    profile.CiscoFeatures |= 0x280;
    ASSERT_TRUE(reg.WriteLegacyProfile(profile));

    const std::pair<const char*, const char*> values[] = {
        {"ConfigurationName", "Office"}, {"DesiredBand", "#1"},       {"DesiredPortType", "#1"},
        {"DesiredDefaultKeyId", "#4"},   {"1xEnable", "#1"},          {"CcxCCKM", "#1"},
        {"CcxRadioMeasurements", "#0"},  {"MixedCellsEnabled", "#1"}, {"A/1xAlgorithm", "#8"},
        {"A/1xProtocol", "#7"},          {"A/ProfileType", "#257"},
    };
    for (const auto& [name, value] : values)
        EXPECT_EQ(Stored(name), value) << name;
    EXPECT_EQ(CEncrypter::DecryptText(Stored("DesiredPSKey1"), ""), "ABCD-40011223344");
    EXPECT_EQ(CEncrypter::DecryptText(Stored("DesiredPSKey2"), ""), "ABCD-4");

    ASSERT_TRUE(reg.ReadLegacyProfile(profile, true));
    EXPECT_EQ(sim::Bytes(AsBytes(profile)), withKeys);
    ASSERT_TRUE(reg.ReadLegacyProfile(profile, false));
    EXPECT_EQ(sim::Bytes(AsBytes(profile)), settings);
}

TEST_F(Settings, LegacyProfileUsesTheDriversCodes)
{
    const char* codes[] = {"#0#1#0", "#1#0#5", "#3#0#13", "#4#8#5", "#6#8#13", "#7#4#13", "#8#6#13"};
    for (uint32_t code = 1; code <= 7; ++code) {
        profile.AuthMode = ProfileAuthMode{code};
        profile.WepAlgorithm = ProfileCipher{code};
        profile.Dot1xAlgorithm = EapKind::Certificate;
        ASSERT_TRUE(reg.WriteLegacyProfile(profile));
        EXPECT_EQ(Stored("DesiredAuthenticationMode") + Stored("DesiredCipher") + Stored("DesiredKeyLength"),
                  codes[code - 1]);
        EXPECT_EQ(profile.Dot1xAlgorithm, EapKind::None) << "802.1X is off";
        ASSERT_TRUE(reg.ReadLegacyProfile(profile, false));
        EXPECT_EQ(ToNumber(profile.AuthMode), code);
        EXPECT_EQ(ToNumber(profile.WepAlgorithm), code);
    }
}

TEST_F(Settings, LegacyKeysSurviveAMissingIdentifierAndUnusableValuesAreDropped)
{
    CopyText(profile.Wep1, "0011223344");
    ASSERT_TRUE(reg.WriteLegacyProfile(profile));
    Store("DesiredPSKey2", CEncrypter::EncryptText(std::string(33, 'k')).value().c_str());
    Store("DesiredPSKey3", "not scrambled at all");
    Store("DesiredDefaultKeyId", "#5");
    Store("DesiredSsid", std::string(34, 's'));
    Store("A/1xAlgorithm", "#9");

    ASSERT_TRUE(reg.ReadLegacyProfile(profile, true));
    EXPECT_STREQ(profile.Wep1, "0011223344");
    EXPECT_THAT(profile.WepKeyLength, testing::ElementsAre(10, 0, 0, 0));
    EXPECT_EQ(std::string(profile.Wep2) + profile.Wep3 + profile.WepKeyText + profile.Ssid, "");
    EXPECT_EQ(profile.Dot1xAlgorithm, EapKind::None);
}

TEST_F(Settings, LegacyProfileReportsAnyValueThatWasNotWritten)
{
    constexpr int kValueCount = 27;
    for (int written = 0; written <= kValueCount; ++written) {
        const auto failing = FailWritesAfter(written);
        EXPECT_EQ(reg.WriteLegacyProfile(profile), written == kValueCount) << written;
    }
}

} // namespace
} // namespace tavrix
