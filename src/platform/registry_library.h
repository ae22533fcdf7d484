#pragma once

#include "base/win32.h"

#include <cstdint>
#include <string>

namespace tavrix {

// One registry key through the maker's registry helper library. Without the library every call fails.
class CRegApi {
public:
    CRegApi() = default;
    CRegApi(const CRegApi&) = delete;
    CRegApi& operator=(const CRegApi&) = delete;
    ~CRegApi() { CloseKey(); }

    bool OpenKey(HKEY root, const std::string& path, REGSAM access);
    void CloseKey();

    // The output changes only when the read succeeds. A text needs to fit a buffer of the given size.
    bool QueryValue(const char* name, std::string& text, size_t bufferSize = MAX_PATH) const;
    bool QueryValue(const char* name, uint32_t& number) const;
    bool SetValue(const char* name, uint32_t number) const;

private:
    void* m_Key = nullptr;
};

// One text through the library; empty when the key or the value is missing.
std::string ReadRegistryString(HKEY root, const std::string& path, const char* name);

} // namespace tavrix
