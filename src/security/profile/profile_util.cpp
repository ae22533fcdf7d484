#include "security/profile/profile_util.h"

#include "base/text.h"
#include "security/ciphers/scrambler.h"

namespace tavrix {
namespace {

bool HasVendorSecurity(const ProfileRecord& profile)
{
    return profile.ProfileType & kProfileTypeVendorSecurity;
}

void ConvertWepKeys(ProfileRecord& profile, const auto& from, const auto& to,
                    std::optional<SecretText> (*convert)(std::string_view))
try {
    for (size_t key = 0; key < kWepKeyCount; ++key) {
        if (const auto converted = convert(TextOf(profile.*from[key])))
            CopyText(profile.*to[key], *converted);
    }
} catch (const std::bad_alloc&) {
    // The keys converted so far stay, and the mapping that asked for this goes on.
}

} // namespace

void CProfileMgrUtil::InitIhvProfile(ProfileRecord& profile)
{
    WipeRecord(profile);
    profile.OpMode = ProfileOpMode::Infrastructure;
    profile.AuthMode = ProfileAuthMode::Open;
    profile.WepAlgorithm = ProfileCipher::None;
    profile.ProfileType = kProfileTypeDefault;
    profile.DhcpEnabled = true;
    profile.AutoDnsEnabled = true;
    profile.Importable = true;
    profile.ProfileParam3220 = 1;
    profile.ProfileParam3380 = 1;
    profile.Band = ProfileBand::Any;
}

void CProfileMgrUtil::WepTextToHex(ProfileRecord& profile)
{
    ConvertWepKeys(profile, kWepTexts, kWepKeys, CEncrypter::TextToHex);
}

void CProfileMgrUtil::WepHexToText(ProfileRecord& profile)
{
    ConvertWepKeys(profile, kWepKeys, kWepTexts, CEncrypter::HexToText);
}

bool CProfileMgrUtil::SecurityBlobRequired(const ProfileRecord& profile)
{
    return HasVendorSecurity(profile) || UsesCckm(profile);
}

bool CProfileMgrUtil::ConnectionBlobRequired(const ProfileRecord& profile)
{
    if (profile.OpMode == ProfileOpMode::AdHoc)
        return false;
    return ConnectionBlobRequiredIgnoringBandAndType(profile) || profile.Band == ProfileBand::First ||
           profile.Band == ProfileBand::Second || HasVendorSecurity(profile);
}

bool CProfileMgrUtil::ConnectionBlobRequiredIgnoringBandAndType(const ProfileRecord& profile)
{
    if (profile.OpMode == ProfileOpMode::AdHoc)
        return false;
    return !TextOf(profile.ConnText).empty() || !TextOf(profile.MandatoryAp).empty() ||
           profile.ProfileType & kProfileTypesWithConnectionBlob || profile.CiscoFeatures & kCiscoRoamingFeatures;
}

bool CProfileMgrUtil::MSMNodeRequired(const ProfileRecord& profile)
{
    return !HasVendorSecurity(profile);
}

bool CProfileMgrUtil::IsMSProfile(const ProfileRecord& profile)
{
    return !HasVendorSecurity(profile) && IsMSProfileIgnoringType(profile);
}

bool CProfileMgrUtil::IsMSProfileIgnoringType(const ProfileRecord& profile)
{
    return profile.OpMode == ProfileOpMode::AdHoc || profile.AuthMode == ProfileAuthMode::SharedKey ||
           IsPskMode(profile.AuthMode) || (profile.AuthMode == ProfileAuthMode::Open && !profile.Dot1xEnabled) ||
           profile.Dot1xAlgorithm == EapKind::Certificate || profile.Dot1xAlgorithm == EapKind::SystemTunnel;
}

bool CProfileMgrUtil::UsesCckm(const ProfileRecord& profile)
{
    return profile.CiscoFeatures & kCiscoCckm;
}

bool CProfileMgrUtil::HasEapMethod(const ProfileRecord& profile)
{
    return profile.Dot1xAlgorithm != EapKind::None;
}

bool CProfileMgrUtil::UsesCertificate(const ProfileRecord& profile)
{
    return profile.Dot1xAlgorithm == EapKind::Certificate ||
           (profile.Dot1xAlgorithm == EapKind::SystemTunnel && profile.Dot1xTunAlgorithm == kInnerMethodCertificate);
}

bool CProfileMgrUtil::UsesExtendedCertificate(const ProfileRecord& profile)
{
    return UsesCertificate(profile) && profile.Dot1xCertSource == kCertSourceExtended;
}

} // namespace tavrix
