#include "security/plugins/event_queue.h"

#include "base/trace.h"

namespace tavrix {

void EventQueue::Open()
{
    // A thread has no message queue until it first looks at one.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    CAutoLock lock(m_Lock);
    m_Thread = GetCurrentThreadId();
}

void EventQueue::Close()
{
    CAutoLock lock(m_Lock);
    m_Closed = true;
}

bool EventQueue::Post(UINT message, KmmdlEventRecord record)
{
    CAutoLock lock(m_Lock);
    if (m_Thread == 0 || m_Closed)
        return false;
    m_Entries.push_back({++m_LastSerial, message, std::move(record)});
    if (PostThreadMessageA(m_Thread, message, 0, m_LastSerial))
        return true;
    m_Entries.pop_back();
    return false;
}

std::optional<EventQueue::Entry> EventQueue::TakeUpTo(LPARAM serial)
{
    CAutoLock lock(m_Lock);
    if (m_Entries.empty() || m_Entries.front().serial > serial)
        return std::nullopt;
    Entry entry = std::move(m_Entries.front());
    m_Entries.pop_front();
    return entry;
}

bool EventQueue::IsEmpty()
{
    CAutoLock lock(m_Lock);
    return m_Entries.empty();
}

void EventQueue::Clear()
{
    CAutoLock lock(m_Lock);
    m_Entries.clear();
}

void PendingPacket::Offer(const AdapterEntry& adapter, SecretBytes frame)
{
    CAutoLock lock(m_Lock);
    m_Adapter = &adapter;
    m_pPendingPacket = std::move(frame);
    m_hRxEvent.Reset();
}

bool PendingPacket::Withdraw(DWORD timeoutMs)
{
    const bool fetched = m_hRxEvent.Wait(timeoutMs);
    CAutoLock lock(m_Lock);
    m_Adapter = nullptr;
    m_pPendingPacket = SecretBytes();
    return fetched;
}

HRESULT PendingPacket::Fetch(const AdapterEntry& adapter, MutableByteSpan buffer, uint64_t& length)
{
    CAutoLock lock(m_Lock);
    if (m_Adapter != &adapter || !m_hRxEvent) {
        TRACE_FAILURE("KMMDL:RxPacket- m_pPendingPacket && m_hRxEvent is false!\r\n");
        return E_FAIL;
    }
    if (m_pPendingPacket.size() > buffer.size()) {
        TRACE_FAILURE("m_pPendingPacket->dwPacketSize <= *pLen is false!\r\n");
        return E_FAIL;
    }
    length = CopyBytes(buffer, m_pPendingPacket);
    m_hRxEvent.Set();
    return S_OK;
}

} // namespace tavrix
