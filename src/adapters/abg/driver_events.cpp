#include "adapters/abg/abg_adapter.h"

namespace tavrix {

// TODO: build these.
void CBasicabgAdapter::ProcessAdapterSpecificEvent(const AdapterEvent&) {}

} // namespace tavrix
