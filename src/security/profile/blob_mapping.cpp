// Between the profile record and the two blobs. Each list of fields serves both directions: it is handed a copier,
// which is called as copy(field of the blob, field of the record).

#include "base/text.h"
#include "security/profile/profile_util.h"

namespace tavrix {
namespace {

template <typename T>
concept NotText = !std::is_same_v<std::remove_extent_t<T>, char>;

struct ToBlob {
    bool credentials = true;

    template <NotText T>
    void operator()(T& blob, const T& profile) const
    {
        Whole(blob, profile);
    }

    // Stops behind the terminator, as the rest of the field may hold part of an earlier form.
    template <size_t BlobSize, size_t ProfileSize>
    void operator()(char (&blob)[BlobSize], const char (&profile)[ProfileSize]) const
    {
        CopyBytes(AsWritableBytes(blob), Clip(AsBytes(profile), 0, TextOf(profile).size() + 1));
    }

    template <Record T>
    void Whole(T& blob, const T& profile) const
    {
        CopyBytes(AsWritableBytes(blob), AsBytes(profile));
    }
};

struct ToProfile {
    static constexpr bool credentials = true;

    template <NotText T>
    void operator()(const T& blob, T& profile) const
    {
        CopyBytes(AsWritableBytes(profile), AsBytes(blob));
    }

    template <size_t BlobSize, size_t ProfileSize>
    void operator()(const char (&blob)[BlobSize], char (&profile)[ProfileSize]) const
    {
        CopyText(profile, TextOf(blob));
    }

    template <size_t Size>
    void Whole(const char (&blob)[Size], char (&profile)[Size]) const
    {
        std::ranges::copy(blob, profile);
        Terminate(profile);
    }
};

void MapConnectionFields(auto& blob, auto& profile, auto copy)
{
    copy(blob.ConnParam0, profile.ConnParam0);
    copy.Whole(blob.MandatoryAp, profile.MandatoryAp);
    copy(blob.ConnParam148, profile.ConnParam148);
    copy(blob.ProfileOptions, profile.ProfileOptions);
    copy(blob.ConnText, profile.ConnText);
    copy(blob.CiscoFeatures, profile.CiscoFeatures);
    copy(blob.Band, profile.Band);
    copy(blob.ConnParam3652, profile.ConnParam3652);
    copy(blob.ConnParam3656, profile.ConnParam3656);
    copy(blob.DhcpEnabled, profile.DhcpEnabled);
}

void MapFixedFields(auto& blob, auto& profile, auto copy)
{
    copy(blob.Name, profile.Name);
    copy(blob.ProfileType, profile.ProfileType);
    copy(blob.Dot1xCredMode, profile.Dot1xCredMode);
    copy(blob.Dot1xParam208, profile.Dot1xParam208);
    copy(blob.Dot1xCertSource, profile.Dot1xCertSource);
    copy(blob.Dot1xEnabled, profile.Dot1xEnabled);
    copy(blob.Dot1xAlgorithm, profile.Dot1xAlgorithm);
    copy(blob.Dot1xServerName, profile.Dot1xServerName);
    copy(blob.Dot1xSubDomainAllowed, profile.Dot1xSubDomainAllowed);
    copy(blob.Domain, profile.Domain);
    copy(blob.CiscoFeatures, profile.CiscoFeatures);
    copy(blob.AuthMode, profile.AuthMode);
    copy(blob.WepAlgorithm, profile.WepAlgorithm);
    if (copy.credentials) {
        copy(blob.Dot1xUsername, profile.Dot1xUsername);
        copy(blob.Dot1xPassword, profile.Dot1xPassword);
    }
}

void MapKeyForms(auto& blob, auto& profile, auto copy)
{
    if (IsPskMode(profile.AuthMode)) {
        copy(blob.Psk.PskUserAlgorithm, profile.PskUserAlgorithm);
        copy.Whole(blob.Psk.Psk, profile.Psk);
        copy.Whole(blob.Psk.PskPassphrase, profile.PskPassphrase);
    }
    if (UsesWepKeys(profile.WepAlgorithm)) {
        copy(blob.Wep.DefaultWep, profile.DefaultWep);
        copy(blob.Wep.WepKeyText, profile.WepKeyText);
        copy(blob.Wep.UserAlgorithm, profile.UserAlgorithm);
        for (size_t key = 0; key < kWepKeyCount; ++key)
            copy(blob.Wep.Wep[key], profile.*kWepKeys[key]);
    }
}

void MapKind7Form(auto& form, auto& profile, auto copy)
{
    copy(form.Dot1xK7Value2, profile.Dot1xK7Value2);
    copy(form.Dot1xK7Value3, profile.Dot1xK7Value3);
    copy(form.Dot1xTunAlgorithm, profile.Dot1xTunAlgorithm);
    copy(form.Dot1xK7Value4, profile.Dot1xK7Value4);
    copy(form.Dot1xK7Value5, profile.Dot1xK7Value5);
    copy(form.Dot1xK7Value6, profile.Dot1xK7Value6);
    if (copy.credentials) {
        copy(form.Dot1xK7Text1, profile.Dot1xK7Text1);
        copy(form.Dot1xK7Text2, profile.Dot1xK7Text2);
        copy(form.Dot1xK7Data, profile.Dot1xK7Data);
        copy(form.Dot1xK7Value1, profile.Dot1xK7Value1);
        copy(form.Dot1xK7Text3, profile.Dot1xK7Text3);
        copy(form.Dot1xRoamingUsername, profile.Dot1xRoamingUsername);
    }
}

void MapEapForm(auto& blob, auto& profile, auto copy)
{
    const EapKind kind = profile.Dot1xAlgorithm;
    if (kind == EapKind::Tunnel || kind == EapKind::SystemTunnel) {
        copy(blob.Tunnel.Dot1xTunAlgorithm, profile.Dot1xTunAlgorithm);
        if (copy.credentials)
            copy(blob.Tunnel.Dot1xRoamingUsername, profile.Dot1xRoamingUsername);
    } else if (kind == EapKind::Kind7) {
        MapKind7Form(blob.Kind7, profile, copy);
    } else if ((kind == EapKind::Kind6 || kind == EapKind::Kind8) && copy.credentials) {
        copy(blob.KindText.Dot1xKindText, profile.Dot1xKindText);
        copy(blob.KindText.Dot1xRoamingUsername, profile.Dot1xRoamingUsername);
    }
}

void MapCertificateForms(auto& blob, auto& profile, auto copy)
{
    if (CProfileMgrUtil::UsesExtendedCertificate(profile)) {
        copy(blob.Extended.Dot1xExtSecret, profile.Dot1xExtSecret);
        copy(blob.Extended.Dot1xExtText1, profile.Dot1xExtText1);
        copy(blob.Extended.Dot1xExtData, profile.Dot1xExtData);
        copy(blob.Extended.Dot1xExtValue1, profile.Dot1xExtValue1);
        copy(blob.Extended.Dot1xExtValue2, profile.Dot1xExtValue2);
        copy(blob.Extended.Dot1xExtText2, profile.Dot1xExtText2);
    }
    if (CProfileMgrUtil::UsesCertificate(profile) || !(profile.ProfileOptions & kProfileOptionNoCertificate)) {
        copy(blob.Certificate.Dot1xClientCert, profile.Dot1xClientCert);
        copy(blob.Certificate.Dot1xClientCertLength, profile.Dot1xClientCertLength);
        copy(blob.Certificate.Dot1xCACert, profile.Dot1xCACert);
        copy(blob.Certificate.Dot1xCACertLength, profile.Dot1xCACertLength);
        copy(blob.Certificate.Dot1xIntermCertAllowed, profile.Dot1xIntermCertAllowed);
    }
}

// The record's fields select the forms, so on reading each step decides by what the steps before it have read.
void MapSecurityFields(auto& blob, auto& profile, auto copy)
{
    MapFixedFields(blob, profile, copy);
    if (copy.credentials)
        MapKeyForms(blob, profile, copy);
    MapEapForm(blob, profile, copy);
    if (copy.credentials)
        MapCertificateForms(blob, profile, copy);
}

bool HasWepKeysAsText(const ProfileRecord& profile)
{
    return UsesWepKeys(profile.WepAlgorithm) && profile.UserAlgorithm == kKeyGivenAsText;
}

} // namespace

void CProfileMgrUtil::MapProfile2ConnectionBlob(const ProfileRecord& profile, IHV_CONN_BLOB& blob)
{
    const ToBlob copy;
    WipeRecord(blob);
    MapConnectionFields(blob, profile, copy);
    copy(blob.Name, profile.Name);
    copy(blob.Ssid, profile.Ssid);
    if (!(profile.ProfileType & kProfileTypeVendorSecurity))
        blob.ProfileType = profile.ProfileType;
}

void CProfileMgrUtil::MapConnectionBlob2Profile(const IHV_CONN_BLOB& blob, ProfileRecord& profile)
{
    MapConnectionFields(blob, profile, ToProfile());
    // The writer leaves 0 in place of a type that only the security blob may state.
    if (blob.ProfileType != 0 && !(blob.ProfileType & kProfileTypeVendorSecurity))
        profile.ProfileType = blob.ProfileType;
}

void CProfileMgrUtil::MapProfile2SecurityBlob(ProfileRecord& profile, IHV_SEC_BLOB& blob, bool includeCredentials)
{
    if (includeCredentials && HasWepKeysAsText(profile))
        WepTextToHex(profile);
    WipeRecord(blob);
    blob.ProfileOptions = profile.ProfileOptions;
    MapSecurityFields(blob, profile, ToBlob{includeCredentials});
    if (UsesCckm(profile)) {
        blob.Dot1xEnabled = false;
        blob.Dot1xAlgorithm = EapKind::None;
    }
}

void CProfileMgrUtil::MapSecurityBlob2Profile(const IHV_SEC_BLOB& blob, ProfileRecord& profile)
{
    profile.ProfileOptions |= blob.ProfileOptions;
    MapSecurityFields(blob, profile, ToProfile());
    if (HasWepKeysAsText(profile))
        WepHexToText(profile);
    // Plug-ins read the certificates by these lengths.
    profile.Dot1xClientCertLength = std::min<uint32_t>(profile.Dot1xClientCertLength, sizeof(profile.Dot1xClientCert));
    profile.Dot1xCACertLength = std::min<uint32_t>(profile.Dot1xCACertLength, sizeof(profile.Dot1xCACert));
}

} // namespace tavrix
