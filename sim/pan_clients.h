#pragma once

#include "sim/driver.h"

namespace sim::pan {

inline constexpr uint32_t kOidDeviceList = 0xFF100200;
inline constexpr uint32_t kOidDeauthDevice = 0xFF10020B;

inline constexpr uint16_t kEventClientJoined = 97;
inline constexpr uint16_t kEventClientLeft = 98;

// The driver's numbers for authentication and ciphers.
inline constexpr uint32_t kOpen = 0;
inline constexpr uint32_t kWpa2Psk = 7;
inline constexpr uint32_t kNoCipher = 0;
inline constexpr uint32_t kCcmp = 4;

struct Device {
    Mac address = {};
    uint32_t authentication = kWpa2Psk;
    uint32_t cipher = kCcmp;
    Bytes associationRequest = {};
    uint32_t wordA = 0;
    uint32_t wordB = 0;
};

// With its MAC header.
Bytes AssociationRequest(const Bytes& elements);
Bytes DeviceList(const std::vector<Device>& devices);

// The devices connected to a driver's access point: `driver.Part<pan::Clients>()`. One that the DLL deauthenticates is
// dropped without an event.
class Clients {
public:
    explicit Clients(Driver& driver);

    // Both report the event, on the calling thread.
    void Join(const Device& device);
    void Leave(const Mac& address);
    std::vector<Device> Connected() const;

private:
    void Drop(const Mac& address);

    Driver& m_Driver;
    mutable std::mutex m_Lock;
    std::vector<Device> m_Devices;
};

} // namespace sim::pan
