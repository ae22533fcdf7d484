#include "adapters/profile_matching.h"

#include "adapters/basic_adapter.h"
#include "base/lookup.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr uint32_t kAnyWepCipher = kCipherWep40 | kCipherWep104 | kCipherCisco;

constexpr Mapping<ProfileCipher, uint32_t> kCipherBits[] = {
    {ProfileCipher::None, kCipherNone},        {ProfileCipher::Wep40, kAnyWepCipher},
    {ProfileCipher::Wep104, kAnyWepCipher},    {ProfileCipher::Vendor40, kAnyWepCipher},
    {ProfileCipher::Vendor104, kAnyWepCipher}, {ProfileCipher::Tkip, kCipherTkip},
    {ProfileCipher::Ccmp, kCipherCcmp},
};

constexpr Mapping<ProfileAuthMode, uint32_t> kAuthenticationBits[] = {
    {ProfileAuthMode::Wpa, kAuthWpa},
    {ProfileAuthMode::WpaPsk, kAuthWpaPsk},
    {ProfileAuthMode::Wpa2, kAuthRsn},
    {ProfileAuthMode::Wpa2Psk, kAuthRsnPsk},
};

bool IsUsable(SectionState state)
{
    return state == SectionState::Absent || state == SectionState::Read;
}

bool CanMatchWith(SectionState connectivity, SectionState security)
{
    if (connectivity == SectionState::NoElement)
        TRACE_FAILURE("NelwaSvc: PerformCapabilityMatch() - Falied to GetConnBlobFromIHVXmlString()");
    else if (connectivity == SectionState::Undecodable)
        TRACE_FAILURE("NelwaSvc: CProfileMgrUtil::GetIhvBlob Connection failed\n");
    else if (security == SectionState::NoElement)
        TRACE_FAILURE("NelwaSvc: PerformCapabilityMatch() - Falied to GetSecBlobFromIHVXmlString()");
    else if (security == SectionState::Undecodable)
        TRACE_FAILURE("NelwaSvc: CProfileMgrUtil::GetIhvBlob Security failed\n");
    else
        return true;
    TRACE_FAILURE("NelwaSvc: PerformCapabilityMatch - Exception\n");
    return false;
}

} // namespace

bool IsEncryptionMatched(uint32_t pairwiseBits, ProfileCipher cipher)
{
    const bool matched = pairwiseBits & Lookup(kCipherBits, cipher).value_or(0);
    if (matched)
        TRACE_INFO("NelwaSvc: IsEncryptionMatched() - Matched");
    else
        TRACE_FAILURE("NelwaSvc: IsEncryptionMatched() - Not Matched");
    return matched;
}

bool IsAuthenticationMatched(uint32_t authenticationBits, ProfileAuthMode mode)
{
    // Without an RSN element the open bit is there whenever no key management is; with one whose suites have no bit,
    // as SAE alone, neither is, and the network is not open.
    if (mode == ProfileAuthMode::Open || mode == ProfileAuthMode::SharedKey)
        return (authenticationBits & (kAuthOpen | kAuthSharedKey)) &&
               !(authenticationBits & (kAuthWpa | kAuthWpaPsk | kAuthRsn | kAuthRsnPsk));
    return mode == ProfileAuthMode::LegacyOnly || (authenticationBits & Lookup(kAuthenticationBits, mode).value_or(0));
}

bool IsCckmOrRmMatched(uint32_t flagBits, uint32_t ciscoFeatures)
{
    if ((flagBits & kScanFlagCckm) && (ciscoFeatures & kCiscoCckm))
        TRACE_INFO("CCKM Matched!!!");
    else if ((flagBits & kScanFlagRadioMeasurement) && (ciscoFeatures & kCiscoRadioMeasurement))
        TRACE_INFO("RM Matched!!!");
    else
        return false;
    return true;
}

bool CompareNetworkAndProfile(const ScanEntry& network, const ProfileRecord& profile)
{
    const ScanSecurity& offered = network.Security;
    const bool matched = IsEncryptionMatched(offered.Pairwise, profile.WepAlgorithm) &&
                         (IsAuthenticationMatched(offered.Authentication, profile.AuthMode) ||
                          IsCckmOrRmMatched(offered.Flags, profile.CiscoFeatures));
    if (matched)
        TRACE_INFO("NelwaSvc: CompareNetworkAndProfile() - Matched\n");
    else
        TRACE_FAILURE("NelwaSvc: CompareNetworkAndProfile() - Not Matched\n");
    return matched;
}

DWORD CBasicAdapter::ValidateProfile(const ProfileSections& sections, DWORD& reason)
{
    if (!sections.connectivity && !sections.security) {
        TRACE_FAILURE("NelwaSvc: ValidateProfile - Invalid parameters");
        return ERROR_INVALID_PARAMETER;
    }
    if (IsUsable(DecodeConnectivity(sections, DigestCheck::Verify).state) &&
        IsUsable(DecodeSecurity(sections, DigestCheck::Verify).state))
        return ERROR_SUCCESS;

    TRACE_FAILURE("NelwaSvc: ValidateProfile - Exception\n");
    reason = L2_REASON_CODE_UNKNOWN;
    return ERROR_INVALID_DATA;
}

DWORD CBasicAdapter::PerformCapabilityMatch(const DOT11EXT_IHV_PROFILE_PARAMS* parameters,
                                            const ProfileSections& sections, const DOT11_BSS_LIST* networks,
                                            DWORD& reason)
{
    if (!sections.connectivity && !sections.security) {
        TRACE_FAILURE("NelwaSvc: NULL Conn blob and security blob\n");
        reason = L2_REASON_CODE_SUCCESS;
        return ERROR_SUCCESS;
    }
    const auto connectivity = DecodeConnectivity(sections);
    const auto security = DecodeSecurity(sections);
    if (!CanMatchWith(connectivity.state, security.state))
        return ERROR_INVALID_DATA;

    Wiped<ProfileRecord> profile;
    if (connectivity.state == SectionState::Read)
        SetCurrentConnectionBlob(*connectivity.blob, &*profile);
    if (security.state == SectionState::Read)
        SetCurrentSecurityBlob(*security.blob, &*profile);
    const bool independent = parameters && parameters->BssType == dot11_BSS_type_independent;
    profile->OpMode = independent ? ProfileOpMode::AdHoc : ProfileOpMode::Infrastructure;

    if (!networks)
        return ERROR_SUCCESS;
    if (networks->uNumOfBytes == 0)
        TRACE_FAILURE("CBasicAdapter::PerformCapabilityMatch - pConnectableBssid->uNumOfBytes is zero.\r\n");
    else if (!CompareNetworkAndProfile(GetNetworkDetails(*networks), *profile)) {
        TRACE_FAILURE("NelwaSvc: PerformCapabilityMatch() - NIC capabilities doesn't match with the profile.\n");
        reason = kReasonNoMatch;
        return kResultNoMatch;
    }
    return ERROR_SUCCESS;
}

} // namespace tavrix
