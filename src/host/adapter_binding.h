#pragma once

#include "host/adapter_table.h"
#include "host/dispatcher.h"

namespace tavrix {

// Completes the record from the driver and the registry, and enters it into the table and the dispatcher. An adapter
// that finds the table full is ignored, which is no error; one that cannot be bound leaves its record with the reason.
DWORD AddIHVAdapter(AdapterTable& table, CTavrixAdapters& dispatcher, ADAPTER_RECORD announced);
bool RemoveIHVAdapter(AdapterTable& table, CTavrixAdapters& dispatcher, HANDLE serviceHandle);

} // namespace tavrix
