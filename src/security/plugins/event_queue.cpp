#include "security/plugins/event_queue.h"

#include <algorithm>
#include <map>
#include <ranges>

#include "base/trace.h"
#include "security/plugins/adapter_entry.h"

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

// Session numbers only grow, and wrap. Two ends may overlap (a reset comes without the main lock), so the slower one
// must leave alone what was posted after the faster one had begun.
bool PostedBefore(uint32_t posted, uint32_t session)
{
    return static_cast<int32_t>(session - posted) > 0;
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

bool EventQueue::Post(UINT message, EventKind kind, KmmdlEventRecord record)
{
    CAutoLock lock(m_Lock);
    if (m_Thread == 0 || m_Closed)
        return false;
    const bool queued = Queue(message, kind, std::move(record));
    // Also reports drops that had to wait for their second.
    TraceDrops();
    return queued;
}

bool EventQueue::Queue(UINT message, EventKind kind, KmmdlEventRecord record)
{
    auto givingWay = FindRoom(kind.priority, record);
    if (!givingWay) {
        ++m_UntracedDrops;
        return false;
    }
    // Queued first, as only that can run out of memory: nothing is counted, posted or gives way for a record that is
    // then lost. The host's thread takes it only under the lock, so not before it is posted. Nothing past the post may
    // fail, or the caller would be told of a loss that did not happen.
    const size_t size = SizeOf(record);
    const LPARAM serial = m_LastSerial + 1;
    m_Entries.push_back({serial, message, kind, std::move(record)});
    if (!PostThreadMessageA(m_Thread, message, 0, serial)) {
        m_Entries.pop_back();
        ++m_UntracedDrops;
        return false;
    }
    m_LastSerial = serial;
    m_Bytes += size;
    Drop(std::move(*givingWay));
    return true;
}

struct EventQueue::Holding {
    size_t count = 0;
    size_t bytes = 0;
};

std::optional<std::vector<LPARAM>> EventQueue::FindRoom(EventPriority priority, const KmmdlEventRecord& record) const
{
    Holding total = {m_Entries.size() + 1, m_Bytes + SizeOf(record)};
    const auto fits = [&total] { return total.count <= kMaxQueuedEvents && total.bytes <= kMaxQueuedBytes; };
    std::vector<LPARAM> givingWay;
    if (fits())
        return givingWay;

    // What each adapter would hold, the poster with this record.
    std::map<std::weak_ptr<AdapterEntry>, Holding, std::owner_less<>> held;
    held[record.adapter] = {1, SizeOf(record)};
    for (const Entry& entry : m_Entries) {
        Holding& holding = held[entry.record.adapter];
        ++holding.count;
        holding.bytes += SizeOf(entry.record);
    }
    const Holding share = {kMaxQueuedEvents / held.size(), kMaxQueuedBytes / held.size()};
    const auto isOverShare = [&share](const Holding& holding) {
        return holding.count > share.count || holding.bytes > share.bytes;
    };
    const bool withinShare = !isOverShare(held[record.adapter]);

    for (const EventPriority expendable : {EventPriority::Copy, EventPriority::Frame, EventPriority::Kept}) {
        for (auto entry = m_Entries.begin(); entry != m_Entries.end() && !fits(); ++entry) {
            Holding& holding = held[entry->record.adapter];
            const bool own = IsSameAdapter(entry->record.adapter, record.adapter);
            const bool givesWay = withinShare ? !own && isOverShare(holding) : own && expendable < priority;
            if (entry->kind.priority != expendable || !givesWay)
                continue;
            givingWay.push_back(entry->serial);
            for (Holding* const counted : {&holding, &total}) {
                --counted->count;
                counted->bytes -= SizeOf(entry->record);
            }
        }
    }
    return fits() ? std::optional(std::move(givingWay)) : std::nullopt;
}

void EventQueue::Drop(std::vector<LPARAM> serials)
{
    std::ranges::sort(serials);
    std::erase_if(m_Entries, [&](const Entry& entry) {
        const bool drops = std::ranges::binary_search(serials, entry.serial);
        m_Bytes -= drops ? SizeOf(entry.record) : 0;
        return drops;
    });
    m_UntracedDrops += static_cast<ULONG>(serials.size());
}

void EventQueue::EndSession(const std::weak_ptr<AdapterEntry>& adapter, uint32_t session, bool adapterGoes)
{
    CAutoLock lock(m_Lock);
    // An adapter that goes takes along also what a reset that overtook its end has let in since.
    const auto isStale = [&](const Entry& entry) {
        return IsSameAdapter(entry.record.adapter, adapter) &&
               (adapterGoes || PostedBefore(entry.record.session, session));
    };
    const auto fateOf = [adapterGoes](const Entry& entry) {
        return adapterGoes ? AtSessionEnd::Drop : entry.kind.atSessionEnd;
    };
    const auto lastLinkUp = std::ranges::find_if(m_Entries | std::views::reverse, [&](const Entry& entry) {
        return isStale(entry) && fateOf(entry) == AtSessionEnd::KeepForContext;
    });
    const LPARAM keptLinkUp = lastLinkUp != std::ranges::rend(m_Entries) ? lastLinkUp->serial : 0;

    ULONG dropped = 0;
    for (auto entry = m_Entries.begin(); entry != m_Entries.end();) {
        if (!isStale(*entry) || fateOf(*entry) == AtSessionEnd::KeepForLasting) {
            ++entry;
        } else if (entry->serial == keptLinkUp) {
            m_Bytes -= entry->record.data.size();
            entry->record.data = SecretBytes();
            ++entry;
        } else {
            entry = Erase(entry);
            ++dropped;
        }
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
    m_UntracedDrops += static_cast<ULONG>(m_Entries.size());
    m_Entries.clear();
    m_Bytes = 0;
    // Nothing comes later that could trace them, and a queue is cleared only once.
    TraceDrops(true);
}

std::optional<DWORD> EventQueue::TraceWaitingDrops()
{
    CAutoLock lock(m_Lock);
    TraceDrops();
    return m_UntracedDrops != 0 ? std::optional(DropTraceWait()) : std::nullopt;
}

std::deque<EventQueue::Entry>::iterator EventQueue::Erase(std::deque<Entry>::iterator entry)
{
    m_Bytes -= SizeOf(entry->record);
    return m_Entries.erase(entry);
}

DWORD EventQueue::DropTraceWait() const
{
    if (!m_LastDropTrace)
        return 0;
    const ULONGLONG since = GetTickCount64() - *m_LastDropTrace;
    return since < kDropTraceIntervalMs ? static_cast<DWORD>(kDropTraceIntervalMs - since) : 0;
}

void EventQueue::TraceDrops(bool evenWithinTheSecond)
{
    if (m_UntracedDrops == 0 || (!evenWithinTheSecond && DropTraceWait() != 0))
        return;
    TRACE_FAILURE("PostKmmdlEventMessage- Event queue full, %lu event(s) dropped\n", m_UntracedDrops);
    m_UntracedDrops = 0;
    m_LastDropTrace = GetTickCount64();
}

bool PendingPacket::Offer(const AdapterEntry& adapter, uint32_t session, SecretBytes frame)
{
    CAutoLock lock(m_Lock);
    if (!adapter.InSession(session))
        return false;
    m_Adapter = &adapter;
    m_Session = session;
    m_pPendingPacket = std::move(frame);
    m_hRxEvent.Reset();
    return true;
}

bool PendingPacket::AwaitFetch(DWORD timeoutMs)
{
    const bool ended = m_hRxEvent.Wait(timeoutMs);
    CAutoLock lock(m_Lock);
    Clear();
    return ended;
}

void PendingPacket::Withdraw(const AdapterEntry& adapter, bool adapterGoes)
{
    CAutoLock lock(m_Lock);
    // A frame of a session that has begun since is not this end's to take, unless the adapter goes.
    if (m_Adapter != &adapter || (adapter.InSession(m_Session) && !adapterGoes))
        return;
    Clear();
    // The host's thread need not wait any longer.
    m_hRxEvent.Set();
}

HRESULT PendingPacket::Fetch(const AdapterEntry& adapter, MutableByteSpan buffer, uint64_t& length)
{
    CAutoLock lock(m_Lock);
    if (!IsOnOffer(adapter) || !m_hRxEvent) {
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

bool PendingPacket::IsOnOffer(const AdapterEntry& adapter) const
{
    // The session is looked at here, and not only when the frame was offered, as it may have ended since.
    return m_Adapter == &adapter && adapter.InSession(m_Session);
}

void PendingPacket::Clear()
{
    m_Adapter = nullptr;
    m_pPendingPacket = SecretBytes();
}

} // namespace tavrix
