#include "pan/access_point_properties.h"

#include "adapters/cipher_keys.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr DWORD kFirstVendorAlgorithm = 0x80000000;

// The length counts a passphrase's terminator, where the field has room for one.
void SetKey(AccessPointProperty& property, ByteSpan key, bool isPassPhrase)
{
    WipeRecord(property.ucKeyData);
    const size_t length = CopyBytes(property.ucKeyData, isPassPhrase ? TextBytes(TextOf(key)) : key);
    property.bIsPassPhrase = isPassPhrase;
    property.dwKeyLength = static_cast<DWORD>(std::min(length + (isPassPhrase ? 1 : 0), sizeof(property.ucKeyData)));
}

void SetProfileKey(AccessPointProperty& property, const ProfileRecord& profile)
{
    if (profile.PskUserAlgorithm == kKeyGivenAsText) {
        SetKey(property, AsBytes(profile.PskPassphrase), true);
        TRACE_INFO("CPelnoAdapter::ContinuePerformPreAssociate - Passphrase Length: %lu\r\n", property.dwKeyLength);
        return;
    }
    if (const auto key = FromHex(TextOf(profile.Psk)); key && key->size() <= sizeof(property.ucKeyData))
        SetKey(property, *key, false);
    TRACE_INFO("CPelnoAdapter::ContinuePerformPreAssociate - Binary Key Length: %lu\r\n", property.dwKeyLength);
}

} // namespace

DOT11_AUTH_ALGORITHM ConvertTavrixAuthToMs(ProfileAuthMode mode)
{
    const auto algorithm = CAdapter_802_1x::MapAuthAlgorithm(mode);
    if (!algorithm)
        TRACE_FAILURE("CPelnoAdapter::ConvertTavrixAuthToMs - Unsupported authentication type\r\n");
    return static_cast<DOT11_AUTH_ALGORITHM>(algorithm.value_or(kFirstVendorAlgorithm));
}

DOT11_CIPHER_ALGORITHM ConvertTavrixCipherToMs(ProfileCipher cipher)
{
    const DWORD algorithm = CAdapter_802_1x::MapCipherAlgorithm(cipher).value_or(kFirstVendorAlgorithm);
    if (algorithm >= kFirstVendorAlgorithm)
        TRACE_FAILURE("CPelnoAdapter::ConvertTavrixCipherToMs - Unsupported cipher type\r\n");
    return static_cast<DOT11_CIPHER_ALGORITHM>(std::min(algorithm, kFirstVendorAlgorithm));
}

AccessPointProperties BuildAccessPointProperties(const ProfileRecord& profile, const SECONDARY_KEY_RECORD& secondaryKey)
{
    AccessPointProperties properties(secondaryKey.Length == 0 ? 1 : 2);
    AccessPointProperty& first = properties.front();
    first.dot11SSID.uSSIDLength =
        static_cast<ULONG>(CopyBytes(first.dot11SSID.ucSSID, TextBytes(TextOf(profile.Ssid))));
    first.dot11AuthAlgo = ConvertTavrixAuthToMs(profile.AuthMode);
    first.dot11CipherAlgo = ConvertTavrixCipherToMs(profile.WepAlgorithm);
    SetProfileKey(first, profile);

    if (secondaryKey.Length != 0) {
        properties.back() = first;
        SetKey(properties.back(), Clip(secondaryKey.Key, 0, secondaryKey.Length), secondaryKey.IsPassPhrase != 0);
    }
    return properties;
}

} // namespace tavrix
