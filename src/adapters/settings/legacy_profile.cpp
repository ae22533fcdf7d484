#include "adapters/cipher_keys.h"
#include "adapters/settings/abg_reg.h"
#include "base/lookup.h"
#include "base/text.h"
#include "security/ciphers/scrambler.h"

namespace tavrix {
namespace {

struct StoredCipher {
    uint32_t cipher;
    uint32_t keyLength;
};

struct FeatureValue {
    const char* name;
    uint32_t bit;
    bool isReadBack = false;
};

constexpr Mapping<ProfileBand, uint32_t> kBands[] = {{ProfileBand::First, 0}, {ProfileBand::Second, 1}};
constexpr uint32_t kStoredAnyBand = 2;

// Where two rows share a stored cipher, the one with the short key comes first.
constexpr uint32_t kShortKey = 5;
constexpr uint32_t kLongKey = 13;
constexpr StoredCipher kNoCipher = {1, 0};
constexpr Mapping<ProfileCipher, StoredCipher> kCiphers[] = {
    {ProfileCipher::None, kNoCipher},          {ProfileCipher::Wep40, {0, kShortKey}},
    {ProfileCipher::Wep104, {0, kLongKey}},    {ProfileCipher::Vendor40, {8, kShortKey}},
    {ProfileCipher::Vendor104, {8, kLongKey}}, {ProfileCipher::Tkip, {4, kLongKey}},
    {ProfileCipher::Ccmp, {6, kLongKey}},
};

// The bits of CiscoFeatures.
constexpr FeatureValue kFeatures[] = {
    {"RogueEnable", kCiscoRogueApReporting, true},
    {"DontEncryptEAP", 0x01, true},
    {"CMinCMax", 0x02},
    {"CcxTPC", 0x08},
    {"CcxApAssistedRoaming", 0x10},
    {"CcxQoSParamaterSetIE", 0x20},
    {"CcxVersion", 0x40},
    {"CcxCCKM", kCiscoCckm},
    {"CcxRadioMeasurements", kCiscoRadioMeasurement},
    {"MixedCellsEnabled", kCiscoMixedCell},
};

constexpr const char* kKeyValues[kWepKeyCount] = {"DesiredPSKey1", "DesiredPSKey2", "DesiredPSKey3", "DesiredPSKey4"};
constexpr size_t kMaxKeyValueSize = 512;
constexpr size_t kUnscrambledKeyLength = 2;
constexpr size_t kMaxInstanceIdSize = 100;
constexpr size_t kKeyPrefixOffset = 10;
constexpr size_t kKeyPrefixLength = 6;
constexpr size_t kStoredBssidLength = 6;

constexpr uint32_t kHighestEapKind = ToNumber(EapKind::Kind8);
constexpr uint32_t kHighestInnerMethod = 7;

uint32_t ZeroAbove(uint32_t highest, uint32_t value)
{
    return value <= highest ? value : 0;
}

uint32_t Number(const RegistryKey& key, const char* name)
{
    return key.ReadNumber(name).value_or(0);
}

void ReadTextField(const RegistryKey& key, const char* name, std::span<char> field)
{
    CopyText(field, key.ReadText(name, field.size()).value_or(""));
}

ProfileCipher ToProfileCipher(const StoredCipher& stored)
{
    for (const auto& [cipher, row] : kCiphers) {
        if (row.cipher == stored.cipher && (row.keyLength != kShortKey || stored.keyLength == kShortKey))
            return cipher;
    }
    return {};
}

void ReadNetwork(const RegistryKey& key, ProfileRecord& profile)
{
    ReadTextField(key, "ConfigurationName", profile.Name);
    ReadTextField(key, "DesiredSsid", profile.Ssid);
    ReadTextField(key, "MandatoryBssid", profile.MandatoryAp);
    profile.Band = ReverseLookup(kBands, Number(key, "DesiredBand")).value_or(ProfileBand::Any);
    profile.OpMode = Number(key, "DesiredPortType") == 1 ? ProfileOpMode::Infrastructure : ProfileOpMode::AdHoc;
    profile.AuthMode = Lookup(kDriverAuthModes, Number(key, "DesiredAuthenticationMode")).value_or(ProfileAuthMode());
    profile.WepAlgorithm = ToProfileCipher({Number(key, "DesiredCipher"), Number(key, "DesiredKeyLength")});
    profile.Dot1xEnabled = Number(key, "1xEnable") == 1;
    for (const FeatureValue& feature : kFeatures) {
        if (feature.isReadBack && Number(key, feature.name) == 1)
            profile.CiscoFeatures |= feature.bit;
    }
}

void ReadKeys(const RegistryKey& key, ProfileRecord& profile)
{
    profile.DefaultWep = static_cast<uint16_t>(Number(key, "DesiredDefaultKeyId"));
    for (size_t index = 0; index < kWepKeyCount; ++index) {
        auto stored = key.ReadText(kKeyValues[index], kMaxKeyValueSize);
        if (!stored)
            continue;
        const SecretText plain = CEncrypter::DecryptText(*stored, "", kUnscrambledKeyLength);
        WipeText(*stored);

        auto& field = profile.*kWepKeys[index];
        if (const ByteSpan text = Clip(TextBytes(plain), kKeyPrefixLength); text.size() < sizeof(field)) {
            CopyText(field, text);
            profile.WepKeyLength[index] = static_cast<uint32_t>(text.size());
        }
    }
    if (profile.DefaultWep >= 1 && profile.DefaultWep <= kWepKeyCount)
        CopyText(profile.WepKeyText, TextOf(profile.*kWepKeys[profile.DefaultWep - 1]));
}

bool WriteNetwork(const RegistryKey& key, const ProfileRecord& profile)
{
    const StoredCipher cipher = Lookup(kCiphers, profile.WepAlgorithm).value_or(kNoCipher);
    return key.WriteText("ConfigurationName", TextOf(profile.Name)) &&
           key.WriteText("DesiredSsid", TextOf(profile.Ssid)) &&
           key.WriteText("MandatoryBssid", TextOf(profile.MandatoryAp).substr(0, kStoredBssidLength)) &&
           key.WriteNumber("DesiredBand", Lookup(kBands, profile.Band).value_or(kStoredAnyBand)) &&
           key.WriteNumber("DesiredPortType", profile.OpMode == ProfileOpMode::Infrastructure) &&
           key.WriteNumber("DesiredAuthenticationMode",
                           ReverseLookup(kDriverAuthModes, profile.AuthMode).value_or(0)) &&
           key.WriteNumber("DesiredCipher", cipher.cipher) && key.WriteNumber("DesiredKeyLength", cipher.keyLength) &&
           key.WriteNumber("1xEnable", profile.Dot1xEnabled != 0) &&
           std::ranges::all_of(kFeatures, [&](const FeatureValue& feature) {
               return key.WriteNumber(feature.name, (profile.CiscoFeatures & feature.bit) != 0);
           });
}

// A piece of the adapter's identifier. Readers drop it by its length, so it has that length even without an identifier.
std::string KeyPrefix(const RegistryKey& key)
{
    std::string identifier = key.ReadText("NetCfgInstanceId", kMaxInstanceIdSize).value_or("");
    identifier.resize(kKeyPrefixOffset + kKeyPrefixLength, '0');
    return identifier.substr(kKeyPrefixOffset);
}

bool WriteKeys(const RegistryKey& key, const ProfileRecord& profile)
{
    const std::string prefix = KeyPrefix(key);
    for (size_t index = 0; index < kWepKeyCount; ++index) {
        SecretText plain(prefix);
        plain += TextOf(profile.*kWepKeys[index]);
        const auto scrambled = CEncrypter::EncryptText(plain);
        if (!scrambled || !key.WriteText(kKeyValues[index], *scrambled))
            return false;
    }
    return key.WriteNumber("DesiredDefaultKeyId", profile.DefaultWep);
}

} // namespace

bool CBasicabgReg::ReadLegacyProfile(ProfileRecord& profile, bool withKeys) const
{
    WipeRecord(profile);
    const RegistryKey key = ClassKey();
    if (!key)
        return false;
    ReadNetwork(key, profile);
    if (withKeys)
        ReadKeys(key, profile);

    const RegistryKey application = ApplicationKey(KEY_QUERY_VALUE);
    profile.Dot1xAlgorithm = EapKind{ZeroAbove(kHighestEapKind, Number(application, "1xAlgorithm"))};
    profile.Dot1xTunAlgorithm = ZeroAbove(kHighestInnerMethod, Number(application, "1xProtocol"));
    profile.ProfileType = Number(application, "ProfileType");
    return true;
}

bool CBasicabgReg::WriteLegacyProfile(ProfileRecord& profile) const
{
    const RegistryKey key = ClassKey(KEY_READ | KEY_WRITE);
    if (!WriteNetwork(key, profile) || !WriteKeys(key, profile))
        return false;

    if (!profile.Dot1xEnabled) {
        profile.Dot1xAlgorithm = EapKind::None;
        profile.Dot1xTunAlgorithm = 0;
    }
    const RegistryKey application = ApplicationKey(KEY_SET_VALUE);
    return application.WriteNumber("1xAlgorithm", ZeroAbove(kHighestEapKind, ToNumber(profile.Dot1xAlgorithm))) &&
           application.WriteNumber("1xProtocol", ZeroAbove(kHighestInnerMethod, profile.Dot1xTunAlgorithm)) &&
           application.WriteNumber("ProfileType", profile.ProfileType);
}

} // namespace tavrix
