#include "adapters/basic_adapter.h"

namespace tavrix {

// TODO: build these.
void CBasicAdapter::ProcessEvent(const AdapterEvent& event)
{
    return ProcessAdapterSpecificEvent(event);
}

} // namespace tavrix
