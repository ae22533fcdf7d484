// Profiles on their way to the driver, and the driver's view of them on its way to clients.

#include "adapters/abg/abg_adapter.h"

#include "adapters/cipher_keys.h"
#include "base/identity.h"
#include "base/os_version.h"
#include "base/text.h"
#include "base/trace.h"

namespace tavrix {
namespace {

// False, and traced, when the service or the driver kept other security than the profile needs.
bool TakesSecurity(CBasicabg_802_1x& security, const ProfileRecord& profile, WepKeySlots fillers = {})
{
    if (!security.SendSecurityParameters(profile, fillers).isIncomplete)
        return true;
    TRACE_FAILURE("NelwaSvc: The driver did not take the profile's security.\n");
    return false;
}

constexpr char kDefaultLegacyProfileName[] = "M4RV0L1ST88";
constexpr uint16_t kBand52Channel = 0x100;
constexpr size_t kDesiredBssidSize = 20;
constexpr size_t kComputerNameSize = 18;

bool SameKey(const ProfileRecord& stored, const ProfileRecord& profile, size_t key)
{
    const size_t length = stored.WepKeyLength[key];
    return SameBytes(Clip(AsBytes(stored.*kWepKeys[key]), 0, length), Clip(AsBytes(profile.*kWepKeys[key]), 0, length));
}

// The registry may hold the names cut short, so they count as far as it has them.
bool IsSameLegacyProfile(const ProfileRecord& stored, const ProfileRecord& profile)
{
    for (size_t key = 0; key < kWepKeyCount; ++key) {
        if (!SameKey(stored, profile, key))
            return false;
    }
    return TextOf(profile.Name).starts_with(TextOf(stored.Name)) &&
           TextOf(profile.Ssid).starts_with(TextOf(stored.Ssid)) && stored.OpMode == profile.OpMode &&
           stored.AuthMode == profile.AuthMode && stored.WepAlgorithm == profile.WepAlgorithm &&
           stored.DefaultWep == profile.DefaultWep;
}

DRIVER_PROFILE ToDriverProfile(const ProfileRecord& profile, const CHANNEL_MASK_RECORD& channels)
{
    DRIVER_PROFILE block{};
    CopyText(block.Name, TextOf(profile.Name));
    CopyBytes(AsWritableBytes(block.Ssid), AsBytes(profile.Ssid));
    HexTextToBytes(TextOf(profile.MandatoryAp), block.MandatoryAp);
    HexTextToBytes(TextOf(profile.ReservedAp), block.ReservedAp);
    block.Kind = profile.OpMode == ProfileOpMode::Infrastructure ? NetworkKind::Infrastructure : NetworkKind::AdHoc;
    block.Channel = static_cast<uint16_t>(channels.RecommendedBand != 0 ? kBand52Channel + channels.RecommendedChannel52
                                                                        : channels.RecommendedChannel24);
    return block;
}

void AddDriversView(const DRIVER_PROFILE& block, ProfileRecord& profile)
{
    profile.ConnParam148 = block.Channel;
    if (block.Kind == NetworkKind::None)
        return;
    WipeRecord(profile.Ssid);
    CopyBytes(AsWritableBytes(profile.Ssid), AsBytes(block.Ssid));
    CopyText(profile.MandatoryAp, ToHex(block.MandatoryAp));
    CopyText(profile.ReservedAp, ToHex(block.ReservedAp));
    profile.OpMode = block.Kind == NetworkKind::Infrastructure ? ProfileOpMode::Infrastructure : ProfileOpMode::AdHoc;
}

void AddAddresses(const TCPIP_SETTINGS& settings, ProfileRecord& profile)
{
    profile.DhcpEnabled = settings.DhcpEnabled;
    profile.AutoDnsEnabled = settings.AutoDnsEnabled;
    CopyText(profile.StaticIp, TextOf(settings.IpAddress));
    CopyText(profile.SubnetMask, TextOf(settings.SubnetMask));
    CopyText(profile.GatewayIp, TextOf(settings.DefaultGateway));
    CopyText(profile.PrimaryDns, TextOf(settings.PrimaryDns));
    CopyText(profile.SecondaryDns, TextOf(settings.SecondaryDns));
}

} // namespace

DWORD CBasicabgAdapter::ContinuePerformPreAssociate(DWORD& reason)
{
    try {
        m_ConnectionPending = true;
        ConfigureDriverFor(*CopyCurrentProfile());
        return CBasicAdapter::ContinuePerformPreAssociate(reason);
    } catch (...) {
        reason = L2_REASON_CODE_UNKNOWN;
        return ERROR_OUTOFMEMORY;
    }
}

void CBasicabgAdapter::ConfigureDriverFor(const ProfileRecord& profile)
{
    const bool choosesApAndBand = m_BlobFlags.connection && !(profile.ProfileOptions & kProfileOptionIgnoreApAndBand);
    if (choosesApAndBand && !IsPanAdapter())
        SetMandatoryBssid(std::string(TextOf(profile.MandatoryAp)));

    CBasicabg_802_1x security(m_Record);
    if (m_BlobFlags.security && !TakesSecurity(security, profile, m_BlobFlags.fillerKeys))
        FailPreAssociation();
    if (m_BlobFlags.connection && !(profile.ProfileType & kProfileTypeVendorSecurity) &&
        !security.SetRadioMeasurementStatus(profile.CiscoFeatures & kCiscoRadioMeasurement)) {
        TRACE_FAILURE("NelwaSvc: Failed to SetRadioMeasurementStatus().\n");
        FailPreAssociation();
    }

    if (choosesApAndBand && SetBandType(profile.Band) != Status::Success)
        TRACE_FAILURE("NelwaSvc: Failed to set band type - possibly not supported in the driver.\n");
}

void CBasicabgAdapter::SetMandatoryBssid(const std::string& hexText) const
{
    if (hexText.empty())
        return;
    TRACE_INFO("NelwaSvc: Mandatory BSSID - %s\n", hexText.c_str());
    MacAddress bssid;
    HexTextToBytes(hexText, bssid);
    if (!m_Driver.SendOidToDriver(Oid::DesiredBssid, OidType::Set, kDesiredBssidSize, bssid))
        TRACE_FAILURE("NelwaSvc: Failed to set mandatory BSSID\n");
}

Status CBasicabgAdapter::ApplyValidatedProfile(ProfileRecord& profile)
{
    if (CBasicabg_802_1x security(m_Record); !TakesSecurity(security, profile))
        return Status::CurrentProfileRefused;
    if (SetBandType(profile.Band) != Status::Success) {
        EvTraceString(TraceLevel::LogFailure, ToNumber(Status::NotSupported),
                      "Failed to set band type - possibly not supported in the driver.");
    }

    const CBasicabgReg settings = Settings();
    Wiped<ProfileRecord> stored;
    settings.ReadLegacyProfile(*stored, true);
    const bool sameProfile = IsSameLegacyProfile(*stored, profile);
    if (m_TcpIpMgr.IsDhcpEnabled())
        ReleaseAddressOfOldNetwork(sameProfile);
    SendComputerName();

    const auto channels = settings.GetChannelMasks();
    if (!channels)
        return Status::ChannelMasksUnreadable;

    const bool keepsLink = m_AssociationState == AssociationState::Associating && sameProfile;
    if (!keepsLink)
        DropLink();
    const bool accepted = static_cast<bool>(m_Driver.Set(Oid::CurrentProfile, ToDriverProfile(profile, *channels)));
    m_StatusFlagB = keepsLink || !accepted;
    const Status status = accepted ? AdoptProfile(profile) : Status::CurrentProfileRefused;
    WipeRecord(profile);
    return status;
}

void CBasicabgAdapter::ReleaseAddressOfOldNetwork(bool sameProfile)
{
    if (!m_RegCtrlDhcp.WaitForDhcpAddress() || sameProfile) {
        TRACE_SEVERE("BasicabgAdapter::ApplyValidatedProfile(ReleaseDhcp NOT invoked. Address invalid\n");
        return;
    }
    const bool released = m_RegCtrlDhcp.ReleaseAddress();
    TRACE_INFO("BasicabgAdapter::ApplyValidatedProfile(ReleaseDhcp result code=%d\n", released);
}

void CBasicabgAdapter::DropLink()
{
    if (m_AssociationState != AssociationState::Associating) {
        m_LinkUp = false;
        return;
    }
    m_AssociationState = AssociationState::Searching;
    Publish("Global\\OLVAST_LINK_DOWN_EVENT", EventBit::LinkDown, ProviderEvent::LinkDown);
}

// Makes a profile that the driver has accepted the current one, without its secrets.
Status CBasicabgAdapter::AdoptProfile(ProfileRecord& profile)
{
    m_ProfileOptionPending = profile.ProfileOptions & kProfileOptionPending;
    const bool stored = profile.Dot1xEnabled || Settings().WriteLegacyProfile(profile);
    {
        const CWifiIHVProfileCrypt current(*this, ProfileAccess::Write);
        *current = profile;
        WipeSecrets(*current);
    }
    m_LegacyProfileSaved = false;

    bool addressChange = false;
    bool applied = false;
    Status status = RenewIpAddressIfNeeded(profile, addressChange);
    if (status == Status::Success)
        status = UpdateTcpipSettings(profile, addressChange, applied);
    return status == Status::Success && !stored ? Status::LegacyProfileNotWritten : status;
}

Reply CBasicabgAdapter::GetConnectionStatus(const Request& request)
{
    const OidResult block = m_Driver.Query(Oid::CurrentProfile, sizeof(DRIVER_PROFILE));
    if (!block) {
        TRACE_SEVERE("NelwaSvc: Failed to get current profile from driver using OID_DVN_CURRENT_PROFILE command.");
        return Reply::Failure(Status::CurrentProfileUnreadable);
    }

    Wiped<ProfileRecord> profile(request.DataArea());
    if (GetAssocContext().State != ConnectionStep::Idle) {
        profile = CopyCurrentProfile();
        WipeSecrets(*profile);
    }
    CopyText(profile->Name, m_Host.ConnectionProfileName());
    profile->ConnParam0 = m_LinkUp;
    AddDriversView(block.As<DRIVER_PROFILE>(), *profile);

    const auto authMode = CBasicabg_802_1x(m_Record).QueryAuthMode();
    if (!authMode)
        TRACE_SEVERE("NelwaSvc: Failed to get authentication mode from driver.");
    profile->AuthMode = authMode.value_or(ProfileAuthMode::Open);

    if (m_TcpIpMgr.IsDhcpEnabled())
        AddAddresses(GetTcpipSettings(), *profile);
    return Reply::Value(*profile).WithStatus(authMode ? Status::Success : Status::AuthModeUnreadable);
}

Reply CBasicabgAdapter::ApplyProfile(const Request& request)
{
    Wiped<ProfileRecord> profile;
    if (DecryptIHVProfile(request.Data(), *profile))
        return Reply::Unchanged(request);
    EvTraceString(TraceLevel::LogFailure, ToNumber(Status::InvalidParameter),
                  "Profile extraction error, unable to apply profile");
    return Reply::Failure(Status::GeneralFailure);
}

void CBasicabgAdapter::SendComputerName() const
{
    const auto name = LocalComputerName();
    if (!name)
        return;
    TRACE_INFO_TEXT(name->c_str());
    char field[kComputerNameSize];
    CopyText(field, *name);
    m_Driver.Set(Oid::ComputerName, field);
}

std::optional<Wiped<ProfileRecord>> CBasicabgAdapter::MigrateDefaultProfile()
{
    Wiped<ProfileRecord> profile;
    if (IsOsVersion(OsClass::XpOrServer2003) || !Settings().ReadLegacyProfile(*profile, false) ||
        TextOf(profile->Name) != kDefaultLegacyProfileName)
        return std::nullopt;
    CopyText(profile->Name, "Default");
    AddAddresses(GetTcpipSettings(), *profile);
    return profile;
}

} // namespace tavrix
