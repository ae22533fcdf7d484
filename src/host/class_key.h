#pragma once

#include "platform/adapter_record.h"

namespace tavrix {

// Completes a record from the registry: class key, class GUID, GUID text, PnP instance id and a missing description.
// It changes nothing when no key of the network class names the adapter.
void ReadAdapterClassInfo(ADAPTER_RECORD& record);

} // namespace tavrix
