#pragma once

#include "base/bytes.h"

namespace tavrix {

// The last frame of each of up to sixteen peers. It has no lock: the dispatcher's serialises its callers.
class CFrameCache {
public:
    static constexpr size_t kCapacity = 16;

    enum class PutResult : uint32_t { Stored = 0, EmptyFrame = 13, OutOfMemory = 14 };

    // A new peer takes the place of the one that came first. What cannot be stored leaves the cache as it was.
    PutResult Put(const MacAddress& peer, ByteSpan frame);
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
