#pragma once

#include "base/bytes.h"

// Events for other processes, through the maker's WMI provider library. Without the library they go nowhere.

namespace tavrix {

enum class ProviderEvent : uint32_t {
    // The dispatcher's
    LinkUp = 0x100,
    LinkDown = 0x101,
    RadioToggle = 0x102,
    Bind = 0x103,
    Unbind = 0x104,
    ProfileFail = 0x105,
    Registration = 0x107,
    AdapterState = 0x108,
    StartScan = 0x109,
    EndScan = 0x10A,
    AssociationStart = 0x400,
    RoamStart = 0x401,
    RoamEnd = 0x402,
    DisassociationStart = 0x403,
    ConnectionStart = 0x404,
    ConnectionEnd = 0x405,
    Suspend = 0x451,
    Resume = 0x452,
    Logoff = 0x453,
    NetworkStateChange = 0x570,
    PeerStateChange = 0x571,
    RadioStateChange = 0x572,

    // Media notifications
    MediaConnect = 1280,
    MediaDisconnect = 1281,
    MediaRadioSwitch = 1283,

    // The adapters'
    IbssRejected = 267,
    DeviceRoaming = 268,
    AssociationComplete = 270,
    NetworkExcluded = 273,
    DhcpServiceChanged = 274,
    RadarCheckOn = 592,
    RadarCheckOff = 593,
    RadarDetected = 594,
    TghChannelSwitch = 595,
    TgkReport = 768,
    WscNetworkFound = 848,
    CoexSystemMode = 1282,
    WpsPeerNamesAdapter = 1369,
    WpsPeerNamesAdapterB = 1370,

    // Peer to peer
    P2pProvisionResponse = 1372,
    P2pProvisionRequest = 1373,
    P2pNegotiationRequest = 1374,
    P2pInvitationRequest = 1375,
    P2pNegotiationComplete = 1376,
    P2pConnectionTimeout = 1377,
    P2pDiscoveryComplete = 1378,
    P2pPeerNamesAdapter = 1379,

    // The personal area network's
    PanClientJoined = 1360,
    PanClientLeft = 1361,
    PanProbeRequest = 1362,
    IbssRejectedByPan = 1363,
    PanRejectedByIbss = 1364,
    PanTemporalDisconnectStart = 1365,
    PanTemporalDisconnectDone = 1366,
    PanStoppedForWimax = 1368,
    PanClientJoinedForWps = 1371,
    PanStopped = 1380,
    PanChannelSwitch = 1381,
};

enum class Dot1xEventType : uint32_t { LinkUp = 3, AssociationStart = 5, ConnectionSuccess = 7, Failure = 9 };

struct DOT1X_PROVIDER_RECORD {
    MacAddress Mac;
    uint8_t Reserved[6];
    Dot1xEventType Type;
    uint8_t Unused[1024];
};
static_assert(sizeof(DOT1X_PROVIDER_RECORD) == 1040 && offsetof(DOT1X_PROVIDER_RECORD, Type) == 12);

inline constexpr size_t kQosProviderRecordSize = 128;

// The address is all zero for an event without an adapter.
void PulseTavrixNelwaEvent(const MacAddress& mac, ProviderEvent event, ByteSpan data = {});
void PulseTavrixDot1xEvent(const MacAddress& mac, Dot1xEventType type);
void PulseTavrixQosEvent(uint32_t kind, std::span<const uint8_t, kQosProviderRecordSize> record);

} // namespace tavrix
