#pragma once

#include "pan/p2p/records.h"

// The structures that configure the driver's peer-to-peer network and hand it the elements to send.

namespace tavrix {

enum class DriverStructure : uint32_t {
    ModifyIes = 1,
    NetworkConfig,
    ActionList,
    GoNegotiation,
    InvitationRequest,
    GoNegotiationComplete,
};

// The fixed part and the one byte that stands for the variable part; 0 for an unknown structure.
size_t GetSizeOf(DriverStructure structure);

// Offsets count from the end of the structure's fixed part.
struct PSI_PAN_RANGE {
    uint32_t Offset;
    uint32_t Length;
};

struct PSI_PAN_P2P_MODIFY_IES {
    PSI_PAN_RANGE Beacon;
    PSI_PAN_RANGE ProbeResponse;
    PSI_PAN_RANGE ProbeRequest;
    PSI_PAN_RANGE DeviceInfo;

    size_t DataLength() const
    {
        return size_t{Beacon.Length} + ProbeResponse.Length + ProbeRequest.Length + DeviceInfo.Length;
    }
};
static_assert(sizeof(PSI_PAN_P2P_MODIFY_IES) == 32);

struct PAN_SECURITY_PAIR {
    uint32_t Authentication;
    uint32_t Cipher;
};

inline constexpr size_t kMaxSecurityPairs = 32;
inline constexpr uint32_t kMaxGoTimeout = UINT8_MAX;

struct PSI_PAN_P2P_NETWORK_CONFIG {
    uint32_t SsidLength;
    std::array<uint8_t, kMaxGroupSsidLength> Ssid;
    uint32_t GroupMode;
    uint16_t Channel;
    uint8_t Reserved1[6];
    uint8_t GoTimeout; // 0 for none.
    uint8_t Reserved2[15];
    uint32_t PairCount;
    PAN_SECURITY_PAIR Pairs[kMaxSecurityPairs];
    uint8_t ElementsFollow;
    uint8_t Reserved3[3];
    uint32_t DeviceNameLength;
    uint32_t DeviceNameOffset;
    MacAddress DeviceAddress;
    MacAddress SecondAddress;
    PSI_PAN_P2P_MODIFY_IES Elements;
};
static_assert(sizeof(PSI_PAN_P2P_NETWORK_CONFIG) == 380 && offsetof(PSI_PAN_P2P_NETWORK_CONFIG, PairCount) == 64);
static_assert(offsetof(PSI_PAN_P2P_NETWORK_CONFIG, DeviceNameLength) == 328);
static_assert(offsetof(PSI_PAN_P2P_NETWORK_CONFIG, Elements) == 348);

// What the driver is to put into its frames.
struct AdvertisedElements {
    Bytes beacon;
    Bytes probeResponse;
    Bytes probeRequest;
    Bytes deviceInfo;
    Bytes deviceName; // A WPS attribute, and part of the network's configuration only.
};

// Each gives the fixed part, the data, and the spare byte that GetSizeOf counts.
Bytes BuildModifyIes(const AdvertisedElements& elements);
Bytes BuildNetworkConfig(PSI_PAN_P2P_NETWORK_CONFIG config, const AdvertisedElements& elements);

// A client's request to bring a network up.
struct NetworkRequest {
    PSI_PAN_P2P_NETWORK_CONFIG config; // Without timeout and elements.
    P2pRole mode;                      // As sent, so not always a role.
    bool withoutTimeout;
};

// Nothing when the data is too short, or a count or length in it too large.
std::optional<NetworkRequest> ReadNetworkRequest(ByteSpan data);

// The open network of a device that only listens; without channel, timeout and elements.
PSI_PAN_P2P_NETWORK_CONFIG DeviceModeConfig(const MacAddress& address);

} // namespace tavrix
