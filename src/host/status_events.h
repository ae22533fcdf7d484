#pragma once

#include <optional>
#include <vector>

#include "base/named_objects.h"
#include "platform/adapter_event.h"
#include "platform/provider.h"

namespace tavrix {

// The named events on which other processes wait for news of the adapters. They exist as long as this object does.
class StatusEvents {
public:
    StatusEvents();

    // Pulses the code's event and returns the provider event that goes with it; nothing for a code that has none.
    std::optional<ProviderEvent> Pulse(EventCode code) const;

private:
    std::vector<Event> m_Events;
};

} // namespace tavrix
