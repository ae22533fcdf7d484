#include "platform/registry_library.h"

#include "base/library.h"
#include "base/text.h"

namespace tavrix {
namespace {

struct RegistryLibrary {
    explicit RegistryLibrary(const Library& library)
    {
        library.Bind(openKey, "RegApiOpenKey");
        library.Bind(queryText, "RegApiQueryText");
        library.Bind(queryNumber, "RegApiQueryNumber");
        library.Bind(setNumber, "RegApiSetNumber");
        library.Bind(closeKey, "RegApiCloseKey");
    }

    bool IsComplete() const { return openKey && queryText && queryNumber && setNumber && closeKey; }

    LONG(WINAPI* openKey)(HKEY root, const char* path, REGSAM access, void** key);
    LONG(WINAPI* queryText)(void* key, const char* name, char* buffer, DWORD* size);
    LONG(WINAPI* queryNumber)(void* key, const char* name, DWORD* number);
    LONG(WINAPI* setNumber)(void* key, const char* name, DWORD number);
    LONG(WINAPI* closeKey)(void* key);
};

[[gnu::init_priority(102)]] LateBound<RegistryLibrary> g_Library("QvRegApi.dll");

} // namespace

bool CRegApi::OpenKey(HKEY root, const std::string& path, REGSAM access)
{
    CloseKey();
    void* key = nullptr;
    if (!g_Library->IsComplete() || g_Library->openKey(root, path.c_str(), access, &key) != ERROR_SUCCESS)
        return false;
    m_Key = key;
    return true;
}

void CRegApi::CloseKey()
{
    if (m_Key)
        g_Library->closeKey(std::exchange(m_Key, nullptr));
}

bool CRegApi::QueryValue(const char* name, std::string& text, size_t bufferSize) const
{
    std::string buffer(bufferSize, '\0');
    auto size = static_cast<DWORD>(bufferSize);
    if (!m_Key || g_Library->queryText(m_Key, name, buffer.data(), &size) != ERROR_SUCCESS)
        return false;
    text = TextOf(buffer);
    return true;
}

bool CRegApi::QueryValue(const char* name, uint32_t& number) const
{
    DWORD read = 0;
    if (!m_Key || g_Library->queryNumber(m_Key, name, &read) != ERROR_SUCCESS)
        return false;
    number = read;
    return true;
}

bool CRegApi::SetValue(const char* name, uint32_t number) const
{
    return m_Key && g_Library->setNumber(m_Key, name, number) == ERROR_SUCCESS;
}

std::string ReadRegistryString(HKEY root, const std::string& path, const char* name)
{
    CRegApi key;
    std::string text;
    if (key.OpenKey(root, path, KEY_READ))
        key.QueryValue(name, text);
    return text;
}

} // namespace tavrix
