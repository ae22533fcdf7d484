#pragma once

#include "pan/p2p/records.h"
#include "security/profile/profile_record.h"

// The devices connected to the access point, as the driver lists them and as clients are shown them.

namespace tavrix {

inline constexpr size_t kMaxConnectedDevices = 8;
inline constexpr size_t kDeviceListQuerySize = 1540;

enum class DriverAuthMode : uint32_t { Open = 0, Shared = 1, WpaPsk = 4, Wpa2Psk = 7 };

// The device's association request follows.
struct PAN_DRIVER_DEVICE_ENTRY {
    MacAddress Address;
    uint16_t Reserved1;
    DriverAuthMode AuthMode;
    uint32_t Cipher; // In the service's numbering.
    uint8_t Reserved2[8];
    uint32_t WordA;
    uint32_t WordB;
    uint32_t ExtensionLength;
};
static_assert(sizeof(PAN_DRIVER_DEVICE_ENTRY) == 36 && offsetof(PAN_DRIVER_DEVICE_ENTRY, WordA) == 24);

struct DriverDevice {
    PAN_DRIVER_DEVICE_ENTRY entry;
    ByteSpan associationRequest; // Borrowed from the list.
};

// How many devices the driver says that it lists.
inline uint32_t CountOfConnectedDevices(ByteSpan driverList)
{
    return ReadPadded<uint32_t>(driverList);
}

// The devices of the driver's list, up to the first that is cut short.
std::vector<DriverDevice> SplitConnectedDevices(ByteSpan driverList);
// Traces how much of the list those devices took up.
void TraceWalkedSize(std::span<const DriverDevice> devices);

enum class P2pInformation : uint32_t { None = 0, Read = 3, Unreadable = 4 };

struct PAN_CONNECTED_DEVICE_ENTRY {
    MacAddress DeviceAddress;
    MacAddress InterfaceAddress;
    P2pInformation Information;
    uint8_t Reserved1[34];
    uint16_t Category;
    uint16_t SubCategory;
    char DeviceName[kMaxDeviceNameLength + 1];
    uint8_t Reserved2[65];
    uint16_t ConfigMethods;
    uint16_t Reserved3;
    PAN_SECONDARY_DEVICE_TYPES SecondaryTypes;
    uint32_t IpAddress;
    uint32_t WordA;
    uint32_t Connected;
    ProfileAuthMode AuthMode;
    ProfileCipher Cipher;
    uint32_t WordB;
};
static_assert(sizeof(PAN_CONNECTED_DEVICE_ENTRY) == 344 && offsetof(PAN_CONNECTED_DEVICE_ENTRY, Category) == 50);
static_assert(offsetof(PAN_CONNECTED_DEVICE_ENTRY, ConfigMethods) == 152);
static_assert(offsetof(PAN_CONNECTED_DEVICE_ENTRY, IpAddress) == 320);

struct PAN_CONNECTED_DEVICE_LIST {
    uint32_t Count;
    PAN_CONNECTED_DEVICE_ENTRY Entries[kMaxConnectedDevices];

    std::span<const PAN_CONNECTED_DEVICE_ENTRY> Used() const
    {
        return {Entries, std::min<size_t>(Count, std::size(Entries))};
    }
};
static_assert(sizeof(PAN_CONNECTED_DEVICE_LIST) == 2756);

// Adds what a device's association request tells of it. False, with the entry as it was, when that is nothing.
bool ProcessAssociationFrames(PAN_CONNECTED_DEVICE_ENTRY& entry, ByteSpan associationRequest);

} // namespace tavrix
