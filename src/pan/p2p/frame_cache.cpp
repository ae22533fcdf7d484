#include "pan/p2p/frame_cache.h"

namespace tavrix {

bool CFrameCache::Put(const MacAddress& peer, ByteSpan frame)
{
    if (frame.empty())
        return false;
    Bytes copy(frame.begin(), frame.end());
    if (const auto known = std::ranges::find(m_Entries, peer, &Entry::peer); known != m_Entries.end()) {
        known->frame = std::move(copy);
        return true;
    }
    if (m_Entries.size() == kCapacity)
        m_Entries.erase(m_Entries.begin());
    m_Entries.push_back({peer, std::move(copy)});
    return true;
}

std::optional<ByteSpan> CFrameCache::GetByMac(const MacAddress& peer) const
{
    const auto known = std::ranges::find(m_Entries, peer, &Entry::peer);
    if (known == m_Entries.end())
        return std::nullopt;
    return known->frame;
}

} // namespace tavrix
