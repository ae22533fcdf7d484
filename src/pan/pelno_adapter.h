#pragma once

#include "adapters/generations.h"
#include "base/named_objects.h"
#include "ip/media_notification.h"
#include "pan/connected_devices.h"
#include "pan/dhcp_manager.h"
#include "pan/p2p/device_list.h"
#include "pan/p2p/discovery_list.h"
#include "pan/p2p/driver_structures.h"
#include "pan/p2p/parser.h"
#include "pan/p2p/state.h"
#include "pan/workers.h"
#include "platform/hosted_network.h"

namespace tavrix {

// The personal-area-network adapter: a soft access point, a peer-to-peer device or the client of another group.
class CPelnoAdapter : public CCyrrelAdapter {
public:
    // Life and status events (pelno_adapter.cpp)
    CPelnoAdapter(AdapterHost& host, const ADAPTER_RECORD& record);
    ~CPelnoAdapter() override;
    void ProcessEvent(const AdapterEvent& event) override;

    // Client requests (requests.cpp)
    Reply HandleRequest(const Request& request) override;

    // Association (association.cpp)
    DWORD ContinuePerformPreAssociate(DWORD& reason) override;
    DWORD PerformPostAssociate(HANDLE securitySession, const DOT11_PORT_STATE&, ByteSpan parameters) override;
    DWORD StopPostAssociate(const MacAddress& peer, uint32_t associationStatus) override;
    DWORD AdapterReset() override;
    DWORD PerformCapabilityMatch(const DOT11EXT_IHV_PROFILE_PARAMS* parameters, const ProfileSections& sections,
                                 const DOT11_BSS_LIST* networks, DWORD& reason) override;

    // The plug-ins (plugins.cpp)
    // True when the authenticator and the supplicant are both there.
    bool SetPanPlugins();
    HRESULT KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output,
                         uint32_t& outputLength) override;
    // Towards the plug-ins a frame is preceded by one more address: this adapter's coming in, the peer's going out.
    DWORD ReceiveSecurityPacket(ByteSpan frame) override;
    DWORD SendDot1xSecurityPacket(ByteSpan addressedFrame) override;

    // The driver's events (driver_events.cpp)
    static void PulseClientConnectionChanged();

private:
    // Life and status events
    void OnRetired() override;
    void OnPanLinkUp();
    void OnPanLinkDown();
    void OnUnbinding(const AdapterEvent& event);
    void StartNetworkListWorker();
    void StartNetworkEventWorker();

    // Client requests
    Reply GetCurrentProfile(const Request&);
    Reply GetPlaceholderData(const Request&);
    Reply CompleteRequestOnly(const Request& request);

    // Requests that go to the driver (driver_requests.cpp)
    // Nothing for any other request.
    std::optional<Reply> ServeDriverRequest(const Request& request);
    Reply SetPanParameters(const Request& request);
    Reply DeauthPanDevice(const Request& request);
    Reply SendVendorCommand(const Request& request);
    Reply SetPanExcludeList(const Request& request);
    Reply SetExcludeList114(const Request&);
    Reply RemoveDeviceFromExcludeList(const Request& request);
    Reply GetExcludeList(const Request&);
    Reply QueryOperationalStatus(const Request&);
    Reply QueryCapabilityInfo(const Request&);
    Reply SetPanIPFilterRequest(const Request& request);
    OidResult SetPanIPFilter(bool enable, bool flag, ByteSpan addresses) const;
    void ApplyLinkIpFilter();

    // Connected devices (device_requests.cpp)
    Reply GetPanDeviceList(const Request& request);
    Reply GetPelnoConnectedDeviceList(const Request&);
    // Both take the driver's list, and fail when it has too many devices. The first leaves out the peer-to-peer
    // details.
    bool GetDeviceList(PAN_CONNECTED_DEVICE_LIST& list, ByteSpan driverList);
    std::optional<PAN_CONNECTED_DEVICE_LIST> GetConnectedDeviceList(ByteSpan driverList);

    // The address, the DHCP server and connection sharing (ip_requests.cpp)
    // Nothing for any other request.
    std::optional<Reply> ServeIpRequest(const Request& request);
    Reply GetPanDhcpSettings(const Request& request);
    Reply SetPanDhcpSettings(const Request& request);
    Reply StartOrStopDhcpService(const Request& request);
    Reply GetPanClientIpAddress(const Request& request);
    Reply InitializePanIpAddress(const Request& request);
    Reply GetSharingState(const Request&);
    Reply SetSharing(const Request& request);
    Reply GetSharingConnections(const Request&);
    // 0 while the server does not serve; nothing when it has no lease for the client.
    std::optional<uint32_t> LeasedAddress(const MacAddress& client);

    // The driver's events
    void ProcessAdapterSpecificEvent(const AdapterEvent& event) override;
    static void PulsePanEvent(std::string_view name);
    void OnProbeRequest(ByteSpan payload);
    void OnClientJoined(ByteSpan payload);
    void OnAccessPointStopped(ByteSpan payload);
    void OnChannelSwitch(ByteSpan payload);
    bool IsClientJoinedForWps(ByteSpan payload);

    // Association
    // Both are false when a plug-in or the access point refused; what they started is then stopped.
    bool StartP2pSupplicant(P2pRole mode);
    bool PrepareAccessPoint();
    // True when the access point is the group that a negotiation won as its owner armed.
    bool ServeAsGroupOwner();
    void StartDhcpSession();
    // True when the key exchange is to complete the step.
    bool JoinAsClient(const MacAddress& peer, ByteSpan parameters);
    HRESULT SendAssociationInfoToP2PSupplicantPlugin(ByteSpan parameters);
    void SettleClientWpsRun();
    bool HasNegotiatedRole(P2pRole role) const;
    void EndLastConnection() override;
    bool IsProfileOpen();

    // The plug-ins
    void ActivatePlugin(KmmdlPluginId id, const char* successTrace, const char* failureTrace);
    // What a pre-association traces as it makes a plug-in active and starts it; the last takes the plug-in's result.
    struct StepPluginTraces {
        const char* activating;
        const char* notActivating;
        const char* notStarted;
    };
    // Makes the plug-in active and starts it. One that does not start is stopped again and made inactive.
    bool StartStepPlugin(KmmdlPluginId id, CKmmdlPluginIf& plugin, ByteSpan data, const StepPluginTraces& traces);
    void StopPanPlugins();
    void AbandonPlugin(KmmdlPluginId id, CKmmdlPluginIf& plugin);
    DWORD GetConnectedDevices(MutableByteSpan output, uint32_t& outputLength);
    DWORD UpdateWpsElementsForPlugin(ByteSpan input);

    // Wi-Fi Protected Setup (wps.cpp)
    Reply GetCurrentEnrollee(const Request&);
    Reply CancelWSCRegistration(const Request&);
    Reply SetWscPluginFlag(const Request& request);
    // False when no registrar may run for the joiner, which then goes on as any other client.
    bool StartWPSRegistrarRegistration();
    void StartWPSEnrolleeRegistrationIfNeeded();

    // Peer-to-peer mode, state and settings (p2p/settings.cpp)
    void InitializeP2p();
    // Takes any number, as clients may send one.
    void SetLocalP2pMode(P2pRole mode);
    // Nothing for a request that is not peer-to-peer.
    std::optional<Reply> ServeP2pRequest(const Request& request);
    Reply GetP2pState(const Request&);
    Reply SetP2pState(const Request& request);
    Reply GetP2pListenChannel(const Request& request);
    Reply SetP2pListenChannel(const Request& request);
    Reply GetP2pGoTimeout(const Request& request);
    Reply SetP2pGoTimeout(const Request& request);
    Reply SetP2pGoTimeoutDisabled(const Request& request);
    Reply GetP2pOpModeRequest(const Request&);
    Reply SetP2pOpModeRequest(const Request& request);
    Reply GetP2pDeviceRecord(const Request&);
    Reply GetP2pConnectionInfo(const Request&);
    Reply SetWPSStartInfo(const Request& request);

    // The driver's peer-to-peer OIDs (p2p/driver_oids.cpp)
    Status OidP2pAbortGroupFormation();
    Status OidP2pActivateP2pDevice();
    Status OidP2pCredentialsReady(ByteSpan data);
    Status OidP2pStartDevice();
    Status OidP2pModifyP2pIes(ByteSpan structure);
    Status OidP2pOpMode(OidType type, P2pRole& mode);
    Status OidP2pSetActionList(ByteSpan data);
    Status OidP2pSetNetworkConfig(ByteSpan structure);
    Status OidP2pWpsSupportedConfigMethods(uint32_t methods);
    // The connected devices and the discovered ones, in no more bytes than the driver returned.
    Status OidQueryDeviceList(Bytes& list);
    Status OidP2pQueryDeviceList(Bytes& list);
    Status SetP2pOid(const char* operation, Oid oid, ByteSpan payload = {}) const;
    Status P2pOidStatus(const char* operation, const OidResult& result) const;

    // Bringing the network up (p2p/bring_up.cpp)
    Reply AddPanCPNetwork(const Request& request);
    void SetDeviceToP2PDeviceMode();
    struct BringUpTraces;
    Status BringUpNetwork(const BringUpTraces& traces, const PSI_PAN_P2P_NETWORK_CONFIG& config, P2pRole mode);

    // What the driver advertises (p2p/advertised_elements.cpp)
    Reply UpdatePanWPSIEs(const Request& request);
    Reply SetP2pServices(const Request& request);
    // On any thread. Elements that are not given are asked of the simple-config plug-in.
    Status ReplaceWpsElements(ByteSpan beacon, ByteSpan probeResponse);
    AdvertisedElements PrepareOidBuffer(ByteSpan beacon = {}, ByteSpan probeResponse = {}) const;
    Bytes DeviceInfoElement() const;

    // Discovery (p2p/discovery.cpp)
    Reply ActivateP2pRequest(const Request&);
    Reply GetP2pDiscoveryList(const Request&);
    Reply BuildDiscoveryList();
    void AddOwnClientsToDiscoveryList();

    // Group formation (p2p/group_formation.cpp)
    Reply SetP2pConnectAction(const Request& request);
    Reply AbortGroupFormationRequest(const Request&);
    Status SendAction(const std::optional<Bytes>& actionList, P2pConnectionState next);
    Status StartGroupFormation(ByteSpan connectData, bool sendRequest);
    // Once the group that a negotiation formed has ended, as after a time-out, nothing of the negotiation is left.
    void EndFormedGroup();
    // Never waits for the main lock.
    void EndGroupAtReset();
    // Under the main lock, ahead of anything that the negotiation's state decides: a reset may have ended its group
    // while another step held the lock.
    void EndGroupThatAResetEnded();
    void ForgetGroupFormation();
    // The negotiation, but not what the client gave for it, as the peer may try again; nor the mark of its group, whose
    // end still forgets the rest.
    void DropNegotiation();
    // Whether a failed outcome is the one of the negotiation held, or else of the credentials given. Any is ours while
    // no peer is known, or when it names none.
    bool IsOurNegotiationPeer(const MacAddress& peer) const;
    // True only in the group that this adapter formed as the owner that a negotiation chose, before its registrar ran.
    bool MayRegisterJoiner() const;

    // The driver's peer-to-peer events (p2p/events.cpp)
    // False for any other event.
    bool ProcessP2pEvent(const AdapterEvent& event);
    void OnProvisionResponse(ByteSpan payload);
    void OnProvisionRequest(ByteSpan payload);
    void OnNegotiationRequest(ByteSpan payload);
    void OnInvitationRequest(ByteSpan payload);
    void OnNegotiationComplete(ByteSpan payload);
    void OnConnectionTimeout(ByteSpan);
    void OnDiscoveryComplete(ByteSpan);
    void OnProbeResponse(ByteSpan payload);
    // The same outcome as the one held, while its negotiation lasts.
    bool IsRepeatOfHeldNegotiation(const PAN_GO_NEGOTIATION_COMPLETE_RECORD& record) const;
    void AdoptNegotiatedMethod(const PAN_GO_NEGOTIATION_COMPLETE_RECORD& record);

    // From the link-up event to the link-down event, whatever the driver says of its association.
    std::atomic<bool> m_PanLinkUp = false;

    // Its signal events live as long as the adapter; nothing subscribes it to WMI.
    CMediaNotification m_MediaNotification;

    // Under the main lock
    PluginRef<> m_Authenticator;
    PluginRef<> m_P2pSupplicant;
    CDhcpManager m_DhcpManager{*this, m_Host, m_PanLinkUp};
    ICS_CONNECTION_LIST m_SharingConnections;
    CNelwaThread m_NetworkListWorker;
    // Each peer's arrival brings a link-up.
    SoleWorker m_NetworkEventWorker;

    // Peer to peer: set at construction, or safe on any thread
    const CPelnoP2PParser m_p2pParser;
    std::string m_DeviceName = kBrandDeviceName;
    Event m_GroupOwnerEvent;
    Event m_DeviceModeEvent;
    std::atomic<P2pRole> m_LocalP2pMode = P2pRole::None;
    std::atomic<P2pConnectionState> m_P2pState = P2pConnectionState::Idle;
    Guarded<PAN_SECONDARY_DEVICE_TYPES> m_SecondaryTypes;
    CDeviceList m_DeviceList;

    // Peer to peer: under the main lock
    Wiped<PAN_WPS_METHOD> m_wpsMethod{kNoWpsMethod};
    std::string m_GroupSsid;
    uint32_t m_ConnectOption = 0;
    uint32_t m_ListenChannel = 1;
    uint32_t m_GoTimeout = kMaxGoTimeout;
    bool m_GoWithoutTimeout = false;
    // Only a negotiation that succeeded is held.
    std::optional<PAN_GO_NEGOTIATION_COMPLETE_RECORD> m_GoNegotiation;
    // The peers that the last negotiation's credentials were given for; a request holds some hundreds at most.
    std::vector<MacAddress> m_NegotiationPeers;
    // What the group owner's post-association started, and whether the association is the one that the negotiation
    // held was for: the group that it made this adapter the owner of, or the join with the key as its client.
    bool m_ServesAsGroupOwner = false;
    bool m_InFormedGroup = false;
    // The resets counted when that association's post-association began; any later one has ended its group.
    uint64_t m_FormedGroupResets = 0;
    // Counted without the main lock.
    std::atomic<uint64_t> m_Resets = 0;
    CFrameCache m_FrameCache;
    DiscoveryList m_DiscoveryList;
};

} // namespace tavrix
