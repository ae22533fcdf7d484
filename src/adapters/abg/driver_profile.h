#pragma once

#include "base/bytes.h"

namespace tavrix {

enum class NetworkKind : uint16_t { AdHoc = 0, Infrastructure = 1, None = 5 };

// The driver's own short form of the current profile.
struct DRIVER_PROFILE {
    char Name[256];
    char Ssid[32];
    MacAddress MandatoryAp;
    MacAddress ReservedAp;
    NetworkKind Kind;
    uint16_t Channel;
};
static_assert(sizeof(DRIVER_PROFILE) == 304 && offsetof(DRIVER_PROFILE, Kind) == 300);

} // namespace tavrix
