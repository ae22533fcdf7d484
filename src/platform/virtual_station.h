#pragma once

#include <optional>

#include "base/lock.h"
#include "platform/adapter_record.h"

namespace tavrix {

// The physical adapter for which a virtual station was last requested. It may have left since.
inline Guarded<std::optional<ADAPTER_RECORD>> g_VirtualStationRequester;

} // namespace tavrix
