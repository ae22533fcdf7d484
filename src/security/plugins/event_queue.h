#pragma once

#include "base/win32.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/lock.h"
#include "base/named_objects.h"
#include "base/wipe.h"
#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

class AdapterEntry;

struct KmmdlEventRecord {
    std::weak_ptr<AdapterEntry> adapter = {};
    uint32_t session = 0;                       // The adapter's key session when the event was posted.
    SecretBytes data = {};                      // Shown to the plug-ins with the event.
    SecretBytes frame = {};                     // Fetched by the active plug-in.
    const CKmmdlPluginIf* originator = nullptr; // Of a user-interface completion; only compared.
};

// Which events of an adapter give way when it needs room, from the first to go.
enum class EventPriority {
    Copy,  // A probe request or a driver event, handed on as it came.
    Frame, // A received frame, or a client's arrival at the access point.
    Kept,  // A link or key-exchange event, or one of the adapter's own connection steps.
};

// What becomes of an event that is still queued when its adapter's session ends.
enum class AtSessionEnd {
    Drop,           // Dropped and wiped: it was for that session's plug-ins alone.
    KeepForContext, // A link-up: the last one stays without its data, so the context ends as the events leave it.
    KeepForLasting, // How the session ended: still told to the plug-ins that outlive sessions.
};

struct EventKind {
    EventPriority priority;
    AtSessionEnd atSessionEnd = AtSessionEnd::Drop;
};

// Far above what connections and a busy access point post while the host's thread keeps up, so that only a flood
// behind a slow plug-in reaches them.
inline constexpr size_t kMaxQueuedEvents = 256;
inline constexpr size_t kMaxQueuedBytes = 1024 * 1024; // Of event data and frames.
inline constexpr ULONGLONG kDropTraceIntervalMs = 1000;
// Anyone in range can make the access point post link-ups and frames, so each adapter with events queued has an equal
// share of both bounds, and a flood on one adapter leaves the others' connections alone.

// The events on their way to the host's thread. It owns their records, and a message carries only a serial number, so
// one that is forged, lost or never read neither leaks a record nor makes one up. Safe from any thread.
class EventQueue {
public:
    struct Entry {
        LPARAM serial;
        UINT message;
        EventKind kind;
        KmmdlEventRecord record;
    };

    // Events go to the calling thread from now until Close.
    void Open();
    void Close();

    // False when the record was dropped. Past a bound, an adapter within its share takes room from those over theirs,
    // and any other from its own events of a lower priority. When that is not enough the record goes, and nothing else
    // has gone for it.
    bool Post(UINT message, EventKind kind, KmmdlEventRecord record);
    // Deals with the adapter's events that were posted before this session as their kind says, or drops all of its
    // events when the adapter goes.
    void EndSession(const std::weak_ptr<AdapterEntry>& adapter, uint32_t session, bool adapterGoes);
    // The oldest event, if it was posted no later than the message with this serial number.
    std::optional<Entry> TakeUpTo(LPARAM serial);
    bool IsEmpty();
    void Clear();
    // Traces the drops that wait for their second once it has come. How long until then, while some still wait.
    std::optional<DWORD> TraceWaitingDrops();

private:
    struct Holding;

    bool Queue(UINT message, EventKind kind, KmmdlEventRecord record);
    // The serial numbers of the entries that are to give way for the record, or none when it cannot be queued.
    std::optional<std::vector<LPARAM>> FindRoom(EventPriority priority, const KmmdlEventRecord& record) const;
    void Drop(std::vector<LPARAM> serials);
    std::deque<Entry>::iterator Erase(std::deque<Entry>::iterator entry);
    // How long until drops may be traced again.
    DWORD DropTraceWait() const;
    void TraceDrops(bool evenWithinTheSecond = false);

    CQ17CriticalSection m_Lock;
    std::deque<Entry> m_Entries;
    size_t m_Bytes = 0;
    LPARAM m_LastSerial = 0;
    DWORD m_Thread = 0;
    bool m_Closed = false;
    ULONG m_UntracedDrops = 0;
    std::optional<ULONGLONG> m_LastDropTrace;
};

// The received frame that is on offer to a plug-in, with the session it came in. Safe from any thread.
class PendingPacket {
public:
    // False, and the frame is wiped, when its session has ended.
    bool Offer(const AdapterEntry& adapter, uint32_t session, SecretBytes frame);
    // Waits for the frame to be fetched, or withdrawn at its session's end, and withdraws it either way. False when the
    // wait timed out.
    bool AwaitFetch(DWORD timeoutMs);
    // Wipes the adapter's frame if it is on offer from a session that has ended, or from any when the adapter goes. A
    // fetch under way has ended when this returns.
    void Withdraw(const AdapterEntry& adapter, bool adapterGoes);
    HRESULT Fetch(const AdapterEntry& adapter, MutableByteSpan buffer, uint64_t& length);

private:
    bool IsOnOffer(const AdapterEntry& adapter) const;
    void Clear();

    CQ17CriticalSection m_Lock;
    const AdapterEntry* m_Adapter = nullptr;
    uint32_t m_Session = 0;
    SecretBytes m_pPendingPacket;
    Event m_hRxEvent{ResetMode::Auto};
};

} // namespace tavrix
