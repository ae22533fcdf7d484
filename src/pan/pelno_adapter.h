#pragma once

#include "adapters/generations.h"
#include "base/named_objects.h"
#include "pan/p2p/device_list.h"
#include "pan/p2p/discovery_list.h"
#include "pan/p2p/driver_structures.h"
#include "pan/p2p/parser.h"
#include "pan/p2p/state.h"

namespace tavrix {

// The personal-area-network adapter: a soft access point, a peer-to-peer device or the client of another group.
class CPelnoAdapter : public CCyrrelAdapter {
public:
    CPelnoAdapter(AdapterHost& host, const ADAPTER_RECORD& record);

    Reply HandleRequest(const Request& request) override;

    bool SetPanPlugins() { return false; } // TODO

private:
    void ProcessAdapterSpecificEvent(const AdapterEvent& event) override;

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
    Status BringUpNetwork(const char* flow, const PSI_PAN_P2P_NETWORK_CONFIG& config, P2pRole mode);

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

    // Group formation (p2p/group_formation.cpp)
    Reply SetP2pConnectAction(const Request& request);
    Reply AbortGroupFormationRequest(const Request&);
    Status SendAction(const std::optional<Bytes>& actionList, P2pConnectionState next);
    Status StartGroupFormation(ByteSpan connectData, bool sendRequest);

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
    void AdoptNegotiatedMethod(const PAN_GO_NEGOTIATION_COMPLETE_RECORD& record);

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
    Wiped<PAN_WPS_METHOD> m_wpsMethod{PAN_WPS_METHOD{PasswordId::PushButton, {}, {}, 0}};
    std::string m_GroupSsid;
    uint32_t m_ConnectOption = 0;
    uint32_t m_ListenChannel = 1;
    uint32_t m_GoTimeout = kMaxGoTimeout;
    bool m_GoWithoutTimeout = false;
    PAN_GO_NEGOTIATION_COMPLETE_RECORD m_GoNegotiation{};
    CFrameCache m_FrameCache;
    DiscoveryList m_DiscoveryList;
};

} // namespace tavrix
