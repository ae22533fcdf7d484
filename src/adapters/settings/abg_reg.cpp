#include "adapters/settings/abg_reg.h"

#include <cstdlib>

#include "base/lookup.h"
#include "base/text.h"

namespace tavrix {
namespace {

// The tables lead from the clients' numbering to what is stored.
using TextCode = Mapping<uint32_t, std::string_view>;

constexpr char kApplicationSubkey[] = "Application";
constexpr size_t kNumberTextSize = 10;
constexpr size_t kShortTextSize = 20;

constexpr uint32_t kDefaultChannel = 11;
constexpr uint32_t kPnPNoPowerManagement = 0x10;

constexpr TextCode kTxPowerLevels[] = {{1, "1"}, {2, "25"}, {3, "50"}, {4, "75"}};
constexpr TextCode kFullTxPower = {5, "100"};

constexpr TextCode kConnectionPriorities[] = {{1, "2"}, {2, "3"}, {3, "1"}, {4, "0"}};
constexpr uint32_t kDefaultConnectionPriority = 1;

constexpr uint32_t kAllWirelessModes = 8;
constexpr Mapping<uint32_t, uint32_t> kWirelessModes[] = {{1, 17}, {2, 0},  {3, 16},
                                                          {4, 18}, {5, 32}, {kAllWirelessModes, 34}};

constexpr uint32_t kOtherAtimWindow = 1;

// A setting that clients count from 1 and the registry from 0.
struct CountedSetting {
    const char* name;
    uint32_t count;
    uint32_t storedForOthers;

    bool Write(const RegistryKey& key, uint32_t setting) const
    {
        return key.WriteNumber(name, setting >= 1 && setting <= count ? setting - 1 : storedForOthers);
    }

    // 0 for a value that is missing or out of range.
    uint32_t FromStored(const std::optional<uint32_t>& stored) const
    {
        return stored && *stored < count ? *stored + 1 : 0;
    }
};

// The class key keeps the driver's index as a decimal, the subkey the user's choice as a number.
constexpr CountedSetting kPowerIndex = {"PowerIndex", 7, 0};
constexpr CountedSetting kPrefBand = {"PrefBand", 3, 2};
constexpr CountedSetting kDisableAdHoc = {"DisableAdHoc", 3, 0};
constexpr uint32_t kAdHocAllowed = 1;

std::optional<uint32_t> ReadNumberText(const RegistryKey& key, const char* name, size_t maxSize = kNumberTextSize)
{
    const auto text = key.ReadText(name, maxSize);
    if (!text)
        return std::nullopt;
    return static_cast<uint32_t>(std::strtol(text->c_str(), nullptr, 10));
}

StoredSetting ReadFlag(const RegistryKey& key, const char* name, bool whenMissing)
{
    return {key.ReadNumber(name).value_or(whenMissing) == 1, static_cast<bool>(key)};
}

} // namespace

std::optional<CHANNEL_MASK_RECORD> CBasicabgReg::GetChannelMasks() const
{
    const RegistryKey key = ClassKey();
    if (!key)
        return std::nullopt;
    CHANNEL_MASK_RECORD channels{};
    channels.RecommendedBand = ReadNumberText(key, "RecommendedBand").value_or(0);
    channels.RecommendedChannel24 = ReadNumberText(key, "RecommendedChannel24").value_or(kDefaultChannel);
    channels.RecommendedChannel52 = ReadNumberText(key, "RecommendedChannel52").value_or(kDefaultChannel);
    channels.ChannelMaskBand24B = key.ReadNumber("ChannelMaskBand24B").value_or(0);
    channels.ChannelMaskBand24G = key.ReadNumber("ChannelMaskBand24G").value_or(0);
    channels.ChannelMaskBand52 = key.ReadNumber("ChannelMaskBand52").value_or(0);
    channels.ChannelMaskBand52J = key.ReadNumber("ChannelMaskBand52J").value_or(0);
    return channels;
}

bool CBasicabgReg::SetRecommendedChannel(const CHANNEL_MASK_RECORD& channels) const
{
    return WriteNumberText("RecommendedChannel24", channels.RecommendedChannel24) &&
           WriteNumberText("RecommendedChannel52", channels.RecommendedChannel52) &&
           WriteNumberText("RecommendedBand", channels.RecommendedBand);
}

std::optional<RadioSwitchMode> CBasicabgReg::GetRadioSwitchMode() const
{
    const RegistryKey key = ClassKey();
    const RegistryKey application = ExistingApplicationKey(KEY_READ);
    if (!key || !application)
        return std::nullopt;
    return RadioSwitchMode{key.ReadNumber("RadioEnable").value_or(0) != 0,
                           application.ReadNumber("RadioSwitchManual").value_or(0) != 0};
}

bool CBasicabgReg::SetRadioSwitchMode(bool enable, bool manual) const
{
    if (!SetRadioEnable(enable))
        return false;
    const RegistryKey application = ExistingApplicationKey(KEY_WRITE);
    return application.OpenError() == ERROR_FILE_NOT_FOUND ||
           application.WriteNumber("RadioSwitchManual", manual && !enable);
}

bool CBasicabgReg::SetDiversity(bool overridden, uint32_t diversity11a, uint32_t diversity11b,
                                uint32_t diversity11g) const
{
    return WriteNumber("DiversityOverride", overridden) && WriteNumberText("Diversity11a", diversity11a) &&
           WriteNumberText("Diversity11b", diversity11b) && WriteNumberText("Diversity11g", diversity11g);
}

std::optional<std::string> CBasicabgReg::GetDriverVersion() const
{
    return ClassKey().ReadText("DriverVersion", kShortTextSize);
}

std::optional<std::array<uint8_t, 8>> CBasicabgReg::GetCiscoMixedCell() const
{
    std::array<uint8_t, 8> value{};
    const auto stored = ApplicationKey(KEY_QUERY_VALUE).ReadBytes("CiscoMixedCell", value.size());
    if (!stored)
        return std::nullopt;
    CopyBytes(value, *stored);
    return value;
}

bool CBasicabgReg::GetExcludeEnable() const
{
    return ReadFlag(ClassKey(), "ExcludeEnable", false).value;
}

bool CBasicabgReg::GetPnPCapabilities() const
{
    const auto capabilities = ClassKey().ReadNumber("PnPCapabilities");
    return capabilities && !(*capabilities & kPnPNoPowerManagement);
}

StoredSetting CBasicabgReg::GetIBSSTxPower() const
{
    const auto text = ClassKey().ReadText("IBSSTxPower");
    if (!text)
        return {0, false};
    return {ReverseLookup(kTxPowerLevels, *text).value_or(kFullTxPower.from), true};
}

StoredSetting CBasicabgReg::GetWirelessMode() const
{
    const auto stored = ReadNumberText(ClassKey(), "WirelessMode", kShortTextSize);
    if (!stored)
        return {kAllWirelessModes, false};
    return {ReverseLookup(kWirelessModes, *stored).value_or(kAllWirelessModes), true};
}

StoredSetting CBasicabgReg::GetConnectionPriority(uint32_t current) const
{
    const auto text = ClassKey().ReadText("ConnectionPriority");
    if (!text)
        return {kDefaultConnectionPriority, false};
    return {ReverseLookup(kConnectionPriorities, *text).value_or(current), true};
}

StoredSetting CBasicabgReg::GetRoamAggressiveness() const
{
    const auto stored = ReadNumberText(ClassKey(), "RoamAggressiveness");
    return {ToRoamLevel(stored.value_or(kDefaultRoamLevel)), stored.has_value()};
}

StoredSetting CBasicabgReg::GetRecommendedATIMWindow() const
{
    const auto stored = ReadNumberText(ClassKey(), "RecommendedATIMWindow");
    return {ReverseLookup(kAtimWindows, stored.value_or(0)).value_or(kOtherAtimWindow), stored.has_value()};
}

StoredSetting CBasicabgReg::GetAppPowerIndex() const
{
    const RegistryKey key = ApplicationKey(KEY_QUERY_VALUE);
    return {kPowerIndex.FromStored(key.ReadNumber(kPowerIndex.name)), static_cast<bool>(key)};
}

StoredSetting CBasicabgReg::GetPowerIndex() const
{
    const RegistryKey key = ClassKey();
    return {kPowerIndex.FromStored(ReadNumberText(key, kPowerIndex.name)), static_cast<bool>(key)};
}

StoredSetting CBasicabgReg::GetAdapterHWRadioState() const
{
    return ReadFlag(ApplicationKey(KEY_QUERY_VALUE), "AdapterHWRadioState", true);
}

StoredSetting CBasicabgReg::GetDiversityOverride() const
{
    const RegistryKey key = ClassKey();
    return {key.HasValue("DiversityOverride"), static_cast<bool>(key)};
}

StoredSetting CBasicabgReg::GetScanWhenAssociated() const
{
    const RegistryKey key = ClassKey();
    return ReadFlag(key, "ScanWhenAssociated", !key);
}

StoredSetting CBasicabgReg::GetDisableAdHoc() const
{
    const RegistryKey key = ClassKey();
    const auto stored = key.ReadNumber(kDisableAdHoc.name);
    if (stored && *stored < kDisableAdHoc.count)
        return {*stored + 1, true};
    return {kAdHocAllowed, key && stored.IsAbsent()};
}

StoredSetting CBasicabgReg::Get11kEnable() const
{
    return ReadFlag(ClassKey(), "11kEnable", false);
}

bool CBasicabgReg::SetPropPacketBurstEnabled(uint32_t value) const
{
    return WriteNumberText("PropPacketBurstEnabled", value == 1);
}

bool CBasicabgReg::SetRecommendedATIMWindow(uint32_t window) const
{
    return WriteNumberText("RecommendedATIMWindow", static_cast<uint16_t>(window));
}

bool CBasicabgReg::SetIBSSTxPower(uint32_t level) const
{
    return ClassKey(KEY_WRITE).WriteText("IBSSTxPower", Lookup(kTxPowerLevels, level).value_or(kFullTxPower.to));
}

bool CBasicabgReg::SetWirelessMode(uint32_t mode) const
{
    return WriteNumberText("WirelessMode", Lookup(kWirelessModes, mode).value_or(0));
}

bool CBasicabgReg::SetConnectionPriority(uint32_t priority) const
{
    const std::string_view text = Lookup(kConnectionPriorities, priority).value_or("");
    return ClassKey(KEY_WRITE).WriteBytes("ConnectionPriority", TextBytes(text), REG_SZ);
}

bool CBasicabgReg::SetPrefBand(uint32_t band) const
{
    return kPrefBand.Write(ClassKey(KEY_WRITE), band);
}

bool CBasicabgReg::SetRoamAggressiveness(uint32_t level) const
{
    return WriteNumberText("RoamAggressiveness", ToRoamLevel(level));
}

bool CBasicabgReg::SetDisableAdHoc(uint32_t setting) const
{
    return kDisableAdHoc.Write(ClassKey(KEY_WRITE), setting);
}

bool CBasicabgReg::SetAdapterState(uint32_t flag) const
{
    return ApplicationKey(KEY_SET_VALUE).WriteNumber("AdapterState", flag != 0);
}

bool CBasicabgReg::SetAdapterHWRadioState(uint32_t flag) const
{
    return ApplicationKey(KEY_SET_VALUE).WriteNumber("AdapterHWRadioState", flag != 0);
}

bool CBasicabgReg::SetAppPowerIndex(uint32_t index) const
{
    return kPowerIndex.Write(ApplicationKey(KEY_SET_VALUE), index);
}

RegistryKey CBasicabgReg::ClassKey(REGSAM access) const
{
    return RegistryKey::Open(m_ClassKeyPath, access);
}

RegistryKey CBasicabgReg::ApplicationKey(REGSAM access) const
{
    // Creating the subkey must not bring back the class key of an adapter that was uninstalled.
    RegistryKey classKey = ClassKey();
    if (!classKey)
        return classKey;
    return RegistryKey::Create(m_ClassKeyPath + "\\" + kApplicationSubkey, access);
}

RegistryKey CBasicabgReg::ExistingApplicationKey(REGSAM access) const
{
    return ClassKey().OpenSubkey(kApplicationSubkey, access);
}

bool CBasicabgReg::WriteNumber(const char* name, uint32_t value) const
{
    return ClassKey(KEY_WRITE).WriteNumber(name, value);
}

bool CBasicabgReg::WriteNumberText(const char* name, uint32_t value) const
{
    return ClassKey(KEY_WRITE).WriteBytes(name, TextBytes(std::to_string(value)), REG_SZ);
}

} // namespace tavrix
