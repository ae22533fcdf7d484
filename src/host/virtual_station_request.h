#pragma once

#include "platform/adapter_record.h"

namespace tavrix {

// Enables the hosted network and asks the service for the virtual station of a physical adapter, unless the adapter
// leaves or the service stops first. It pauses for seconds, so it runs on a thread of its own. Returns a Win32 code.
DWORD RequestVirtualStation(const ADAPTER_RECORD& record);

} // namespace tavrix
