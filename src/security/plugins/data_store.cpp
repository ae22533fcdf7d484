#include "security/plugins/data_store.h"

namespace tavrix {

std::string PluginDataStore::KeyOf(uint32_t id, const char* key1, const char* key2)
{
    return std::string(key1) + key2 + std::to_string(id);
}

HRESULT PluginDataStore::Store(const std::string& key, ByteSpan data)
{
    CAutoLock lock(m_Lock);
    const auto [entry, added] = m_Entries.try_emplace(key, static_cast<uint32_t>(data.size()));
    if (!added)
        return E_FAIL;
    CopyBytes(entry->second.Get(), data);
    return S_OK;
}

HRESULT PluginDataStore::Remove(const std::string& key)
{
    CAutoLock lock(m_Lock);
    return m_Entries.erase(key) != 0 ? S_OK : E_FAIL;
}

HRESULT PluginDataStore::Retrieve(const std::string& key, MutableByteSpan buffer, uint32_t& size)
{
    CAutoLock lock(m_Lock);
    const auto entry = m_Entries.find(key);
    if (entry == m_Entries.end())
        return E_FAIL;
    size = entry->second.GetSize();
    if (!buffer.data() || buffer.size() < size)
        return E_FAIL;
    CopyBytes(buffer, entry->second.Get());
    return S_OK;
}

} // namespace tavrix
