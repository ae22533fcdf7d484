#pragma once

#include "sim/driver.h"
#include "sim/p2p_frames.h"

namespace sim::p2p {

inline constexpr uint32_t kOidOpMode = 0xFF100215;
inline constexpr uint32_t kOidConfigMethods = 0xFF100216;
inline constexpr uint32_t kOidModifyElements = 0xFF100217;
inline constexpr uint32_t kOidNetworkConfig = 0xFF100218;
inline constexpr uint32_t kOidActivateDevice = 0xFF100219;
inline constexpr uint32_t kOidStartDevice = 0xFF10021A;
inline constexpr uint32_t kOidDiscoveredDevices = 0xFF10021B;
inline constexpr uint32_t kOidActionList = 0xFF10021C;
inline constexpr uint32_t kOidAbortGroupFormation = 0xFF10021D;
inline constexpr uint32_t kOidCredentialsReady = 0xFF10021E;

inline constexpr uint16_t kEventProbeRequest = 96;
inline constexpr uint16_t kEventProvisionResponse = 104;
inline constexpr uint16_t kEventProvisionRequest = 105;
inline constexpr uint16_t kEventNegotiationRequest = 106;
inline constexpr uint16_t kEventInvitationRequest = 107;
inline constexpr uint16_t kEventNegotiationComplete = 108;
inline constexpr uint16_t kEventConnectionTimeout = 109;
inline constexpr uint16_t kEventDiscoveryComplete = 110;
inline constexpr uint16_t kEventProbeResponse = 112;

// The peers in a driver's range: `driver.Part<p2p::Peers>()`. They answer when told to, on the calling thread.
class Peers {
public:
    // How much every peer wants to own a group; the higher intent does.
    static constexpr uint32_t kIntent = 7;

    explicit Peers(Driver& driver) : m_Driver(driver) {}

    // Reports each one's probe response and the end of the search, and lists them from then on.
    void Discover(std::vector<Peer> peers);
    // The peer that the last action went to accepts it. False when there is no action that a peer would answer.
    bool AcceptLastAction();

private:
    Driver& m_Driver;
    std::vector<Peer> m_Peers;
};

// A client's requests and their data.
inline constexpr uint32_t kAddNetwork = 1105;
inline constexpr uint32_t kGetState = 1150;
inline constexpr uint32_t kGetDiscoveryList = 1151;
inline constexpr uint32_t kStartDevice = 1157;
inline constexpr uint32_t kConnect = 1163;

inline constexpr uint32_t kDeviceMode = 1;
inline constexpr uint32_t kGroupOwnerMode = 2;
inline constexpr uint32_t kClientMode = 3;
inline constexpr uint32_t kPushButton = 4;

// WPA2-PSK with CCMP on channel 6.
Bytes NetworkRequest(uint32_t mode, std::string_view ssid, const Mac& address);
Bytes ProvisionRequest(uint8_t configMethod, const std::vector<Mac>& peers);
Bytes NegotiationRequest(std::string_view ssid, uint32_t intent, uint32_t method, const std::vector<Mac>& peers);
Bytes InvitationRequest(const Mac& groupOwner, std::string_view ssid, const std::vector<Mac>& peers);

} // namespace sim::p2p
