#pragma once

#include "base/win32.h"

#include <optional>
#include <string>

#include "base/lookup.h"
#include "base/registry.h"
#include "platform/adapter_record.h"
#include "security/profile/profile_record.h"

namespace tavrix {

struct CHANNEL_MASK_RECORD {
    uint32_t RecommendedBand;
    uint32_t RecommendedChannel52;
    uint32_t Unused2;
    uint32_t ChannelMaskBand52;
    uint32_t RecommendedChannel24;
    uint32_t Unused5;
    uint32_t ChannelMaskBand24B;
    uint32_t ChannelMaskBand24G;
    uint32_t ChannelMaskBand52J;
};
static_assert(sizeof(CHANNEL_MASK_RECORD) == 36 && offsetof(CHANNEL_MASK_RECORD, RecommendedChannel24) == 16);

// The driver and the registry number these two alike. Any other ATIM setting is the short window.
inline constexpr Mapping<uint32_t, uint32_t> kAtimWindows[] = {{0, 0}, {2, 10}};
inline constexpr uint32_t kDefaultRoamLevel = 2;

constexpr uint32_t ToRoamLevel(uint32_t level)
{
    constexpr uint32_t kHighestRoamLevel = 4;
    return level <= kHighestRoamLevel ? level : kDefaultRoamLevel;
}

// What a getter found. When it failed, the value is the setting's default.
struct StoredSetting {
    uint32_t value;
    bool succeeded;
};

struct RadioSwitchMode {
    bool radioEnabled;
    bool manualSwitch;
};

// An adapter's settings in its network-class key and that key's "Application" subkey. Most are the driver's own
// properties. Made on the stack around one operation; it holds no key open. Settings are in the clients' numbering, and
// a setter is true only when every value was written.
class CBasicabgReg {
public:
    explicit CBasicabgReg(const ADAPTER_RECORD& adapter) : m_ClassKeyPath(adapter.classKeyPath) {}
    virtual ~CBasicabgReg() = default;

    // The legacy profile is the class key's mirror of the current profile. Reading starts from a zeroed record.
    bool ReadLegacyProfile(ProfileRecord& profile, bool withKeys) const;
    // Clears the record's EAP methods when it does not use 802.1X.
    bool WriteLegacyProfile(ProfileRecord& profile) const;

    std::optional<CHANNEL_MASK_RECORD> GetChannelMasks() const;
    bool SetRecommendedChannel(const CHANNEL_MASK_RECORD& channels) const;
    std::optional<RadioSwitchMode> GetRadioSwitchMode() const;
    bool SetRadioSwitchMode(bool enable, bool manual) const;
    bool SetDiversity(bool overridden, uint32_t diversity11a, uint32_t diversity11b, uint32_t diversity11g) const;
    std::optional<std::string> GetDriverVersion() const;
    std::optional<std::array<uint8_t, 8>> GetCiscoMixedCell() const;
    bool GetExcludeEnable() const;
    bool GetPnPCapabilities() const;

    // These fail when the value is missing. A stored priority that means nothing leaves the current one.
    StoredSetting GetIBSSTxPower() const;
    StoredSetting GetWirelessMode() const;
    StoredSetting GetConnectionPriority(uint32_t current = 0) const;
    StoredSetting GetRoamAggressiveness() const;
    StoredSetting GetRecommendedATIMWindow() const;
    // These take a missing value for the default.
    StoredSetting GetAppPowerIndex() const;
    // The index that SetPowerIndex stored, in the clients' numbering; 0 when none is.
    StoredSetting GetPowerIndex() const;
    StoredSetting GetAdapterHWRadioState() const;
    StoredSetting GetDiversityOverride() const;
    StoredSetting GetScanWhenAssociated() const;
    StoredSetting GetDisableAdHoc() const;
    StoredSetting Get11kEnable() const;

    // One signature, so that tables of requests can name them. A flag is any value but 0, unless it says otherwise.
    bool SetRadioEnable(uint32_t flag) const { return WriteNumber("RadioEnable", flag != 0); }
    bool SetExcludeEnable(uint32_t flag) const { return WriteNumber("ExcludeEnable", flag != 0); }
    bool SetFixedLongPreamble(uint32_t flag) const { return WriteNumber("FixedLongPreamble", flag != 0); }
    bool SetScanWhenAssociated(uint32_t flag) const { return WriteNumber("ScanWhenAssociated", flag != 0); }
    bool SetWevEnabled(uint32_t flag) const { return WriteNumber("WevEnabled", flag != 0); }
    bool Set11kEnable(uint32_t flag) const { return WriteNumber("11kEnable", flag != 0); }
    bool SetFixedSupportedRates(uint32_t rates) const { return WriteNumber("FixedSupportedRates", rates); }
    bool SetAckMode(uint32_t mode) const { return WriteNumber("AckMode", mode); }
    bool SetPowerIndex(uint32_t index) const { return WriteNumberText("PowerIndex", index); }
    bool SetIbssQosEnabled(uint32_t value) const { return WriteNumberText("IbssQosEnabled", value); }
    bool SetCtsToItself(uint32_t value) const { return WriteNumberText("CtsToItself", value == 1); }
    bool SetPropPacketBurstEnabled(uint32_t value) const;
    bool SetRecommendedATIMWindow(uint32_t window) const; // Its low 16 bits.
    bool SetIBSSTxPower(uint32_t level) const;
    bool SetWirelessMode(uint32_t mode) const;
    bool SetConnectionPriority(uint32_t priority) const;
    bool SetPrefBand(uint32_t band) const;
    bool SetRoamAggressiveness(uint32_t level) const;
    bool SetDisableAdHoc(uint32_t setting) const;
    bool SetAdapterState(uint32_t flag) const;
    bool SetAdapterHWRadioState(uint32_t flag) const;
    bool SetAppPowerIndex(uint32_t index) const;

protected:
    RegistryKey ClassKey(REGSAM access = KEY_READ) const;
    bool WriteNumber(const char* name, uint32_t value) const;
    // In decimal, as the driver's advanced properties are kept.
    bool WriteNumberText(const char* name, uint32_t value) const;

private:
    // The first creates the subkey when it is missing.
    RegistryKey ApplicationKey(REGSAM access) const;
    RegistryKey ExistingApplicationKey(REGSAM access) const;

    std::string m_ClassKeyPath;
};

} // namespace tavrix
