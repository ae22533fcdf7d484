#include "adapters/basic_adapter.h"

#include "adapters/cipher_keys.h"
#include "base/text.h"
#include "base/trace.h"
#include "platform/ether_types.h"
#include "security/profile/profile_util.h"

namespace tavrix {
namespace {

void ApplyNetwork(const DOT11EXT_IHV_PROFILE_PARAMS& parameters, ProfileRecord& profile)
{
    const DOT11EXT_IHV_SSID_LIST* names = parameters.pSsidList;
    if (names && names->ulCount != 0) {
        if (const auto ssid = Slice(names->SSIDs[0].ucSSID, 0, names->SSIDs[0].uSSIDLength)) {
            WipeRecord(profile.Ssid);
            CopyBytes(AsWritableBytes(profile.Ssid), *ssid);
        }
    }
    const bool infrastructure = parameters.BssType == dot11_BSS_type_infrastructure;
    profile.OpMode = infrastructure ? ProfileOpMode::Infrastructure : ProfileOpMode::AdHoc;
}

// Names the key slots that the section left empty.
WepKeySlots ApplySecurityBlob(const IHV_SEC_BLOB& blob, ProfileRecord& profile)
{
    CProfileMgrUtil::MapSecurityBlob2Profile(blob, profile);
    const WepKeySlots fillers = CAdapter_802_1x::FillEmptyWepKeys(profile);
    if (profile.Dot1xEnabled)
        profile.ProfileOptions |= kProfileOptionVendorDot1x;
    return fillers;
}

} // namespace

void CBasicAdapter::SetCurrentConnectionBlob(const IHV_CONN_BLOB& blob, ProfileRecord* profile)
{
    if (profile) {
        TRACE_INFO("NelwaSvc: Setting CurrentConnectionBlob for *pProfile");
        return CProfileMgrUtil::MapConnectionBlob2Profile(blob, *profile);
    }
    TRACE_INFO("NelwaSvc: Setting CurrentConnectionBlob for m_CurrentIHVProfile");
    m_BlobFlags.connection = true;
    CProfileMgrUtil::MapConnectionBlob2Profile(blob, *CWifiIHVProfileCrypt(*this, ProfileAccess::Write));
}

void CBasicAdapter::SetCurrentSecurityBlob(const IHV_SEC_BLOB& blob, ProfileRecord* profile)
{
    if (profile) {
        TRACE_INFO("NelwaSvc: Setting CurrentSecurityBlob for *pProfile");
        ApplySecurityBlob(blob, *profile);
        return;
    }
    TRACE_INFO("NelwaSvc: Setting CurrentSecurityBlob for m_CurrentIHVProfile");
    m_BlobFlags.security = true;
    m_BlobFlags.fillerKeys = ApplySecurityBlob(blob, *CWifiIHVProfileCrypt(*this, ProfileAccess::Write));
}

DWORD CBasicAdapter::PerformPreAssociate(HANDLE connection, const DOT11EXT_IHV_PROFILE_PARAMS& parameters,
                                         const ProfileSections& sections, DWORD& reason)
{
    reason = L2_REASON_CODE_SUCCESS;
    // The service asks for a new connection only when it is done with the last one, so even a refused step ends that.
    EndLastConnection();
    try {
        if (!RebuildCurrentProfile(parameters, sections)) {
            TRACE_FAILURE("PerformPreAssociate() - Exception");
            return ERROR_INVALID_DATA;
        }
    } catch (...) {
        TRACE_FAILURE("NelwaSvc: PerformPreAssociate() - Exception - default");
        return ERROR_INVALID_DATA;
    }
    // Going on would connect to this network with the keys of the last one.
    if (!m_CurrentProfile.HoldsLastChange())
        return ERROR_OUTOFMEMORY;
    BeginPreAssociation(connection);
    return sections.security ? PrepareForSecurityFrames() : ERROR_SUCCESS;
}

// False, with the profile as it was, when a section cannot be decoded.
bool CBasicAdapter::RebuildCurrentProfile(const DOT11EXT_IHV_PROFILE_PARAMS& parameters,
                                          const ProfileSections& sections)
{
    const auto connectivity = DecodeConnectivity(sections);
    const auto security = DecodeSecurity(sections);
    if (connectivity.state == SectionState::Undecodable || security.state == SectionState::Undecodable)
        return false;

    const CWifiIHVProfileCrypt profile(*this, ProfileAccess::Write);
    WipeRecord(*profile);
    m_BlobFlags = {};

    if (connectivity.state == SectionState::Read) {
        SetCurrentConnectionBlob(*connectivity.blob);
        TRACE_INFO("NelwaSvc: PerformPreAssociate() - recieved connectivity blob");
    } else if (connectivity.state == SectionState::Absent) {
        TRACE_FAILURE("NelwaSvc: PerformPreAssociate() - No Connection data\n");
    }
    if (security.state == SectionState::Read) {
        SetCurrentSecurityBlob(*security.blob);
        TRACE_INFO("NelwaSvc: PerformPreAssociate() - recieved security blob");
    } else if (security.state == SectionState::Absent) {
        TRACE_FAILURE("NelwaSvc: PerformPreAssociate() - No security data\n");
    }

    ApplyNetwork(parameters, *profile);
    TRACE_INFO("NelwaSvc: PerformPreAssociate() - Options 0x%x\n", profile->ProfileOptions);
    return true;
}

// Nothing of what the last connection left for its key exchange may reach this one: not its session plug-in nor what is
// queued for it, its supplicant, a key result or key frame that waits, nor, on the a/b/g adapters, a held key.
void CBasicAdapter::EndLastConnection()
{
    bool supplicantRuns = false;
    {
        // Ended before the plug-in is stopped, which may take its time: a result of the old supplicant, or a supplicant
        // that the plug-in asks for on its way out, would pass for this connection's. Keys already being handed over
        // are queued before the session ends, and so go with it.
        CAutoLock receiving(m_csReceive);
        CAutoLock lock(m_csPostAssoc);
        // A stop or a reset has ended the service's run of it; with neither, the one that this adapter started runs on.
        supplicantRuns = m_OneXState.exchange(OneXState::NotStarted) == OneXState::Started &&
                         m_AssocContext.State == ConnectionStep::PostAssociation;
        m_LastStepEnded = true;
        m_DeferredKeyResult.reset();
        m_PostAssocPending = false;
        m_NewAssociationBegun = false;
    }
    StopKeyExchangeSession();
    // Also one that came while the plug-in stopped.
    DropSavedKeyFrame();
    if (supplicantRuns)
        CallService(g_Dot11ExtAPIs.Dot11ExtStopOneX);
}

void CBasicAdapter::BeginPreAssociation(HANDLE connection)
{
    TRACE_INFO("CBasicAdapter::PerformPreAssociate - Setting m_AssocContext.hConnection\r\n");
    // A key frame that came while the profile was rebuilt is the last access point's. Dropped before the step's lock
    // is taken, as the receive lock is only ever taken first.
    DropSavedKeyFrame();
    CAutoLock lock(m_csPostAssoc);
    m_AssocContext.State = ConnectionStep::PreAssociation;
    m_AssocContext.hConnection = connection;
    m_AssocContext.SetPreAssocOutcome({});
    m_LastStepEnded = false;
    // Whatever came while the profile was rebuilt.
    m_DeferredKeyResult.reset();
    m_PostAssocPending = false;
}

DWORD CBasicAdapter::PrepareForSecurityFrames() const
{
    const DWORD result = SetEtherTypeHandling(m_Record.serviceHandle);
    const auto setExcludeUnencrypted = g_Dot11ExtAPIs.Dot11ExtSetExcludeUnencrypted;
    if (IsPanAdapter() || !setExcludeUnencrypted)
        return result;
    const DWORD exclusionResult = CallService(setExcludeUnencrypted, FALSE);
    return exclusionResult != ERROR_SUCCESS ? exclusionResult : result;
}

void CBasicAdapter::FailPreAssociation()
{
    CAutoLock lock(m_csPostAssoc);
    if (m_AssocContext.PreAssocError == ERROR_SUCCESS)
        m_AssocContext.SetPreAssocOutcome({ERROR_GEN_FAILURE, L2_REASON_CODE_UNKNOWN});
}

DWORD CBasicAdapter::FinishPreAssociation(HANDLE connection, DWORD& reason)
{
    const AssociationContext context = GetAssocContext();
    if (context.hConnection == connection && context.PreAssocError != ERROR_CANCELLED)
        return ContinuePerformPreAssociate(reason);
    reason = kPreAssociationCancelled.reason;
    return kPreAssociationCancelled.result;
}

DWORD CBasicAdapter::ContinuePerformPreAssociate(DWORD& reason)
{
    if (GetAssocContext().PreAssocError == ERROR_SUCCESS)
        StartKeyExchangeSession();

    // A reset comes without the main lock, so it may have passed at any moment since the step began.
    const StepOutcome outcome = GetAssocContext().PreAssocOutcome();
    if (outcome.result == ERROR_CANCELLED)
        StopKeyExchangeSession();
    reason = outcome.reason;
    return outcome.result;
}

// The last connection's session was stopped when this step began.
void CBasicAdapter::StartKeyExchangeSession()
{
    const auto profile = CopyCurrentProfile();
    if (!(profile->CiscoFeatures & (kCiscoCckm | kCiscoRadioMeasurement)))
        return;
    TRACE_INFO("Starting KMMDL Session");
    const HRESULT result = PluginHost().ActivatePlugin(*this, KmmdlPluginId::eKmmdlSession, AsBytes(*profile));
    m_KmmdlSessionActive = true;
    if (result != S_OK)
        FailPreAssociation();
}

// A derived adapter's own steps may have made another plug-in the active one since.
void CBasicAdapter::StopKeyExchangeSession()
{
    // Keys, frames and link events still queued for the plug-ins belong to the connection that ends here.
    PluginHost().EndSession(*this);
    if (m_KmmdlSessionActive.exchange(false))
        PluginHost().StopPlugin(*this, KmmdlPluginId::eKmmdlSession);
}

} // namespace tavrix
