#include "adapters/cipher_keys.h"

#include <algorithm>

#include "base/lookup.h"
#include "base/os_version.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/framework.h"

namespace tavrix {
namespace {

constexpr DWORD kVendorCipherAlgorithm = 0x80010000;
constexpr DWORD kNoAlgorithm = 0xFFFFFFFF;

constexpr Mapping<ProfileCipher, DWORD> kCipherAlgorithms[] = {
    {ProfileCipher::None, DOT11_CIPHER_ALGO_NONE},      {ProfileCipher::Wep40, DOT11_CIPHER_ALGO_WEP40},
    {ProfileCipher::Wep104, DOT11_CIPHER_ALGO_WEP104},  {ProfileCipher::Vendor40, kVendorCipherAlgorithm},
    {ProfileCipher::Vendor104, kVendorCipherAlgorithm}, {ProfileCipher::Tkip, DOT11_CIPHER_ALGO_TKIP},
    {ProfileCipher::Ccmp, DOT11_CIPHER_ALGO_CCMP},
};

constexpr Mapping<ProfileAuthMode, DWORD> kAuthAlgorithms[] = {
    {ProfileAuthMode::Open, DOT11_AUTH_ALGO_80211_OPEN}, {ProfileAuthMode::SharedKey, DOT11_AUTH_ALGO_80211_SHARED_KEY},
    {ProfileAuthMode::Wpa, DOT11_AUTH_ALGO_WPA},         {ProfileAuthMode::WpaPsk, DOT11_AUTH_ALGO_WPA_PSK},
    {ProfileAuthMode::Wpa2, DOT11_AUTH_ALGO_RSNA},       {ProfileAuthMode::Wpa2Psk, DOT11_AUTH_ALGO_RSNA_PSK},
};

constexpr Mapping<uint32_t, ProfileCipher> kDriverEncryptionStatuses[] = {
    {0, ProfileCipher::Wep40}, {4, ProfileCipher::Tkip},     {5, ProfileCipher::Tkip},     {6, ProfileCipher::Ccmp},
    {7, ProfileCipher::Ccmp},  {8, ProfileCipher::Vendor40}, {9, ProfileCipher::Vendor40},
};

// A TKIP or CCMP profile's key texts are only fillers: its keys come from the key exchange.
bool ReliesOnStaticKeys(const ProfileRecord& profile)
{
    constexpr ProfileCipher kStaticKeyCiphers[] = {ProfileCipher::Wep40, ProfileCipher::Wep104, ProfileCipher::Vendor40,
                                                   ProfileCipher::Vendor104};
    return profile.AuthMode == ProfileAuthMode::SharedKey ||
           std::ranges::count(kStaticKeyCiphers, profile.WepAlgorithm) != 0;
}

} // namespace

void HexTextToBytes(std::string_view text, MutableByteSpan bytes)
{
    const auto digit = [&](size_t index) { return index < text.size() ? HexDigitValue(text[index]).value_or(0) : 0; };
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<uint8_t>(digit(2 * index) << 4 | digit(2 * index + 1));
}

std::optional<DWORD> CAdapter_802_1x::MapCipherAlgorithm(ProfileCipher cipher)
{
    return Lookup(kCipherAlgorithms, cipher);
}

std::optional<DWORD> CAdapter_802_1x::MapAuthAlgorithm(ProfileAuthMode mode)
{
    return Lookup(kAuthAlgorithms, mode);
}

ServiceSetting CAdapter_802_1x::SetCipherAlgorithm(ProfileCipher cipher)
{
    const auto algorithm = MapCipherAlgorithm(cipher);
    if (!algorithm) {
        TRACE_SEVERE("NelwaSvc: Failed to set encyption level - Unsupported encryption type");
        return ServiceSetting::NothingToSet;
    }
    const auto set = g_Dot11ExtAPIs.Dot11ExtSetUnicastCipherAlgorithm;
    if (!set)
        return ServiceSetting::Taken;
    if (set(m_Handle, *algorithm) != ERROR_SUCCESS) {
        TRACE_SEVERE("NelwaSvc: Failed to set the cipher algorithm to %lu", *algorithm);
        return ServiceSetting::Refused;
    }
    TRACE_INFO("NelwaSvc: Success setting cipher algorithm to %lu", *algorithm);
    return ServiceSetting::Taken;
}

ServiceSetting CAdapter_802_1x::SetAuthAlgorithm(ProfileAuthMode mode)
{
    const auto algorithm = MapAuthAlgorithm(mode);
    if (!algorithm) {
        TRACE_SEVERE("NelwaSvc: Failed to set Authentication Mode- Unsupported authentication Mode");
        return ServiceSetting::NothingToSet;
    }
    const auto set = g_Dot11ExtAPIs.Dot11ExtSetAuthAlgorithm;
    if (!set)
        return ServiceSetting::Taken;
    if (set(m_Handle, *algorithm) != ERROR_SUCCESS) {
        TRACE_SEVERE("NelwaSvc: Failed to set the Auth algorithm to %lu", *algorithm);
        return ServiceSetting::Refused;
    }
    TRACE_INFO("NelwaSvc: Success Setting Auth algorithm to %lu", *algorithm);
    return ServiceSetting::Taken;
}

bool CAdapter_802_1x::SetKey(uint32_t index, bool transmitKey, ByteSpan key, ProfileCipher cipher)
{
    const auto set = g_Dot11ExtAPIs.Dot11ExtSetDefaultKey;
    if (!set)
        return true;

    DOT11_CIPHER_DEFAULT_KEY_VALUE head{};
    head.Header = {NDIS_OBJECT_TYPE_DEFAULT, DOT11_CIPHER_DEFAULT_KEY_VALUE_REVISION_1, sizeof(head)};
    head.uKeyIndex = index;
    head.AlgorithmId = static_cast<DOT11_CIPHER_ALGORITHM>(MapCipherAlgorithm(cipher).value_or(kNoAlgorithm));
    head.bStatic = TRUE;
    head.usKeyLength = static_cast<USHORT>(key.size());

    SecretBytes value(sizeof(head) + key.size());
    WriteAt(value, 0, head);
    CopyBytes(MutableByteSpan(value).subspan(offsetof(DOT11_CIPHER_DEFAULT_KEY_VALUE, ucKey)), key);
    if (set(m_Handle, reinterpret_cast<DOT11_CIPHER_DEFAULT_KEY_VALUE*>(value.data()),
            transmitKey ? DOT11_DIR_BOTH : DOT11_DIR_INBOUND) != ERROR_SUCCESS) {
        TRACE_SEVERE("NelwaSvc: Failed SetKey - Dot11ExtSetDefaultKey returned ERROR");
        return false;
    }
    TRACE_INFO("NelwaSvc: Success SetKey - Dot11ExtSetDefaultKey returned SUCCESS");
    return true;
}

bool CAdapter_802_1x::Disassociate()
{
    constexpr uint32_t kNow = 1;
    return static_cast<bool>(m_Driver.DeviceIoCtrlQ17NDIS(
        {.oid = Oid::Disassociate, .type = OidType::Set, .payload = AsBytes(kNow), .exactLength = true}));
}

bool CAdapter_802_1x::NeedsStaticWepKeys(const ProfileRecord& profile)
{
    if (profile.AuthMode == ProfileAuthMode::SharedKey)
        return true;
    if (profile.WepAlgorithm == ProfileCipher::None)
        return false;
    return !profile.Dot1xEnabled ||
           (profile.Dot1xAlgorithm == EapKind::Kind1 && profile.AuthMode != ProfileAuthMode::WpaPsk);
}

SecretBytes CAdapter_802_1x::HexKeyTextToBytes(std::string_view text)
{
    SecretBytes key((text.size() + 1) / 2);
    HexTextToBytes(text, key);
    return key;
}

WepKeySlots CAdapter_802_1x::FillEmptyWepKeys(ProfileRecord& profile)
{
    constexpr std::string_view kZeroKey = "00000000000000000000000000";
    WepKeySlots filled;
    for (size_t index = 0; index < kWepKeyCount; ++index) {
        auto& key = profile.*kWepKeys[index];
        if (TextOf(key).empty()) {
            CopyText(key, kZeroKey);
            profile.WepKeyLength[index] = kZeroKey.size();
            filled.set(index);
        }
    }
    return filled;
}

// Every key is tried. The driver sends with the transmit key alone, so the others and the fillers only fill its table.
CAdapter_802_1x::KeyRefusal CAdapter_802_1x::SetStaticKeys(const ProfileRecord& profile, WepKeySlots fillers)
{
    KeyRefusal refusal = KeyRefusal::None;
    for (uint32_t index = 0; index < kWepKeyCount; ++index) {
        const SecretBytes key = HexKeyTextToBytes(TextOf(profile.*kWepKeys[index]));
        const bool transmitKey = profile.DefaultWep == index + 1;
        if (key.empty() || SetKey(index, transmitKey, key, profile.WepAlgorithm))
            continue;
        if (transmitKey && !fillers.test(index)) {
            refusal = KeyRefusal::TransmitKey;
            continue;
        }
        TRACE_FAILURE("NelwaSvc: Refused key %u is not one that the profile sends with\n", index + 1);
        refusal = std::max(refusal, KeyRefusal::Unused);
    }
    return refusal;
}

SecurityOutcome CAdapter_802_1x::SendSecurityParameters(const ProfileRecord& profile, WepKeySlots fillers)
{
    if (IsWindows7OrLater() && (profile.ProfileType & kProfileTypeVendorSecurity))
        return {};

    SecurityOutcome outcome;
    const auto note = [&outcome](ServiceSetting setting, SecurityStep step) {
        if (setting == ServiceSetting::Taken)
            return;
        outcome.lastRefused = step;
        outcome.isIncomplete = outcome.isIncomplete || setting == ServiceSetting::Refused;
    };
    if (!SetCckmStatus(profile.CiscoFeatures & kCiscoCckm))
        outcome.lastRefused = SecurityStep::CckmStatus;
    note(SetAuthAlgorithm(profile.AuthMode), SecurityStep::AuthAlgorithm);
    note(SetCipherAlgorithm(profile.WepAlgorithm), SecurityStep::CipherAlgorithm);
    Disassociate();
    const KeyRefusal refusal = NeedsStaticWepKeys(profile) ? SetStaticKeys(profile, fillers) : KeyRefusal::None;
    if (refusal != KeyRefusal::None)
        outcome.lastRefused = SecurityStep::WepKey;
    if (refusal == KeyRefusal::TransmitKey && ReliesOnStaticKeys(profile))
        outcome.isIncomplete = true;
    return outcome;
}

SecurityStep CAdapter_802_1x::DisableAllOptions()
{
    constexpr Mapping<bool (CAdapter_802_1x::*)(bool), SecurityStep> kSwitches[] = {
        {&CAdapter_802_1x::SetOption038, SecurityStep::Option038},
        {&CAdapter_802_1x::SetOption039, SecurityStep::Option039},
        {&CAdapter_802_1x::SetOption041, SecurityStep::Option041},
        {&CAdapter_802_1x::SetOption042, SecurityStep::Option042},
        {&CAdapter_802_1x::SetOption046, SecurityStep::Option046},
        {&CAdapter_802_1x::SetOption045, SecurityStep::Option045},
        {&CAdapter_802_1x::SetCckmStatus, SecurityStep::CckmStatus},
        {&CAdapter_802_1x::SetRadioMeasurementStatus, SecurityStep::RadioMeasurementStatus},
        {&CAdapter_802_1x::SetOption040, SecurityStep::Option040},
    };

    SecurityStep refused = SetOption034(false, false) ? SecurityStep::None : SecurityStep::Option034;
    for (const auto& [set, step] : kSwitches) {
        if (!(this->*set)(false))
            refused = step;
    }
    return refused;
}

std::optional<uint32_t> CAdapter_802_1x::QueryNumber(Oid oid) const
{
    const OidResult answer = m_Driver.SendOidToDriver(oid, OidType::Query, sizeof(uint32_t));
    return answer ? std::optional(answer.As<uint32_t>()) : std::nullopt;
}

std::optional<ProfileCipher> CAdapter_802_1x::GetEncryptionStatus()
{
    const auto status = QueryNumber(Oid::EncryptionStatus);
    return status ? std::optional(MapEncryptionStatus(*status)) : std::nullopt;
}

std::optional<ProfileAuthMode> CAdapter_802_1x::QueryAnyAuthMode() const
{
    const auto mode = QueryNumber(Oid::AuthenticationMode);
    return mode ? Lookup(kDriverAuthModes, *mode) : std::nullopt;
}

std::optional<ProfileAuthMode> CAdapter_802_1x::GetAuthenticationMode()
{
    const auto mode = QueryAnyAuthMode();
    return mode == ProfileAuthMode::Wpa2 || mode == ProfileAuthMode::Wpa2Psk ? std::nullopt : mode;
}

bool CBasicabg_802_1x::Disassociate()
{
    if (m_Driver.SetBytes(Oid::RemoveAllKeys, {}))
        return true;
    TRACE_SEVERE("Sending OID_WIFI_WSE_REMOVE_ALL_KEYS failed\n");
    return false;
}

bool CBasicabg_802_1x::SetOption034(bool first, bool second)
{
    return static_cast<bool>(m_Driver.Set<uint32_t>(Oid::Option034, first << 1 | second));
}

bool CBasicabg_802_1x::SetSwitch(Oid oid, bool on)
{
    return static_cast<bool>(m_Driver.Set<uint32_t>(oid, on));
}

ProfileCipher CBasicabg_802_1x::MapEncryptionStatus(uint32_t status) const
{
    return Lookup(kDriverEncryptionStatuses, status).value_or(ProfileCipher::None);
}

} // namespace tavrix
