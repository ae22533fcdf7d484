#include "host/power_monitor.h"

#include <utility>

namespace tavrix {

std::optional<EventCode> PowerMonitor::OnPowerBroadcast(WPARAM broadcast)
{
    switch (broadcast) {
    case PBT_APMQUERYSUSPEND:
    case PBT_APMQUERYSTANDBY:
        m_Suspended = true;
        return EventCode::Suspend;
    case PBT_APMSUSPEND:
    case PBT_APMSTANDBY:
        m_Suspended = true;
        break;
    case PBT_APMRESUMECRITICAL:
        m_Suspended = false;
        return EventCode::Resume;
    case PBT_APMRESUMESUSPEND:
    case PBT_APMRESUMESTANDBY:
    case PBT_APMRESUMEAUTOMATIC:
        if (std::exchange(m_Suspended, false))
            return EventCode::Resume;
        break;
    case PBT_APMPOWERSTATUSCHANGE:
        if (PowerStatusChanged())
            return EventCode::PowerSourceChanged;
        break;
    }
    return std::nullopt;
}

bool PowerMonitor::PowerStatusChanged()
{
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status))
        return false;
    const auto current = ReadPadded<uint32_t>(AsBytes(status));
    return std::exchange(m_LastPowerStatus, current) != current;
}

} // namespace tavrix
