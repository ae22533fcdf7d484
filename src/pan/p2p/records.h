#pragma once

#include "base/bytes.h"

// The peer-to-peer records that clients and the WMI provider receive.

namespace tavrix {

inline constexpr size_t kMaxGroupSsidLength = 32;
inline constexpr size_t kMaxDeviceNameLength = 32;
inline constexpr size_t kMaxSecondaryDeviceTypes = 20;

inline constexpr char kBrandDeviceName[] = "Tavrix(R) Brevanto(R)";

// What this adapter says of itself: a computer, which can be set up in every way.
inline constexpr uint16_t kComputerCategory = 1;
inline constexpr uint16_t kPcSubCategory = 1;
inline constexpr uint16_t kConfigLabel = 0x0004;
inline constexpr uint16_t kConfigDisplay = 0x0008;
inline constexpr uint16_t kConfigPushButton = 0x0080;
inline constexpr uint16_t kConfigKeypad = 0x0100;
inline constexpr uint16_t kSupportedConfigMethods = kConfigLabel | kConfigDisplay | kConfigPushButton | kConfigKeypad;

// The part that a device plays. An adapter's own mode has the same numbers.
enum class P2pRole : uint32_t { None = 0, Device = 1, GroupOwner = 2, Client = 3 };

// Any number that is no role gives none.
constexpr P2pRole ToP2pRole(uint32_t value)
{
    return value <= ToNumber(P2pRole::Client) ? P2pRole(value) : P2pRole::None;
}

// The WPS device password ids. A client names the method of a connection by them too.
enum class PasswordId : uint32_t {
    DefaultPin = 0,
    UserSpecified = 1,
    MachineSpecified = 2,
    Rekey = 3,
    PushButton = 4,
    RegistrarSpecified = 5,
};

// What a user interface has to offer for a peer.
enum class PairingMethod : uint32_t { None = 0, Display = 1, Keypad = 2, PushButton = 3 };

enum class P2pOutcome : uint32_t { Success = 0, Failure = 200 };

using DeviceTypeOui = std::array<uint8_t, 4>;

struct PAN_DEVICE_TYPE {
    uint16_t Category;
    uint16_t SubCategory;
    DeviceTypeOui Oui;

    bool operator==(const PAN_DEVICE_TYPE&) const = default;
};

struct PAN_SECONDARY_DEVICE_TYPES {
    uint32_t Count;
    PAN_DEVICE_TYPE Types[kMaxSecondaryDeviceTypes];

    std::span<const PAN_DEVICE_TYPE> Used() const { return {Types, std::min<size_t>(Count, std::size(Types))}; }
};
static_assert(sizeof(PAN_DEVICE_TYPE) == 8 && sizeof(PAN_SECONDARY_DEVICE_TYPES) == 164);

struct PAN_P2P_DEVICE_RECORD {
    MacAddress DeviceAddress;
    MacAddress InterfaceAddress;
    MacAddress GroupOwnerAddress;
    uint16_t Reserved1;
    P2pRole Role; // For the adapter's own clients, the P2P information word of their entry.
    char GroupSsid[kMaxGroupSsidLength + 1];
    uint8_t Reserved2;
    uint16_t Category;
    uint16_t SubCategory;
    char DeviceName[kMaxDeviceNameLength + 1];
    uint8_t Reserved3[65];
    uint16_t ConfigMethods;
    uint16_t Reserved4;
    PAN_SECONDARY_DEVICE_TYPES SecondaryTypes;
    uint32_t Connected;
    uint32_t DriverWord;
    uint32_t ClientCount;
};
static_assert(sizeof(PAN_P2P_DEVICE_RECORD) == 340 && offsetof(PAN_P2P_DEVICE_RECORD, Role) == 20);
static_assert(offsetof(PAN_P2P_DEVICE_RECORD, Category) == 58 && offsetof(PAN_P2P_DEVICE_RECORD, DeviceName) == 62);
static_assert(offsetof(PAN_P2P_DEVICE_RECORD, ConfigMethods) == 160);
static_assert(offsetof(PAN_P2P_DEVICE_RECORD, SecondaryTypes) == 164);

struct PAN_PROVISION_RESPONSE_RECORD {
    MacAddress Peer;
    uint16_t Reserved1;
    P2pOutcome Outcome;
    uint32_t PeerWord;
    uint16_t ConfigMethods;
    uint16_t Reserved2;
};
static_assert(sizeof(PAN_PROVISION_RESPONSE_RECORD) == 20);
static_assert(offsetof(PAN_PROVISION_RESPONSE_RECORD, ConfigMethods) == 16);

// A peer asks for provision discovery or for a negotiation.
struct PAN_PEER_REQUEST_RECORD {
    MacAddress Peer;
    uint16_t Reserved;
    PairingMethod Method;
};
static_assert(sizeof(PAN_PEER_REQUEST_RECORD) == 12);

struct PAN_INVITATION_RECORD {
    MacAddress Peer;
    uint8_t Reserved[6];
    MacAddress GroupOwnerAddress;
    char GroupSsid[kMaxGroupSsidLength + 1];
};
static_assert(sizeof(PAN_INVITATION_RECORD) == 51 && offsetof(PAN_INVITATION_RECORD, GroupSsid) == 18);

struct PAN_GO_NEGOTIATION_COMPLETE_RECORD {
    MacAddress Peer;
    uint8_t Reserved1[6];
    P2pRole Role;
    uint32_t DriverWord;
    uint32_t Option;
    char GroupSsid[kMaxGroupSsidLength + 1];
    uint8_t Reserved2[7];
    std::array<uint8_t, 8> DriverBytes;
    PairingMethod Method;
    P2pOutcome Outcome;
};
static_assert(sizeof(PAN_GO_NEGOTIATION_COMPLETE_RECORD) == 80);
static_assert(offsetof(PAN_GO_NEGOTIATION_COMPLETE_RECORD, GroupSsid) == 24);
static_assert(offsetof(PAN_GO_NEGOTIATION_COMPLETE_RECORD, DriverBytes) == 64);

// A device nearby has named this adapter in the maker's WPS vendor extension.
struct PAN_NAMED_BY_PEER_RECORD {
    char DeviceName[32];
    MacAddress Peer;
    std::array<uint8_t, 2> ItemTail;
    std::array<uint8_t, 4> ItemValue;
    uint32_t DetailKind;
    uint32_t DetailSize;
    uint8_t Reserved[12];
};
static_assert(sizeof(PAN_NAMED_BY_PEER_RECORD) == 64 && offsetof(PAN_NAMED_BY_PEER_RECORD, ItemTail) == 38);
static_assert(offsetof(PAN_NAMED_BY_PEER_RECORD, DetailKind) == 44);

// How the driver reports a probe request or a probe response; the frame follows.
struct PAN_PROBE_EVENT {
    MacAddress Sender;
    uint16_t Reserved;
    uint32_t DriverWord;
    uint32_t FrameLength;
};
static_assert(sizeof(PAN_PROBE_EVENT) == 16);

} // namespace tavrix
