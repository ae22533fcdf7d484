#include "base/call_gate.h"

namespace tavrix {

CallGate::Pass CallGate::Enter() const
{
    CAutoLock lock(m_State->lock);
    if (m_State->closed)
        return nullptr;
    ++m_State->calls;
    return Pass(m_State.get(), [state = m_State](void*) { Leave(*state); });
}

void CallGate::Leave(State& state)
{
    CAutoLock lock(state.lock);
    if (--state.calls == 0 && state.closed)
        state.drained.Set();
}

bool CallGate::Close() const
{
    CAutoLock lock(m_State->lock);
    if (m_State->calls == 0)
        m_State->drained.Set();
    return !std::exchange(m_State->closed, true);
}

bool CallGate::IsClosed() const
{
    CAutoLock lock(m_State->lock);
    return m_State->closed;
}

} // namespace tavrix
