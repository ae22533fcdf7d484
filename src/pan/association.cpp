// The steps of a connection, as the owner of a group and as the client of another's.

#include "pan/pelno_adapter.h"

#include "adapters/profile_matching.h"
#include "base/trace.h"
#include "pan/access_point_properties.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

// The group owner needs a moment to start its registrar.
constexpr DWORD kEnrolleeDelayMs = 2000;

struct AUTHENTICATOR_START_DATA {
    const ProfileRecord* Profile;
    SECONDARY_KEY_RECORD SecondaryKey;
};
static_assert(sizeof(AUTHENTICATOR_START_DATA) == 88);

struct PAN_FRAME_ELEMENTS {
    uint8_t Elements[256];
    uint64_t Length;
};

struct PAN_ASSOC_INFO {
    PAN_FRAME_ELEMENTS Request;
    PAN_FRAME_ELEMENTS Response;
    PAN_FRAME_ELEMENTS Beacon;
    uint64_t Reserved;
};
static_assert(sizeof(PAN_ASSOC_INFO) == 800 && offsetof(PAN_ASSOC_INFO, Beacon) == 528);

struct FrameForm {
    const char* label;
    size_t fixedSize; // What precedes the elements.
    size_t maxSize;
};

constexpr FrameForm kRequestForm{"Request IEs -- KmmdlAssocInfo", 4, 254};
constexpr FrameForm kResponseForm{"Response IEs -- KmmdlAssocInfo", 4, 255};
constexpr FrameForm kBeaconForm{"Beacon IEs -- KmmdlAssocInfo", 12, 255};

// Empty for a frame that is too long, or does not lie inside the parameters.
PAN_FRAME_ELEMENTS ElementsOf(const FrameForm& form, ByteSpan parameters, size_t offset, size_t size)
{
    PAN_FRAME_ELEMENTS result{};
    if (const auto frame = Slice(parameters, offset, size); frame && size <= form.maxSize) {
        const ByteSpan elements = Clip(*frame, form.fixedSize);
        result.Length = CopyBytes(result.Elements, elements);
        TraceHexDump(form.label, elements);
    }
    return result;
}

bool NeedsKeyExchange(const ProfileRecord& profile)
{
    return profile.AuthMode != ProfileAuthMode::Open && profile.WepAlgorithm != ProfileCipher::None;
}

} // namespace

bool CPelnoAdapter::IsProfileOpen()
{
    const CWifiIHVProfileCrypt profile(*this);
    return profile->AuthMode == ProfileAuthMode::Open && profile->WepAlgorithm == ProfileCipher::None;
}

bool CPelnoAdapter::HasNegotiatedRole(P2pRole role) const
{
    return m_GoNegotiation && m_GoNegotiation->Role == role;
}

// The access point or the join that follows belongs to another group than the one that a negotiation armed.
void CPelnoAdapter::EndLastConnection()
{
    CCyrrelAdapter::EndLastConnection();
    EndFormedGroup();
}

DWORD CPelnoAdapter::AdapterReset()
{
    const DWORD result = CCyrrelAdapter::AdapterReset();
    EndGroupAtReset();
    return result;
}

DWORD CPelnoAdapter::ContinuePerformPreAssociate(DWORD& reason)
{
    m_FrameCache.Clear();
    const DWORD result = CBasicabgAdapter::ContinuePerformPreAssociate(reason);
    // A step that failed or was cancelled must not hand the profile's keys to a plug-in or to the access point.
    if (result != ERROR_SUCCESS)
        return result;
    const P2pRole mode = m_LocalP2pMode;
    if (mode == P2pRole::GroupOwner ? PrepareAccessPoint() : StartP2pSupplicant(mode))
        return result;
    // Nothing of the step may run on, nor the session that the common steps started for it.
    StopKeyExchangeSession();
    FailPreAssociation();
    const StepOutcome outcome = GetAssocContext().PreAssocOutcome();
    reason = outcome.reason;
    return outcome.result;
}

bool CPelnoAdapter::StartP2pSupplicant(P2pRole mode)
{
    TRACE_INFO("CPelnoAdapter::ContinuePerformPreAssociate - eP2POpMode_STA mode (%lu) starting supplicant "
               "plug-in...\r\n",
               DWORD{ToNumber(mode)});
    const auto supplicant = m_P2pSupplicant.Lock();
    if (!supplicant)
        return true;
    const auto profile = CopyCurrentProfile();
    if (!NeedsKeyExchange(*profile)) {
        TRACE_FAILURE("CPelnoAdapter::ContinuePerformPreAssociate - eAuthMode = %lu eAlgorithm = %lu\r\n",
                      DWORD{ToNumber(profile->AuthMode)}, DWORD{ToNumber(profile->WepAlgorithm)});
        return true;
    }
    constexpr StepPluginTraces kTraces = {
        "CPelnoAdapter::ContinuePerformPreAssociate - Activating P2P supplicant",
        "CPelnoAdapter::ContinuePerformPreAssociate - NOT activating P2P supplicant\r\n",
        "CPelnoAdapter::ContinuePerformPreAssociate - P2P supplicant did not start (0x%lX)\r\n"};
    return StartStepPlugin(KmmdlPluginId::eKmmdlP2PDot1x, *supplicant, AsBytes(*profile), kTraces);
}

bool CPelnoAdapter::PrepareAccessPoint()
{
    TRACE_INFO("CPelnoAdapter::ContinuePerformPreAssociate - Starting WPA plugin session.");
    const auto profile = CopyCurrentProfile();
    Wiped<AUTHENTICATOR_START_DATA> start;
    start->Profile = &*profile;

    const auto authenticator = m_Authenticator.Lock();
    if (authenticator) {
        if (profile->ProfileOptions & kProfileOptionSecondaryKey) {
            if (const DWORD error = CHostedNetworkApi().QuerySecondaryKey(start->SecondaryKey))
                TRACE_FAILURE("CPelnoAdapter::ContinuePerformPreAssociate - GetSecondaryKey failed (%lu)\r\n", error);
        }
        constexpr StepPluginTraces kTraces = {
            "CPelnoAdapter::ContinuePerformPreAssociate - Activating authenticator",
            "CPelnoAdapter::ContinuePerformPreAssociate - NOT activating authenticator\r\n",
            "CPelnoAdapter::ContinuePerformPreAssociate - authenticator did not start (0x%lX)\r\n"};
        if (!StartStepPlugin(KmmdlPluginId::eKmmdlWpaAp, *authenticator, AsBytes(*start), kTraces))
            return false;
    }

    const auto setProperties = g_Dot11VirtualStationAPIs.Dot11ExtSetVirtualStationAPProperties;
    if (!setProperties)
        return true;
    AccessPointProperties properties = BuildAccessPointProperties(*profile, start->SecondaryKey);
    if (const DWORD error = CallService(setProperties, GetAssocContext().hConnection,
                                        static_cast<DWORD>(properties.size()), properties.data(), nullptr)) {
        TRACE_FAILURE("CPelnoAdapter::ContinuePerformPreAssociate - Dot11ExtSetVirtualStationAPProperties failed "
                      "(%lu)\r\n",
                      error);
        if (authenticator)
            AbandonPlugin(KmmdlPluginId::eKmmdlWpaAp, *authenticator);
        return false;
    }
    return true;
}

DWORD CPelnoAdapter::PerformPostAssociate(HANDLE securitySession, const DOT11_PORT_STATE&, ByteSpan parameters)
{
    // A reset from here on ends the group that this association forms.
    const uint64_t resets = m_Resets;
    const auto peer = PeerOf(parameters);
    if (!peer)
        return ERROR_INVALID_PARAMETER;
    TRACE_INFO("CPelnoAdapter::PerformPostAssociate - Entering PerformPostAssociate......");
    TraceMacAddress(*peer, "CPelnoAdapter::PerformPostAssociate - pDot11AssocParams->MacAddr");
    TRACE_INFO("CPelnoAdapter::PerformPostAssociate - Starting Dhcp session......");

    // A group that a negotiation armed has one post-association: any later one is another group's.
    EndFormedGroup();
    const P2pRole mode = m_LocalP2pMode;
    if (mode == P2pRole::GroupOwner || mode == P2pRole::Client) {
        const bool formsOwnGroup = mode == P2pRole::GroupOwner && ServeAsGroupOwner();
        const bool awaitsKeys = mode == P2pRole::Client && JoinAsClient(*peer, parameters);
        BeginPostAssociation(securitySession, *peer);
        if (const DWORD error = awaitsKeys ? AwaitKeyExchange(SupplicantUse::Never) : CompleteInHandler({})) {
            TRACE_FAILURE("CPelnoAdapter::PerformPostAssociate - BasicAdapter PerformPostAssociate returned ERROR");
            return error;
        }
        m_InFormedGroup = formsOwnGroup || (awaitsKeys && HasNegotiatedRole(P2pRole::Client));
        m_FormedGroupResets = resets;
    }

    TRACE_INFO("CPelnoAdapter::PerformPostAssociate - sending LINK_UP event before exiting......");
    PulseProviderEvent(ProviderEvent::LinkUp);
    if (mode == P2pRole::Client && IsProfileOpen()) {
        TRACE_INFO("CPelnoAdapter::PerformPostAssociate - We need to start WPS Enrollee Registration");
        if (Pause(kEnrolleeDelayMs))
            StartWPSEnrolleeRegistrationIfNeeded();
    } else if (HasNegotiatedRole(P2pRole::Client)) {
        SettleClientWpsRun();
    }
    return ERROR_SUCCESS;
}

bool CPelnoAdapter::ServeAsGroupOwner()
{
    m_ServesAsGroupOwner = true;
    const bool formsNegotiatedGroup =
        HasNegotiatedRole(P2pRole::GroupOwner) && m_P2pState == P2pConnectionState::NegotiationComplete;
    StartDhcpSession();
    if (const auto wsc = WscPlugin()) {
        wsc->EnableModule(CKmmdlWscPluginIf::kRegistrarModule, true);
        wsc->StartRegistrar(1);
    }
    if (formsNegotiatedGroup)
        ActivatePlugin(KmmdlPluginId::eKmmdlWsc, "CPelnoAdapter::PerformPostAssociate - Activating WPS plugin",
                       "CPelnoAdapter::PerformPostAssociate - NOT activating WPS plugin\r\n");
    m_DhcpManager.StartIcsMonitor();
    return formsNegotiatedGroup;
}

// The access point comes up without the service, too.
void CPelnoAdapter::StartDhcpSession()
{
    constexpr int kAttempts = 5;
    constexpr DWORD kRetryMs = 3000;
    for (int attempt = 1; !m_DhcpManager.StartOrStopDHCPService(true); ++attempt) {
        TRACE_INFO("CPelnoAdapter::PerformPostAssociate - Failed to start Dhcp session....  Retrying ....");
        if (attempt == kAttempts || !Pause(kRetryMs))
            return;
    }
    TRACE_INFO("CPelnoAdapter::PerformPostAssociate - Successful starting Dhcp session......");
}

// A negotiation that made this adapter a client is for the join with the key; the open one before it only brings the
// key.
bool CPelnoAdapter::JoinAsClient(const MacAddress& peer, ByteSpan parameters)
{
    m_wpsMethod->DestMACAddress = peer;
    TraceMacAddress(peer, "CPelnoAdapter::PerformPostAssociate - m_wpsMethod.DestMACAddress");
    TRACE_INFO("CPelnoAdapter:: PerformPostAssociate - sending assoc info to P2P supplicant......");
    SendAssociationInfoToP2PSupplicantPlugin(parameters);
    if (!NeedsKeyExchange(*CWifiIHVProfileCrypt(*this)))
        return false;
    TRACE_INFO("CPelnoAdapter::PerformPostAssociate - IHV Service will wait for 4-way handshake to complete");
    return true;
}

HRESULT CPelnoAdapter::SendAssociationInfoToP2PSupplicantPlugin(ByteSpan parameters)
{
    const auto head = ReadAt<DOT11_ASSOCIATION_COMPLETION_PARAMETERS>(parameters);
    if (!head) {
        TRACE_FAILURE("SendAssociationInfoToP2PSupplicantPlugin -- Invalid Parameters");
        return S_OK;
    }
    const PAN_ASSOC_INFO info{ElementsOf(kRequestForm, parameters, head->uAssocReqOffset, head->uAssocReqSize),
                              ElementsOf(kResponseForm, parameters, head->uAssocRespOffset, head->uAssocRespSize),
                              ElementsOf(kBeaconForm, parameters, head->uBeaconOffset, head->uBeaconSize), 0};
    return SendEventMsgToKmmdl(kMessageLinkUp, AsBytes(info));
}

// Joining with the key that a WPS run brought ends the forming of the group.
void CPelnoAdapter::SettleClientWpsRun()
{
    TRACE_INFO("CPelnoAdapter::PerformPostAssociate - STA LINK UP, but no need to start WPS Enrollee Registration");
    const P2pConnectionState state = m_P2pState;
    const bool ranWps = state == P2pConnectionState::RegistrarRunning || state == P2pConnectionState::SetByClient;
    if (ranWps && CWifiIHVProfileCrypt(*this)->AuthMode == ProfileAuthMode::Wpa2Psk)
        m_P2pState = P2pConnectionState::Idle;
}

// A link that went down first has put the adapter into device mode: what the group owner started is stopped all the
// same.
DWORD CPelnoAdapter::StopPostAssociate(const MacAddress& peer, uint32_t associationStatus)
{
    const bool servedAsGroupOwner = std::exchange(m_ServesAsGroupOwner, false);
    m_NetworkListWorker.Stop(kLetWorkerGo);
    m_DhcpManager.StopIcsMonitor();
    if (servedAsGroupOwner && !m_DhcpManager.StartOrStopDHCPService(false))
        TRACE_FAILURE("CPelnoAdapter:: StopPostAssociate - the DHCP service did not stop, and keeps its address\r\n");
    if (SetPanPlugins())
        TRACE_INFO("CPelnoAdapter:: StopPostAssociate - WPA plugin found, stopping...\r\n");
    else
        TRACE_FAILURE("CPelnoAdapter:: StopPostAssociate - SetPanPlugins returned FALSE\r\n");
    StopPanPlugins();
    if (const auto wsc = WscPlugin(); wsc && servedAsGroupOwner && wsc->StopRegistration() != S_OK)
        TRACE_FAILURE("CPelnoAdapter:: StopPostAssociate - Problem stopping WPSRegistrar......\r\n");
    EndFormedGroup();
    m_DiscoveryList.Clear();
    return CBasicAdapter::StopPostAssociate(peer, associationStatus);
}

// A client joins a protected group with an open profile, in order to be given the key.
DWORD CPelnoAdapter::PerformCapabilityMatch(const DOT11EXT_IHV_PROFILE_PARAMS* parameters,
                                            const ProfileSections& sections, const DOT11_BSS_LIST* networks,
                                            DWORD& reason)
{
    const DWORD result = CBasicAdapter::PerformCapabilityMatch(parameters, sections, networks, reason);
    if (m_LocalP2pMode != P2pRole::Client || result != kResultNoMatch || reason != kReasonNoMatch || !IsProfileOpen())
        return result;
    reason = L2_REASON_CODE_SUCCESS;
    return ERROR_SUCCESS;
}

} // namespace tavrix
