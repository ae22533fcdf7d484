#include "security/plugins/event_queue.h"

#include "base/trace.h"

namespace tavrix {
namespace {

size_t SizeOf(const KmmdlEventRecord& record)
{
    return record.data.size() + record.frame.size();
}

bool IsSameAdapter(const std::weak_ptr<AdapterEntry>& one, const std::weak_ptr<AdapterEntry>& other)
{
    return !one.owner_before(other) && !other.owner_before(one);
}

} // namespace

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

bool EventQueue::Post(UINT message, EventPriority priority, KmmdlEventRecord record)
{
    CAutoLock lock(m_Lock);
    if (m_Thread == 0 || m_Closed)
        return false;
    const bool queued = Queue(message, priority, std::move(record));
    // Also reports drops that had to wait for their second.
    TraceDrops();
    return queued;
}

bool EventQueue::Queue(UINT message, EventPriority priority, KmmdlEventRecord record)
{
    const size_t size = SizeOf(record);
    if (!MakeRoom(priority, record)) {
        ++m_UntracedDrops;
        return false;
    }
    m_Entries.push_back({++m_LastSerial, message, priority, std::move(record)});
    m_Bytes += size;
    if (PostThreadMessageA(m_Thread, message, 0, m_LastSerial))
        return true;
    Erase(std::prev(m_Entries.end()));
    return false;
}

void EventQueue::DropStale(const std::weak_ptr<AdapterEntry>& adapter, uint32_t session)
{
    CAutoLock lock(m_Lock);
    ULONG dropped = 0;
    for (auto entry = m_Entries.begin(); entry != m_Entries.end();) {
        const bool stale = IsSameAdapter(entry->record.adapter, adapter) && entry->record.session != session;
        entry = stale ? Erase(entry) : std::next(entry);
        dropped += stale;
    }
    if (dropped != 0)
        TRACE_INFO("KMMDL- Dropped %lu event(s) queued for an ended session\n", dropped);
}

std::optional<EventQueue::Entry> EventQueue::TakeUpTo(LPARAM serial)
{
    CAutoLock lock(m_Lock);
    if (m_Entries.empty() || m_Entries.front().serial > serial)
        return std::nullopt;
    Entry entry = std::move(m_Entries.front());
    m_Bytes -= SizeOf(entry.record);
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
    m_Bytes = 0;
}

bool EventQueue::Fits(size_t size) const
{
    return m_Entries.size() < kMaxQueuedEvents && m_Bytes + size <= kMaxQueuedBytes;
}

bool EventQueue::MakeRoom(EventPriority priority, const KmmdlEventRecord& record)
{
    const size_t size = SizeOf(record);
    for (const EventPriority expendable : {EventPriority::Copy, EventPriority::Frame}) {
        while (expendable < priority && !Fits(size)) {
            const auto oldest = std::ranges::find(m_Entries, expendable, &Entry::priority);
            if (oldest == m_Entries.end())
                break;
            Erase(oldest);
            ++m_UntracedDrops;
        }
    }
    return Fits(size) || (priority == EventPriority::Kept && KeptFits(record));
}

bool EventQueue::KeptFits(const KmmdlEventRecord& record) const
{
    size_t count = 0;
    size_t bytes = SizeOf(record);
    for (const Entry& entry : m_Entries) {
        if (entry.priority == EventPriority::Kept && IsSameAdapter(entry.record.adapter, record.adapter)) {
            ++count;
            bytes += SizeOf(entry.record);
        }
    }
    return count < kMaxKeptEventsPerAdapter && bytes <= kMaxKeptBytesPerAdapter;
}

std::deque<EventQueue::Entry>::iterator EventQueue::Erase(std::deque<Entry>::iterator entry)
{
    m_Bytes -= SizeOf(entry->record);
    return m_Entries.erase(entry);
}

void EventQueue::TraceDrops()
{
    if (m_UntracedDrops == 0)
        return;
    const ULONGLONG now = GetTickCount64();
    if (m_LastDropTrace && now - *m_LastDropTrace < kDropTraceIntervalMs)
        return;
    TRACE_FAILURE("PostKmmdlEventMessage- Event queue full, %lu event(s) dropped\n", m_UntracedDrops);
    m_UntracedDrops = 0;
    m_LastDropTrace = now;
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
