#pragma once

#include <cstdint>

namespace tavrix {

// The driver counts its three states, modes and kinds of channel from 0. Clients count from 1, and 0 is unknown.
constexpr uint32_t ToClientKind(uint32_t driverKind)
{
    constexpr uint32_t kKindCount = 3;
    return driverKind < kKindCount ? driverKind + 1 : 0;
}

} // namespace tavrix
