#pragma once

#include "base/win32.h"

#include <deque>
#include <optional>

#include "base/lock.h"
#include "base/wipe.h"

namespace tavrix {

// The record of the messages that the module posted itself. A sender adds before it posts and a receiver acts only on
// what it can remove, so a message forged by another process, or posted before a Clear, is ignored.
class CMsgQueue {
public:
    void Add(UINT message, WPARAM wParam, LPARAM lParam);
    // Equal messages are matched oldest first.
    bool FindAndRemove(UINT message, WPARAM wParam, LPARAM lParam, bool remove = true);
    bool FindAndRemove(const MSG& message, bool remove = true);
    void Clear();

private:
    struct Entry {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Entry&) const = default;
    };

    CQ17CriticalSection m_Lock;
    std::deque<Entry> m_Entries;
};

// Received 802.1X frames, oldest first. Safe from any thread.
class CPacketList {
public:
    // E_FAIL for an empty frame.
    HRESULT AddPacket(ByteSpan frame);
    std::optional<SecretBytes> GetPacket();
    void RemoveAllPackets();

private:
    CQ17CriticalSection m_Lock;
    std::deque<SecretBytes> m_Packets;
};

} // namespace tavrix
