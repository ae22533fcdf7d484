#pragma once

#include "base/win32.h"

#include <cstdint>

namespace tavrix {

inline constexpr uint16_t kEtherTypeEapol = 0x888E;
inline constexpr uint16_t kEtherTypePreAuthentication = 0x88C7;

// Asks the service for the adapter's frames of these two types. Returns its result, or 0 when it lacks the function.
DWORD SetEtherTypeHandling(HANDLE serviceHandle);

} // namespace tavrix
