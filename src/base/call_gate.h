#pragma once

#include "base/win32.h"

#include <memory>

#include "base/lock.h"
#include "base/named_objects.h"

namespace tavrix {

// Counts the calls that use something, so that it is taken down only after the last of them. Entering never blocks.
// A copy is the same gate.
class CallGate {
public:
    // Held for the length of a call. Empty when the gate was closed.
    using Pass = std::shared_ptr<void>;

    Pass Enter() const;
    // False when it was closed already.
    bool Close() const;
    bool IsClosed() const;
    // True once the gate is closed and every pass is gone.
    bool WaitUntilDrained(DWORD timeoutMs) const { return m_State->drained.Wait(timeoutMs); }

private:
    struct State {
        CQ17CriticalSection lock;
        Event drained{ResetMode::Manual};
        size_t calls = 0;
        bool closed = false;
    };

    static void Leave(State& state);

    std::shared_ptr<State> m_State = std::make_shared<State>();
};

} // namespace tavrix
