#pragma once

#include <cstdint>

namespace tavrix {

// Clients see these numbers.
enum class DeviceStatus : uint8_t {
    Working = 0,
    NotPresent = 1,
    Disabled = 2,
    DriverFailed = 3,
    Unknown = 5,
    NotInstalled = 6,
};

// The state of the first supported wireless device that Windows knows, whether or not the service has announced it.
DeviceStatus QueryDeviceStatus();

} // namespace tavrix
