#pragma once

// What Wi-Fi P2P peers send, and how the driver wraps it.

#include "sim/bytes.h"

namespace sim::p2p {

inline constexpr uint8_t kWpsType = 4;
inline constexpr uint8_t kP2pType = 9;

inline constexpr uint8_t kCapability = 2;
inline constexpr uint8_t kDeviceInfo = 13;
inline constexpr uint8_t kGroupInfo = 14;
inline constexpr uint8_t kGroupId = 15;

inline constexpr uint16_t kConfigMethods = 0x1008;
inline constexpr uint16_t kDeviceName = 0x1011;
inline constexpr uint16_t kPasswordId = 0x1012;
inline constexpr uint16_t kVendorExtension = 0x1049;
inline constexpr uint16_t kVersion = 0x104A;

struct Peer {
    Mac address = {};
    std::string name = {};
    uint16_t category = 10;
    uint16_t subCategory = 5;
    uint16_t configMethods = 0x0188;
    // Their categories and sub-categories count up from 1 and from 101.
    uint8_t secondaryTypes = 0;
    // A peer with an SSID is a group owner.
    std::string groupSsid = {};
    std::vector<Peer> clients = {};
};

Mac PeerAddress(uint8_t number);

Bytes Attribute(uint8_t id, const Bytes& body);
Bytes WpsAttribute(uint16_t type, const Bytes& body);
Bytes Element(uint8_t type, const Bytes& attributes);
// As many elements as the attributes need.
Bytes Elements(uint8_t type, const Bytes& attributes);
// The version, then one number.
Bytes WpsElement(uint16_t type, uint16_t value);
// The maker's vendor extension with one item: the adapter's address, then the bytes 1 to 6.
Bytes NamingAttribute(const Mac& adapter);

Bytes DeviceInfoBody(const Peer& peer);
Bytes ClientDescriptor(const Peer& client);

// Frame bodies.
Bytes PublicAction(const Bytes& elements);
Bytes Beacon(const Bytes& elements);
Bytes ProbeResponse(const Peer& peer);

// The driver's list of discovered devices.
Bytes DiscoveryItem(const Mac& address, const Bytes& frame, std::string_view ssid = {}, uint32_t word = 0);
Bytes DiscoveryItem(const Peer& peer, uint32_t word = 0);
Bytes DiscoveryItems(const std::vector<Bytes>& items);

// The payloads of the driver's events.
Bytes ProbeEvent(const Mac& sender, const Bytes& frame, uint32_t word = 0);
Bytes PeerRequestEvent(const Mac& peer, const Bytes& elements);
Bytes ProvisionResponseEvent(const Mac& peer, uint32_t status, uint32_t word, const Bytes& elements);
Bytes NegotiationCompleteEvent(const Mac& peer, uint32_t status, uint32_t role, const Bytes& elements);

} // namespace sim::p2p
