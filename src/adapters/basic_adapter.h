#pragma once

#include "base/win32.h"

#include <atomic>
#include <memory>

#include "adapters/adapter_host.h"
#include "adapters/association_context.h"
#include "adapters/capabilities.h"
#include "adapters/connection_log.h"
#include "adapters/current_profile.h"
#include "adapters/eapol.h"
#include "adapters/feature_set.h"
#include "adapters/frame_sends.h"
#include "adapters/profile_sections.h"
#include "adapters/scan/network_lists.h"
#include "adapters/ui_requests.h"
#include "base/lock.h"
#include "base/queues.h"
#include "ip/reg_ctrl_dhcp.h"
#include "ip/tcpip_manager.h"
#include "platform/adapter_event.h"
#include "platform/adapter_record.h"
#include "platform/client_request.h"
#include "platform/driver_channel.h"
#include "platform/framework.h"
#include "platform/paged_reply.h"
#include "platform/provider.h"
#include "security/plugins/kmmdl.h"
#include "security/plugins/plugin_adapter.h"
#include "security/profile/profile_record.h"

namespace tavrix {

// The bits of an adapter's event mask: a client can keep each named event from being pulsed.
enum class EventBit : uint32_t {
    LinkUp = 0x1,
    LinkDown = 0x2,
    RadioToggle = 0x8,
    ProfileFail = 0x10,
    Registration = 0x40,
    AdapterState = 0x80,
    StartScan = 0x100,
    EndScan = 0x200,
    Bind = 0x800,
    Unbind = 0x1000,
    NetworkExcluded = 0x2000,
    IbssRejected = 0x4000,
    RadarCheck = 0x8000,
    RadarDetected = 0x10000,
    ChannelSwitch = 0x20000,
    DeviceRoaming = 0x40000,
};

// The root of the adapter classes: one object for each supported adapter, made by the dispatcher and shared with
// whoever is calling into it. Client requests, events and the steps of association arrive under the dispatcher's main
// lock; the other handlers and the plug-ins come without it, on any thread.
class CBasicAdapter : public PluginAdapter, public std::enable_shared_from_this<CBasicAdapter> {
public:
    // Life and identity (basic_adapter.cpp)
    CBasicAdapter(AdapterHost& host, const ADAPTER_RECORD& record);
    virtual ~CBasicAdapter();

    // Once, when the object has its owner and before anyone else knows it: the set-up that needs a weak_ptr.
    void Register(AdapterType type, bool enabled);
    // Under the main lock, when the dispatcher lets go of the adapter. Calls under way may keep the object a while
    // longer, but nothing of it may start on its own afterwards.
    void Retire();
    // Takes a copy of another record, whose handle the adapter then uses. Only while nothing else uses the adapter: the
    // record is read without a lock.
    void SetAdapterRecord(const ADAPTER_RECORD* record);

    const ADAPTER_RECORD& GetAdapterRecord() const override { return m_Record; }
    AdapterType GetAdapterType() const override { return m_Type; }
    bool IsPanAdapter() const { return m_Type == AdapterType::Pelno; }
    uint32_t RegistrationState() const { return m_RegistrationState; }
    bool IsEnabled() const { return m_Enabled; }
    bool IsLinkUp() const override { return m_LinkUp; }
    bool HasCapability(Capability capability) const { return m_Capabilities.Has(capability); }
    bool IsScanListInUse() const;
    CTcpIpMgr& TcpIpManager() { return m_TcpIpMgr; }

    // Client requests (basic_requests.cpp)
    virtual Reply HandleRequest(const Request& request) = 0;
    virtual bool SetCoexSystemMode(uint32_t) { return true; }
    virtual void InitWPSProbeRequest() {}

    // Events (adapter_events.cpp)
    virtual void ProcessEvent(const AdapterEvent& event);
    virtual bool IsEventAllowed(EventCode) const { return true; }

    // Pre-association (pre_association.cpp)
    DWORD PerformPreAssociate(HANDLE connection, const DOT11EXT_IHV_PROFILE_PARAMS& parameters,
                              const ProfileSections& sections, DWORD& reason);
    // The worker's half of the step that was given this handle. It is cancelled when a reset or a later step came
    // first.
    DWORD FinishPreAssociation(HANDLE connection, DWORD& reason);
    virtual DWORD ContinuePerformPreAssociate(DWORD& reason);

    // Post-association and the hand-over of keys (post_association.cpp)
    virtual DWORD PerformPostAssociate(HANDLE securitySession, const DOT11_PORT_STATE& port, ByteSpan parameters);
    DWORD OnexIndicateResult(DOT11_MSONEX_RESULT result, const DOT11_MSONEX_RESULT_PARAMS* parameters);
    HRESULT IndicateKeyExchangeResult(KeyExchangeResult result) override;
    DWORD CompletePostAssociation(DWORD result, DWORD reason);
    virtual DWORD StopPostAssociate(const MacAddress& peer, uint32_t associationStatus);
    virtual DWORD AdapterReset();

    // 802.1X frames (security_frames.cpp)
    virtual DWORD ReceiveSecurityPacket(ByteSpan frame);
    DWORD SendDot1xSecurityPacket(ByteSpan frame) override;

    // Requests to the user (ui_requests.cpp)
    bool IsUIRequestPending(const GUID& requestId);
    DWORD QueryUIRequest(DOT11EXT_IHV_UI_REQUEST*& request);
    DWORD ProcessUIResponse(const GUID& requestId, ByteSpan response);

    // Questions about profiles (profile_matching.cpp, discovery_profiles.cpp, control_requests.cpp)
    DWORD ValidateProfile(const ProfileSections& sections, DWORD& reason);
    virtual DWORD PerformCapabilityMatch(const DOT11EXT_IHV_PROFILE_PARAMS* parameters, const ProfileSections& sections,
                                         const DOT11_BSS_LIST* networks, DWORD& reason);
    DWORD CreateDiscoveryProfiles(bool insecure, const DOT11EXT_IHV_PROFILE_PARAMS* parameters,
                                  const DOT11_BSS_LIST* networks, DOT11EXT_IHV_DISCOVERY_PROFILE_LIST& profiles,
                                  DWORD& reason);
    DWORD IhvControl(ByteSpan input, MutableByteSpan output, DWORD& bytesReturned);

    // Services to the plug-ins (plugin_services.cpp, plugin_oids.cpp)
    bool SetWSClugin();
    DWORD QueryOidAutoSize(KmmdlOidRequest request, uint32_t oid, MutableByteSpan buffer, uint32_t inputLength,
                           uint32_t outputLength, uint32_t& count) override;
    HRESULT KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output,
                         uint32_t& outputLength) override;

    // The current profile (current_profile.cpp)
    // The one way to the current profile, which is in clear only while a guard lives. Guards nest on one thread.
    class CWifiIHVProfileCrypt {
    public:
        explicit CWifiIHVProfileCrypt(CBasicAdapter& adapter, ProfileAccess access = ProfileAccess::Read)
            : m_Profile(adapter.m_CurrentProfile)
        {
            m_Profile.Open(access);
        }
        CWifiIHVProfileCrypt(const CWifiIHVProfileCrypt&) = delete;
        CWifiIHVProfileCrypt& operator=(const CWifiIHVProfileCrypt&) = delete;
        ~CWifiIHVProfileCrypt() { m_Profile.Close(); }

        ProfileRecord& operator*() const { return m_Profile.GetCurrentIHVProfile(); }
        ProfileRecord* operator->() const { return &**this; }

    private:
        ProtectedProfile& m_Profile;
    };

protected:
    // Life and identity
    virtual void OnRegistered() {}
    virtual void OnRetired() {}
    bool IsRetired() const { return m_Retired.IsSet(); }
    bool IsDiagnosticsEnabled() const;
    void LockAdapters() { m_Host.MainLock().Enter(); }
    void UnlockAdapters() { m_Host.MainLock().Leave(); }

    template <typename Adapter>
    std::weak_ptr<Adapter> WeakAs()
    {
        return std::static_pointer_cast<Adapter>(shared_from_this());
    }

    // Calls a function of the service with this adapter's handle, which is dead once the adapter has been removed.
    template <typename Function, typename... Arguments>
    DWORD CallService(Function* function, Arguments... arguments) const
    {
        if (!function)
            return ERROR_PROC_NOT_FOUND;
        return IsRetired() ? ERROR_INVALID_HANDLE : function(m_Record.serviceHandle, arguments...);
    }

    // Client requests
    virtual Status GetLastErrorStatus(const OidResult&) const { return Status::GeneralFailure; }
    Reply DriverFailure(const OidResult& result) const { return Reply::Failure(GetLastErrorStatus(result)); }
    // Success without data, or the driver's failure.
    Reply DriverOutcome(const OidResult& result) const { return result ? Reply::Success() : DriverFailure(result); }
    // The first bytes of the driver's answer, or its failure.
    Reply DriverAnswer(const OidResult& result, size_t size) const;

    Reply HandleDefaultRequest(const Request& request) { return RejectUnknownRequest(request); }
    Reply RejectUnknownRequest(const Request&);
    Reply RejectUnsupportedRequest(const Request&);
    Reply GetPermanentAddress(const Request&);
    Reply GetCurrentAddress(const Request&);
    Reply RequestScan(const Request&);
    Reply GetConnectionState(const Request&);
    Reply GetLinkSpeed(const Request&);
    Reply GetRadioState(const Request&);
    Reply SetRadioState(bool on);
    Reply GetStatusFlagA(const Request&);
    Reply GetStatusFlagB(const Request&);
    Reply SetStatusFlagB(const Request& request);
    Reply GetAdapterType(const Request&);
    Reply SetEventMask(const Request& request);
    Reply GetEventCounters(const Request&);
    static uint32_t GetCumulativeMask(uint32_t rateBit);

    // TCP/IP (tcpip_services.cpp)
    Reply QueryTcpipSettings(const Request&);
    Reply QueryTcpipV6Settings(const Request&);
    Reply CheckTcpipBinding(const Request&);
    Reply RenewIpAddress(const Request&);
    TCPIP_SETTINGS GetTcpipSettings();
    std::optional<TCPIP_V6_SETTINGS> GetTcpipV6Settings();
    // Sets addressChange when the profile or the adapter does not leave address and DNS wholly to DHCP.
    Status RenewIpAddressIfNeeded(const ProfileRecord& profile, bool& addressChange);
    Status UpdateTcpipSettings(const ProfileRecord& profile, bool force, bool& applied);

    // Events
    virtual void ProcessAdapterSpecificEvent(const AdapterEvent& event) = 0;
    virtual void ProcessLinkUpEvent() {}
    virtual void ProcessLinkDownEvent() {}
    virtual void ProcessResumeEvent() {}
    virtual void ProcessPowerSourceEvent() {}
    bool IsInEventMask(EventBit bit) const { return (m_EventMask & ToNumber(bit)) != 0; }
    void PulseGlobalEvent(const char* name, EventBit bit) const;
    void PulseProviderEvent(ProviderEvent event, ByteSpan data = {}) const;
    // Counts the lowest set bit's kind of event.
    void CountEvent(uint8_t kindBits);
    // No profile is being applied any more.
    void SettleProfileApplication();

    // Scan list (scan/scan_requests.cpp)
    virtual Reply GetScanResults(const Request& request);
    virtual Reply GetScanListData(const Request&);
    Reply GetScanListCount(const Request&);
    Reply GetScanListInUse(const Request&);
    OidResult QueryBssList() const;
    void StoreScanList(std::span<const ScannedNetwork> networks);
    static ScanEntry GetNetworkDetails(const DOT11_BSS_LIST& networks);

    // Pre-association and post-association
    enum class SupplicantUse { StartIfIdle, Never };

    // Applies the blob to the profile given, else to the current one.
    void SetCurrentConnectionBlob(const IHV_CONN_BLOB& blob, ProfileRecord* profile = nullptr);
    void SetCurrentSecurityBlob(const IHV_SEC_BLOB& blob, ProfileRecord* profile = nullptr);
    AssociationContext GetAssocContext() const;
    // Has the pre-association that is under way complete with a failure.
    void FailPreAssociation();
    // Stops the session plug-in that the pre-association started, and drops what is queued for the plug-ins.
    void StopKeyExchangeSession();
    // The peer in a post-association's parameters; nothing when they are cut short.
    static std::optional<MacAddress> PeerOf(ByteSpan parameters);
    void BeginPostAssociation(HANDLE securitySession, const MacAddress& peer);
    // Completes with a key-exchange result that came early, or leaves the completion to the one still to come.
    DWORD AwaitKeyExchange(SupplicantUse supplicant);
    DWORD CompleteInHandler(StepOutcome outcome);
    DWORD StartOneX();
    // A roam or an association has begun: a key result from now on is the next step's.
    void NoteNewAssociation();
    // Ends what the last connection left for its own key exchange; every pre-association begins with it.
    virtual void EndLastConnection();

    // Services to the plug-ins
    HRESULT SendEventMsgToKmmdl(const char* name, ByteSpan data = {},
                                std::optional<EventPriority> priority = std::nullopt);
    // Hands the plug-ins the event as a whole indication record.
    void ForwardNicEventToKmmdl(EventCode tracedCode, const AdapterEvent& event,
                                std::optional<EventPriority> priority = std::nullopt);
    // Null without the simple-config plug-in. Hold it for a few calls only: removal waits for it.
    std::shared_ptr<CKmmdlWscPluginIf> WscPlugin() const;
    Reply GetPluginState(const Request&);
    virtual bool IsPrivateOid(Oid) const { return false; }
    DWORD SetCipherKey(KmmdlOidRequest request, uint32_t oid, MutableByteSpan buffer, uint32_t inputLength,
                       uint32_t outputLength, uint32_t& count);

    // The current profile
    // The record is a client's: the encrypted profile and its length.
    bool DecryptIHVProfile(ByteSpan record, ProfileRecord& profile) const;
    // What such a record carries, under this adapter's key.
    std::optional<SecretBytes> EncryptIHVProfile(const ProfileRecord& profile) const;
    // Hands its two sections to the service, for the last pre-association's connection (discovery_profiles.cpp).
    DWORD PublishCurrentProfile();
    // For calls that leave the module: no plug-in may be called while a guard lives.
    Wiped<ProfileRecord> CopyCurrentProfile() { return Wiped<ProfileRecord>(*CWifiIHVProfileCrypt(*this)); }

    AdapterHost& m_Host;
    ADAPTER_RECORD m_Record;
    DriverChannel m_Driver;
    const CFeatureSet m_FeatureSet;
    CTcpIpMgr m_TcpIpMgr;
    CRegCtrlDhcp m_RegCtrlDhcp;
    UiRequestList m_UIRequests;
    std::atomic<bool> m_LinkUp = false;
    CQ17CriticalSection m_csReceive; // Keeps received frames in their order.

    // Under the main lock
    CAPABILITY_RECORD m_Capabilities{};
    bool m_RadioState = true;
    BlobFlags m_BlobFlags;
    bool m_StatusFlagA = false;
    bool m_StatusFlagB = true;
    bool m_ConnectionPending = false;    // From pre-association to the link's coming up or failing.
    bool m_ProfileOptionPending = false; // The applied profile's pending option, for as long.

private:
    static constexpr size_t kEventCounterCount = 7;

    bool RebuildCurrentProfile(const DOT11EXT_IHV_PROFILE_PARAMS& parameters, const ProfileSections& sections);
    void BeginPreAssociation(HANDLE connection);
    DWORD PrepareForSecurityFrames() const;
    void StartKeyExchangeSession();
    std::optional<AssociationContext> ClaimLiveSession();
    DWORD ReportPostAssociation(AssociationContext session, StepOutcome outcome) const;
    bool TakeSupplicantResult(OneXState next);
    DWORD OnSupplicantFailure(DWORD reason);
    DWORD OnSupplicantSuccess(const DOT11_MSONEX_RESULT_PARAMS& parameters);
    DWORD HandOverKeys(ByteSpan sendKey, ByteSpan receiveKey);
    DWORD FinishKeyExchange(StepOutcome outcome);
    void ResetConnection();
    void DropSavedKeyFrame();
    DWORD ForwardToSupplicant(ByteSpan frame, EapolType type);
    void EnableReceiver(bool enable);
    DWORD SendKeptCopy(ByteSpan frame);
    DWORD WaitForSend(const FrameSend& send) const;
    void LogConnectionEvent(ByteSpan data);
    HRESULT SetTcpipSettingsForPlugin(ByteSpan input);
    std::optional<DWORD> SetKeyThroughService(Oid oid, ByteSpan input) const;
    DWORD ExchangeForPlugin(Oid oid, OidType type, ByteSpan input, MutableByteSpan output, uint32_t& count) const;
    bool HandlesAddressesOf(const ProfileRecord& profile) const;
    Reply QueryAddress(Oid ethernet, Oid tokenRing);

    AdapterType m_Type = AdapterType::Unsupported;
    uint32_t m_RegistrationState = 0;
    bool m_Enabled = true;
    std::atomic<uint32_t> m_EventMask = 0xFFFFFFFF;
    std::array<uint32_t, kEventCounterCount> m_EventCounters{}; // In the order of their reply.
    Event m_Retired{ResetMode::Manual};
    ConnectionLog m_ConnectionLog;
    Guarded<WscPluginRef> m_WSCPlugin;
    std::atomic<bool> m_KmmdlSessionActive = false;
    std::atomic<OneXState> m_OneXState = OneXState::NotStarted;

    // Settles which of post-association and the key-exchange result completes. Nothing is called while it is held.
    mutable CQ17CriticalSection m_csPostAssoc;
    AssociationContext m_AssocContext;
    std::optional<StepOutcome> m_DeferredKeyResult;
    bool m_PostAssocPending = false;
    // Post-association has chosen how it ends; a key result that comes before the choice waits for it.
    bool m_PostAssocDecided = false;
    // Since the last post-association began, the driver has begun another association, or a roam.
    bool m_NewAssociationBegun = false;
    // A new connection has begun and its step has not: nothing more starts or decides anything for the last step.
    bool m_LastStepEnded = false;

    // Under m_csReceive
    bool m_ReceiveEnabled = false;
    SecretBytes m_SavedKeyFrame;
    CPacketList m_PacketList;

    CQ17CriticalSection m_csSend; // One send at a time, with its wait.
    FrameSends m_SendsInFlight;

    mutable CQ17CriticalSection m_csScan;
    std::vector<ScanEntry> m_ScanList;
    PagedReply m_ScanCopy;

    ProtectedProfile m_CurrentProfile;
};

} // namespace tavrix
