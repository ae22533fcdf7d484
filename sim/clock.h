#pragma once

#include "sim/log.h"
#include "sim/module.h"

#include <atomic>

namespace sim {

// The DLL's sense of time. It pauses through WaitForMultipleObjectsEx and times through WaitForSingleObjectEx, and
// uses neither for anything else. A change applies to the waits that begin after it.
class Clock {
public:
    explicit Clock(Module& module);

    // Pauses are 100 times shorter unless told otherwise; 1 is real time.
    void SpeedUpPauses(DWORD factor) { m_PauseFactor = factor; }
    // Timers run in real time unless told otherwise.
    void SpeedUpTimers(DWORD factor) { m_TimerFactor = factor; }

    // The lengths the DLL asked for, in milliseconds, logged as each wait begins.
    Log<DWORD> pauses;
    Log<DWORD> timers;

private:
    std::atomic<DWORD> m_PauseFactor = 100;
    std::atomic<DWORD> m_TimerFactor = 1;
};

} // namespace sim
