#pragma once

#include "base/bytes.h"

namespace tavrix {

// The last frame of each of up to sixteen peers. It has no lock: the dispatcher's serialises its callers.
class CFrameCache {
public:
    static constexpr size_t kCapacity = 16;

    // A new peer takes the place of the one that came first. False for an empty frame.
    bool Put(const MacAddress& peer, ByteSpan frame);
    // Valid until the cache next changes.
    std::optional<ByteSpan> GetByMac(const MacAddress& peer) const;
    void Clear() { m_Entries.clear(); }

private:
    struct Entry {
        MacAddress peer;
        Bytes frame;
    };

    std::vector<Entry> m_Entries;
};

} // namespace tavrix
