#pragma once

#include "base/win32.h"

#include <deque>
#include <memory>
#include <optional>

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

// Which events give way when the queue is full, from the first to go.
enum class EventPriority {
    Copy,  // A probe request or a driver event, handed on as it came.
    Frame, // A received frame, or a client's arrival at the access point.
    Kept,  // A link or key-exchange event: goes beyond the bounds, up to its adapter's own.
};

// Far above what connections and a busy access point post while the host's thread keeps up, so that only a flood
// behind a slow plug-in reaches them.
inline constexpr size_t kMaxQueuedEvents = 256;
inline constexpr size_t kMaxQueuedBytes = 1024 * 1024; // Of event data and frames.
inline constexpr ULONGLONG kDropTraceIntervalMs = 1000;
// Anyone in range can make the access point post link-ups, so past the bounds an adapter holds at most this many link
// and key events, and a flood on one adapter leaves the others' connections alone.
inline constexpr size_t kMaxKeptEventsPerAdapter = 256;
inline constexpr size_t kMaxKeptBytesPerAdapter = 1024 * 1024;

// The events on their way to the host's thread. It owns their records, and a message carries only a serial number, so
// one that is forged, lost or never read neither leaks a record nor makes one up. Safe from any thread.
class EventQueue {
public:
    struct Entry {
        LPARAM serial;
        UINT message;
        EventPriority priority;
        KmmdlEventRecord record;
    };

    // Events go to the calling thread from now until Close.
    void Open();
    void Close();

    // False when the record was dropped. Past a bound, older events of a lower priority make room, or the record goes.
    bool Post(UINT message, EventPriority priority, KmmdlEventRecord record);
    // Drops and wipes the adapter's events that were posted for another of its sessions.
    void DropStale(const std::weak_ptr<AdapterEntry>& adapter, uint32_t session);
    // The oldest event, if it was posted no later than the message with this serial number.
    std::optional<Entry> TakeUpTo(LPARAM serial);
    bool IsEmpty();
    void Clear();

private:
    bool Queue(UINT message, EventPriority priority, KmmdlEventRecord record);
    bool Fits(size_t size) const;
    bool MakeRoom(EventPriority priority, const KmmdlEventRecord& record);
    bool KeptFits(const KmmdlEventRecord& record) const;
    std::deque<Entry>::iterator Erase(std::deque<Entry>::iterator entry);
    void TraceDrops();

    CQ17CriticalSection m_Lock;
    std::deque<Entry> m_Entries;
    size_t m_Bytes = 0;
    LPARAM m_LastSerial = 0;
    DWORD m_Thread = 0;
    bool m_Closed = false;
    ULONG m_UntracedDrops = 0;
    std::optional<ULONGLONG> m_LastDropTrace;
};

// The received frame that is on offer to a plug-in. Safe from any thread.
class PendingPacket {
public:
    void Offer(const AdapterEntry& adapter, SecretBytes frame);
    // Waits for the frame to be fetched and withdraws it either way.
    bool Withdraw(DWORD timeoutMs);
    HRESULT Fetch(const AdapterEntry& adapter, MutableByteSpan buffer, uint64_t& length);

private:
    CQ17CriticalSection m_Lock;
    const AdapterEntry* m_Adapter = nullptr;
    SecretBytes m_pPendingPacket;
    Event m_hRxEvent{ResetMode::Auto};
};

} // namespace tavrix
