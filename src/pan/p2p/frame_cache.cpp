#include "pan/p2p/frame_cache.h"

namespace tavrix {

CFrameCache::PutResult CFrameCache::Put(const MacAddress& peer, ByteSpan frame)
try {
    if (frame.empty())
        return PutResult::EmptyFrame;
    Bytes copy(frame.begin(), frame.end());
    if (const auto known = std::ranges::find(m_Entries, peer, &Entry::peer); known != m_Entries.end()) {
        known->frame = std::move(copy);
        return PutResult::Stored;
    }
    // Room for all, so that nothing is lost once the oldest has made way.
    m_Entries.reserve(kCapacity);
    if (m_Entries.size() == kCapacity)
        m_Entries.erase(m_Entries.begin());
    m_Entries.push_back({peer, std::move(copy)});
    return PutResult::Stored;
} catch (const std::bad_alloc&) {
    return PutResult::OutOfMemory;
}

std::optional<ByteSpan> CFrameCache::GetByMac(const MacAddress& peer) const
{
    const auto known = std::ranges::find(m_Entries, peer, &Entry::peer);
    if (known == m_Entries.end())
        return std::nullopt;
    return known->frame;
}

} // namespace tavrix
