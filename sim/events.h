#pragma once

#include "sim/handle.h"
#include "sim/log.h"
#include "sim/module.h"

#include <string>

namespace sim {

// The names of the events that the DLL pulsed, such as "Global\OLVAST_BIND_EVENT". A pulse reaches only those who are
// waiting at that instant, so they are noted at the call.
class PulseLog : public Log<std::string> {
public:
    explicit PulseLog(Module& module);

    size_t Count(const std::string& name) const;
    [[nodiscard]] bool WaitForPulse(const std::string& name, size_t count = 1) const;
};

// Waits on a named event as another program would; it is already waiting when the constructor returns.
class EventWaiter {
public:
    explicit EventWaiter(const std::string& name);
    ~EventWaiter();

    [[nodiscard]] bool Woke(DWORD timeoutMs = kPatienceMs) const;

private:
    Handle m_Event;
    Handle m_Waiting;
    Handle m_Woke;
    Handle m_Thread;
};

// The same, by tool.exe in a process of its own.
class WaitingProcess {
public:
    explicit WaitingProcess(const std::string& name);

    // Waits for the process to end, which it does by itself when its patience runs out.
    [[nodiscard]] bool Woke() const;

private:
    Handle m_Process;
};

// Whether an event of that name exists and is set. Consumes the signal of an auto-reset event.
bool IsEventSet(const std::string& name);
// False when there is no event of that name.
bool SetNamedEvent(const std::string& name);
bool ResetNamedEvent(const std::string& name);

} // namespace sim
