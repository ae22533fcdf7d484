#pragma once

#include "base/win32.h"

#include <atomic>

namespace tavrix {

// The service's handle of the physical adapter for which a virtual station was last requested; null until then.
inline std::atomic<HANDLE> g_VirtualStationRequester;

} // namespace tavrix
