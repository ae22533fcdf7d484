#include "adapters/abg/iapp_tokens.h"

#include "base/trace.h"

namespace tavrix {

std::shared_ptr<const IappTokens::Send> IappTokens::AddIappToken(uint64_t token)
{
    CAutoLock lock(m_Lock);
    for (uint32_t slot = 0; slot < m_Slots.size(); ++slot) {
        if (!m_Slots[slot])
            return m_Slots[slot] = std::make_shared<Send>(Send{slot, token});
    }
    TRACE_FAILURE("Error! -- No Token available for IAPP pkt transfer ");
    return nullptr;
}

uint64_t IappTokens::TakeIappToken(uint32_t slot)
{
    if (slot >= m_Slots.size()) {
        TRACE_SEVERE("Error! -- Token missing from IHV store. ");
        return 0;
    }
    CAutoLock lock(m_Lock);
    const auto send = std::exchange(m_Slots[slot], nullptr);
    if (!send)
        return 0;
    send->confirmed.Set();
    return send->token;
}

bool IappTokens::Withdraw(const Send& send)
{
    CAutoLock lock(m_Lock);
    const bool waiting = m_Slots[send.slot].get() == &send;
    if (waiting)
        m_Slots[send.slot].reset();
    return waiting;
}

} // namespace tavrix
