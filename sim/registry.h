#pragma once

#include "base/win32.h"
#include "sim/bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace sim {

// A key of the real registry by its path. Writing creates it, and throws when that fails.
class Key {
public:
    struct Value {
        DWORD type;
        Bytes data;
    };

    explicit Key(std::string path, HKEY root = HKEY_LOCAL_MACHINE) : m_Root(root), m_Path(std::move(path)) {}

    Key operator/(const std::string& subkey) const { return Key(m_Path + "\\" + subkey, m_Root); }
    const std::string& Path() const { return m_Path; }

    const Key& Create() const;
    const Key& Set(const std::string& name, DWORD type, ByteSpan data) const;
    const Key& SetText(const std::string& name, const std::string& text) const;
    // Stored as the system stores it, with every character.
    const Key& SetWideText(const std::string& name, std::wstring_view text) const;
    const Key& SetNumber(const std::string& name, uint32_t number) const;

    bool Exists() const;
    std::optional<Value> Get(const std::string& name) const;
    // Empty for a value of another type, too.
    std::optional<std::string> Text(const std::string& name) const;
    std::optional<uint32_t> Number(const std::string& name) const;

    void DeleteValue(const std::string& name) const;
    // With all that is below it.
    void Delete() const;

private:
    HKEY m_Root;
    std::string m_Path;
};

inline const Key kProductKey{"SOFTWARE\\Tavrix\\Wireless"};
inline const Key kNetworkClassKey{"SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}"};
inline const Key kConnectionsKey{"SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}"};

} // namespace sim
