#pragma once

// The soft access point as the maker's programs drive it.

#include "sim/connection.h"

namespace sim::pan {

inline constexpr uint32_t kListDevices = 1102;
inline constexpr uint32_t kGetDhcpSettings = 1114;
inline constexpr uint32_t kSetDhcpSettings = 1125;
inline constexpr uint32_t kSwitchDhcpService = 1127;
inline constexpr uint32_t kGetClientAddress = 1132;
inline constexpr uint32_t kAssignAddress = 1140;
inline constexpr uint32_t kGetSharingState = 1168;
inline constexpr uint32_t kSetSharing = 1169;
inline constexpr uint32_t kListConnections = 1170;

inline constexpr uint32_t kDhcpServiceChangedEvent = 274;

// A WPA2-PSK network whose profile does or does not ask for the DHCP server.
Network AccessPointNetwork(Service& service, Adapter& station, bool withDhcpServer = true);

// Makes the station a group owner and connects it to the network.
[[nodiscard]] bool StartAccessPoint(Machine& machine, Adapter& station, const Network& network);

// Both list the connections first, as a program must.
Reply StartSharing(Machine& machine, const Adapter& station, const std::string& publicName);
Reply StopSharing(Machine& machine, const Adapter& station);

// The four bytes at the offset as an IPv4 address.
std::string AddressAt(const Bytes& data, size_t offset);

} // namespace sim::pan
