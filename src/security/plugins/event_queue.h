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
    SecretBytes data = {};                      // Shown to the plug-ins with the event.
    SecretBytes frame = {};                     // Fetched by the active plug-in.
    const CKmmdlPluginIf* originator = nullptr; // Of a user-interface completion; only compared.
};

// The events on their way to the host's thread. It owns their records, and a message carries only a serial number, so
// one that is forged, lost or never read neither leaks a record nor makes one up. Safe from any thread.
class EventQueue {
public:
    struct Entry {
        LPARAM serial;
        UINT message;
        KmmdlEventRecord record;
    };

    // Events go to the calling thread from now until Close.
    void Open();
    void Close();

    // False when the record was dropped.
    bool Post(UINT message, KmmdlEventRecord record);
    // The oldest event, if it was posted no later than the message with this serial number.
    std::optional<Entry> TakeUpTo(LPARAM serial);
    bool IsEmpty();
    void Clear();

private:
    CQ17CriticalSection m_Lock;
    std::deque<Entry> m_Entries;
    LPARAM m_LastSerial = 0;
    DWORD m_Thread = 0;
    bool m_Closed = false;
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
