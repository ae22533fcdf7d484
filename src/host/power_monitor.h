#pragma once

#include "base/win32.h"

#include <optional>

#include "platform/adapter_event.h"

namespace tavrix {

// Turns the system's power broadcasts into events for the adapters. Used by the message-handler thread alone.
class PowerMonitor {
public:
    // The event that every adapter is to get, if any.
    std::optional<EventCode> OnPowerBroadcast(WPARAM broadcast);

private:
    bool PowerStatusChanged();

    bool m_Suspended = false;
    // The line status, the battery's flag and percentage, and the saver's flag.
    uint32_t m_LastPowerStatus = UINT32_MAX;
};

} // namespace tavrix
