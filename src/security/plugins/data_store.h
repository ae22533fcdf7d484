#pragma once

#include "base/win32.h"

#include <map>
#include <string>

#include "base/lock.h"
#include "security/plugins/buffer.h"

namespace tavrix {

// What plug-ins keep beyond a connection, cached keys among it. Safe from any thread.
class PluginDataStore {
public:
    static std::string KeyOf(uint32_t id, const char* key1, const char* key2);

    // E_FAIL when the key is taken.
    HRESULT Store(const std::string& key, ByteSpan data);
    HRESULT Remove(const std::string& key);
    // Reports the entry's size also when the buffer is missing or too short.
    HRESULT Retrieve(const std::string& key, MutableByteSpan buffer, uint32_t& size);

private:
    CQ17CriticalSection m_Lock;
    std::map<std::string, CBuffer> m_Entries;
};

} // namespace tavrix
