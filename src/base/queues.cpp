#include "base/queues.h"

namespace tavrix {

void CMsgQueue::Add(UINT message, WPARAM wParam, LPARAM lParam)
{
    CAutoLock lock(m_Lock);
    m_Entries.push_back({message, wParam, lParam});
}

bool CMsgQueue::FindAndRemove(UINT message, WPARAM wParam, LPARAM lParam, bool remove)
{
    CAutoLock lock(m_Lock);
    const auto entry = std::ranges::find(m_Entries, Entry{message, wParam, lParam});
    if (entry == m_Entries.end())
        return false;
    if (remove)
        m_Entries.erase(entry);
    return true;
}

bool CMsgQueue::FindAndRemove(const MSG& message, bool remove)
{
    return FindAndRemove(message.message, message.wParam, message.lParam, remove);
}

void CMsgQueue::Clear()
{
    CAutoLock lock(m_Lock);
    m_Entries.clear();
}

HRESULT CPacketList::AddPacket(ByteSpan frame)
{
    if (frame.empty())
        return E_FAIL;
    CAutoLock lock(m_Lock);
    m_Packets.push_back(ToSecretBytes(frame));
    return S_OK;
}

std::optional<SecretBytes> CPacketList::GetPacket()
{
    CAutoLock lock(m_Lock);
    if (m_Packets.empty())
        return std::nullopt;
    SecretBytes packet = std::move(m_Packets.front());
    m_Packets.pop_front();
    return packet;
}

void CPacketList::RemoveAllPackets()
{
    CAutoLock lock(m_Lock);
    m_Packets.clear();
}

} // namespace tavrix
