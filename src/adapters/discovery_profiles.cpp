#include "adapters/basic_adapter.h"

#include "base/lookup.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/framework_buffer.h"
#include "security/profile/profile_util.h"

namespace tavrix {
namespace {

using DiscoveredProfile = std::optional<Wiped<ProfileRecord>>;

constexpr uint32_t kDiscoveryOptions = 0x60104;
constexpr uint32_t kBasicCiscoFeatures = 0x7F;

// In order of preference.
constexpr Mapping<uint32_t, ProfileCipher> kCiphers[] = {
    {kCipherCcmp, ProfileCipher::Ccmp},      {kCipherTkip, ProfileCipher::Tkip},
    {kCipherCisco, ProfileCipher::Vendor40}, {kCipherWep104, ProfileCipher::Wep104},
    {kCipherWep40, ProfileCipher::Wep40},
};

constexpr Mapping<uint32_t, ProfileAuthMode> kAuthModes[] = {
    {kAuthRsn, ProfileAuthMode::Wpa2},
    {kAuthWpa, ProfileAuthMode::Wpa},
    {kAuthRsnPsk, ProfileAuthMode::Wpa2Psk},
    {kAuthWpaPsk, ProfileAuthMode::WpaPsk},
};

template <typename Choice, size_t Size>
Choice FirstOffered(const Mapping<uint32_t, Choice> (&choices)[Size], uint32_t offered, Choice fallback)
{
    const auto choice = std::ranges::find_if(choices, [&](const auto& row) { return offered & row.from; });
    return choice != std::end(choices) ? choice->to : fallback;
}

// Only a network with CCKM and 802.1X needs a vendor profile; the system has its own for the rest.
DiscoveredProfile GetDiscoveryProfiles(bool insecure, const ScanEntry& network)
{
    const ScanSecurity& offered = network.Security;
    const ProfileAuthMode authMode = FirstOffered(kAuthModes, offered.Authentication, ProfileAuthMode::Open);
    // No pairwise bit: the pairwise ciphers are all newer than the record, and a profile named after the group cipher
    // could never suit the network.
    if (network.BssType == ScanBssType::Independent || insecure || !(offered.Flags & kScanFlagCckm) ||
        IsPskMode(authMode) || !offered.Pairwise)
        return std::nullopt;

    Wiped<ProfileRecord> profile;
    CProfileMgrUtil::InitIhvProfile(*profile);
    CopyText(profile->Ssid, TextOf(network.Ssid));
    CopyText(profile->Name, TextOf(network.Ssid));
    profile->ProfileOptions |= kDiscoveryOptions;
    profile->WepAlgorithm = FirstOffered(kCiphers, offered.Pairwise, ProfileCipher::None);
    profile->AuthMode = authMode;
    profile->Dot1xEnabled = true;
    profile->CiscoFeatures = kBasicCiscoFeatures | kCiscoCckm;
    if (offered.Flags & kScanFlagRadioMeasurement)
        profile->CiscoFeatures |= kCiscoRadioMeasurement;
    if (offered.Flags & kScanFlagMixedCell)
        profile->CiscoFeatures |= kCiscoMixedCell;
    return profile;
}

// A blob that cannot be encrypted leaves the buffer empty, and is no failure.
DWORD WriteSection(ByteSpan blob, SecretText (*buildSection)(std::string_view), FrameworkBuffer& buffer)
{
    const auto text = CProfileMgrUtil::CreateIhvBlob(blob);
    if (!text)
        return ERROR_SUCCESS;
    const SecretText section = buildSection(*text);
    if (const DWORD error = buffer.Allocate((section.size() + 1) * sizeof(wchar_t)))
        return error;
    const int length = static_cast<int>(section.size());
    MultiByteToWideChar(CP_ACP, 0, section.data(), length, buffer.Get<wchar_t>(), length);
    return ERROR_SUCCESS;
}

DWORD WriteSections(ProfileRecord& profile, FrameworkBuffer& connectivity, FrameworkBuffer& security)
{
    Wiped<IHV_CONN_BLOB> connectionBlob;
    Wiped<IHV_SEC_BLOB> securityBlob;
    CProfileMgrUtil::MapProfile2ConnectionBlob(profile, *connectionBlob);
    CProfileMgrUtil::MapProfile2SecurityBlob(profile, *securityBlob);
    if (const DWORD error = WriteSection(AsBytes(*connectionBlob), CProfileMgrUtil::BuildConnSection, connectivity))
        return error;
    return WriteSection(AsBytes(*securityBlob), CProfileMgrUtil::BuildSecSection, security);
}

DWORD GetXMLIHVDiscoveryProfiles(ProfileRecord& profile, DOT11EXT_IHV_DISCOVERY_PROFILE_LIST& list)
{
    TraceDebugString("NelwaSvc: Discovery profile dwOptions - 0x%x\n", profile.ProfileOptions);
    FrameworkBuffer entry;
    FrameworkBuffer connectivity;
    FrameworkBuffer security;
    DWORD error = entry.Allocate(sizeof(DOT11EXT_IHV_DISCOVERY_PROFILE));
    if (error == ERROR_SUCCESS)
        error = WriteSections(profile, connectivity, security);
    if (error != ERROR_SUCCESS) {
        TRACE_FAILURE("NelwaSvc: GetXMLIHVDiscoveryProfiles Exception\n");
        return error;
    }

    const BOOL useSystemOneX = !security.Span().empty();
    auto* const entries = entry.Release<DOT11EXT_IHV_DISCOVERY_PROFILE>();
    *entries = {{connectivity.Release<wchar_t>()}, {security.Release<wchar_t>(), useSystemOneX}};
    list = {1, entries};
    return ERROR_SUCCESS;
}

} // namespace

DWORD CBasicAdapter::CreateDiscoveryProfiles(bool insecure, const DOT11EXT_IHV_PROFILE_PARAMS* parameters,
                                             const DOT11_BSS_LIST* networks,
                                             DOT11EXT_IHV_DISCOVERY_PROFILE_LIST& profiles, DWORD& reason)
{
    if (!parameters || !networks)
        return ERROR_INVALID_PARAMETER;
    reason = L2_REASON_CODE_SUCCESS;
    profiles = {};
    DiscoveredProfile profile = GetDiscoveryProfiles(insecure, GetNetworkDetails(*networks));
    return profile ? GetXMLIHVDiscoveryProfiles(**profile, profiles) : ERROR_SUCCESS;
}

DWORD CBasicAdapter::PublishCurrentProfile()
{
    FrameworkBuffer connectivity;
    FrameworkBuffer security;
    auto profile = CopyCurrentProfile();
    DWORD error = WriteSections(*profile, connectivity, security);
    if (error == ERROR_SUCCESS) {
        DOT11EXT_IHV_CONNECTIVITY_PROFILE connectivityProfile{connectivity.Get<wchar_t>()};
        DOT11EXT_IHV_SECURITY_PROFILE securityProfile{security.Get<wchar_t>(), !security.Span().empty()};
        error = CallService(g_Dot11ExtAPIs.Dot11ExtSetCurrentProfile, GetAssocContext().hConnection,
                            &connectivityProfile, &securityProfile);
    }
    if (error != ERROR_SUCCESS)
        TRACE_FAILURE("NelwaSvc: Failed to set current profile. Error Code - %d\n", static_cast<int>(error));
    return error;
}

} // namespace tavrix
