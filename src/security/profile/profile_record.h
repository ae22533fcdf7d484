#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/wipe.h"

namespace tavrix {

// The coded fields come from outside, so each may hold a number that its enumeration does not name.
enum class ProfileOpMode : uint32_t { Infrastructure = 1, AdHoc = 2 };

enum class ProfileAuthMode : uint32_t {
    Open = 1,
    SharedKey = 2,
    Wpa = 3,
    WpaPsk = 4,
    Wpa2 = 5,
    Wpa2Psk = 6,
    LegacyOnly = 7, // Comes only from the registry's legacy profile; the framework has no algorithm for it.
};

enum class ProfileCipher : uint32_t { None = 1, Wep40, Wep104, Vendor40, Vendor104, Tkip, Ccmp };

enum class ProfileBand : uint32_t { First = 1, Second = 2, Any = 3 };

// The methods are the plug-ins' business. Here a kind only selects the fields in use.
enum class EapKind : uint32_t {
    None = 0,
    Kind1,
    Kind2,
    Certificate,  // The system's supplicant can run it.
    Tunnel,       // Inner method and outer identity.
    SystemTunnel, // As Tunnel; the system's supplicant can run it.
    Kind6,        // Dot1xKindText and outer identity.
    Kind7,        // The Dot1xK7 fields, inner method and outer identity.
    Kind8,        // As Kind6.
};

// Bits of CiscoFeatures.
inline constexpr uint32_t kCiscoRogueApReporting = 0x04;
inline constexpr uint32_t kCiscoCckm = 0x80;
inline constexpr uint32_t kCiscoRadioMeasurement = 0x100;
inline constexpr uint32_t kCiscoMixedCell = 0x200;
inline constexpr uint32_t kCiscoRoamingFeatures = kCiscoRadioMeasurement | 0x400 | 0x800;

// Bits of ProfileType.
inline constexpr uint32_t kProfileTypeDefault = 0x01;
inline constexpr uint32_t kProfileTypesWithConnectionBlob = 0x02 | 0x04 | 0x10;
inline constexpr uint32_t kProfileTypeVendorSecurity = 0x100; // The security settings live only in the security blob.

// Bits of ProfileOptions.
inline constexpr uint32_t kProfileOptionPending = 0x01; // Becomes the adapter's second pending word.
inline constexpr uint32_t kProfileOptionNoCertificate = 0x20;
inline constexpr uint32_t kProfileOptionLaunchApplication = 0x80;
inline constexpr uint32_t kProfileOptionVendorDot1x = 0x100; // A security blob turned 802.1X on.
inline constexpr uint32_t kProfileOptionIgnoreApAndBand = 0x20000;
inline constexpr uint32_t kProfileOptionSecondaryKey =
    0x400000; // The access point also takes the hosted network's key.

inline constexpr uint32_t kKeyGivenAsText = 1;     // Of UserAlgorithm and PskUserAlgorithm; anything else means hex.
inline constexpr uint32_t kCertSourceExtended = 3; // Of Dot1xCertSource.
inline constexpr uint32_t kInnerMethodCertificate = 7; // Of Dot1xTunAlgorithm.

inline constexpr size_t kWepKeyCount = 4;

// One wireless profile, as adapters, plug-ins, clients and the registry exchange it. Texts are 8-bit, flags 0 or 1.
// It holds credentials: keep it in a Wiped<>.
struct _TAVRIX_WLAN_PROFILE_V120 {
    uint32_t ConnParam0;
    char Name[64];
    char Ssid[33];
    char MandatoryAp[20];
    char ReservedAp[20]; // Passes a second address, as hex text, to and from the driver.
    uint8_t Reserved141[3];
    ProfileOpMode OpMode;
    uint16_t ConnParam148;
    uint16_t Reserved150;
    ProfileAuthMode AuthMode;
    uint32_t CiscoFeatures;
    ProfileCipher WepAlgorithm;
    uint16_t DefaultWep;
    char WepKeyText[27];
    uint8_t Reserved193[7];
    uint32_t ProfileType;
    uint32_t Dot1xCredMode;
    uint32_t Dot1xParam208;
    uint32_t Dot1xCertSource;
    uint32_t Dot1xEnabled;
    EapKind Dot1xAlgorithm;
    char Dot1xUsername[60];
    char Dot1xPassword[100];
    uint8_t Dot1xClientCert[60];
    uint32_t Dot1xClientCertLength;
    uint8_t Dot1xCACert[60];
    uint32_t Dot1xCACertLength;
    uint32_t Dot1xIntermCertAllowed;
    char Dot1xServerName[64];
    uint32_t Dot1xSubDomainAllowed;
    uint32_t Dot1xTunAlgorithm;
    char Dot1xRoamingUsername[64];
    uint32_t PskUserAlgorithm;
    char Psk[300];
    char PskPassphrase[300];
    uint8_t Dot1xExtSecret[32];
    char Dot1xExtText1[256];
    uint8_t Dot1xExtData[56];
    uint32_t Dot1xExtValue1;
    uint32_t Dot1xExtValue2;
    char Dot1xExtText2[256];
    char Dot1xKindText[256];
    char Dot1xK7Text1[65];
    char Dot1xK7Text2[129];
    uint8_t Dot1xK7Data[16];
    uint16_t Reserved2330;
    uint32_t Dot1xK7Value1;
    uint32_t Dot1xK7Value2;
    uint32_t Dot1xK7Value3;
    uint32_t Dot1xK7Value4;
    char Dot1xK7Text3[64];
    uint32_t Dot1xK7Value5;
    uint32_t Dot1xK7Value6;
    uint32_t DhcpEnabled;
    char StaticIp[16];
    char SubnetMask[16];
    char GatewayIp[16];
    uint32_t AutoDnsEnabled;
    char PrimaryDns[16];
    char SecondaryDns[16];
    uint32_t UseVpn;
    char VpnClient[64];
    char VpnProfile[64];
    uint32_t ProfileOptions;
    char Description[100];
    char Password[100];
    uint32_t Importable;
    uint32_t Stealth;
    uint32_t UserAlgorithm;
    char Wep1[27];
    char Wep2[27];
    char Wep3[27];
    char Wep4[27];
    char WepText1[64];
    char WepText2[64];
    char WepText3[64];
    char WepText4[64];
    uint32_t ProfileParam3220;
    uint32_t ProfileParam3224;
    uint8_t Reserved3228[50];
    char Domain[21];
    char Reserved[45];
    uint32_t WepKeyLength[kWepKeyCount];
    uint8_t Reserved3360[20];
    uint32_t ProfileParam3380;
    uint32_t ProfileParam3384;
    char ConnText[260];
    ProfileBand Band;
    uint32_t ConnParam3652;
    uint32_t ConnParam3656;
};

using ProfileRecord = _TAVRIX_WLAN_PROFILE_V120;

static_assert(sizeof(ProfileRecord) == 3660 && std::has_unique_object_representations_v<ProfileRecord>);
static_assert(offsetof(ProfileRecord, OpMode) == 144 && offsetof(ProfileRecord, ProfileType) == 200);
static_assert(offsetof(ProfileRecord, Psk) == 656 && offsetof(ProfileRecord, Dot1xKindText) == 1864);
static_assert(offsetof(ProfileRecord, DhcpEnabled) == 2420 && offsetof(ProfileRecord, ProfileOptions) == 2640);
static_assert(offsetof(ProfileRecord, Wep1) == 2856 && offsetof(ProfileRecord, Domain) == 3278);
static_assert(offsetof(ProfileRecord, WepKeyLength) == 3344 && offsetof(ProfileRecord, Band) == 3648);

// The WEP keys by index: profile.*kWepKeys[0] is Wep1.
inline constexpr std::array kWepKeys = {&ProfileRecord::Wep1, &ProfileRecord::Wep2, &ProfileRecord::Wep3,
                                        &ProfileRecord::Wep4};
inline constexpr std::array kWepTexts = {&ProfileRecord::WepText1, &ProfileRecord::WepText2, &ProfileRecord::WepText3,
                                         &ProfileRecord::WepText4};

constexpr bool IsPskMode(ProfileAuthMode mode)
{
    return mode == ProfileAuthMode::WpaPsk || mode == ProfileAuthMode::Wpa2Psk;
}

// Whether the cipher takes the profile's WEP keys, as the vendor ciphers do too.
constexpr bool UsesWepKeys(ProfileCipher cipher)
{
    return cipher >= ProfileCipher::Wep40 && cipher <= ProfileCipher::Vendor104;
}

// Zeroes every password and key, leaving a record that may be shown to a client.
inline void WipeSecrets(ProfileRecord& profile)
{
    WipeRecord(profile.Dot1xPassword);
    WipeRecord(profile.Dot1xExtSecret);
    WipeRecord(profile.Password);
    WipeRecord(profile.WepKeyText);
    WipeRecord(profile.Psk);
    WipeRecord(profile.PskPassphrase);
    for (size_t key = 0; key < kWepKeyCount; ++key) {
        WipeRecord(profile.*kWepKeys[key]);
        WipeRecord(profile.*kWepTexts[key]);
    }
}

} // namespace tavrix
