#include "sim/registry.h"

#include "base/system_text.h"

#include <memory>
#include <stdexcept>

namespace sim {
namespace {

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using OpenedKey = std::unique_ptr<HKEY__, KeyCloser>;

OpenedKey Open(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    return OpenedKey(key);
}

} // namespace

const Key& Key::Create() const
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(m_Root, m_Path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create the key " + m_Path);
    RegCloseKey(key);
    return *this;
}

const Key& Key::Set(const std::string& name, DWORD type, ByteSpan data) const
{
    Create();
    // Windows stores the byte after an unterminated text when it is zero.
    const Bytes guarded = Bytes(data).AddU8(0xFF);
    const auto size = static_cast<DWORD>(data.size());
    if (RegSetValueExA(Open(m_Root, m_Path).get(), name.c_str(), 0, type, guarded.data(), size) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write " + name + " of " + m_Path);
    return *this;
}

const Key& Key::SetText(const std::string& name, const std::string& text) const
{
    return Set(name, REG_SZ, Bytes::FromText(text).AddU8(0));
}

const Key& Key::SetWideText(const std::string& name, std::wstring_view text) const
{
    Create();
    const std::wstring wideName = tavrix::ToWide(name);
    const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const std::wstring terminated(text);
    if (RegSetValueExW(Open(m_Root, m_Path).get(), wideName.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(terminated.c_str()), size) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write " + name + " of " + m_Path);
    return *this;
}

const Key& Key::SetNumber(const std::string& name, uint32_t number) const
{
    return Set(name, REG_DWORD, Bytes::Words({number}));
}

bool Key::Exists() const
{
    return Open(m_Root, m_Path) != nullptr;
}

std::optional<Key::Value> Key::Get(const std::string& name) const
{
    constexpr DWORD kLargestValue = 0x10000;
    Value value{REG_NONE, Bytes(kLargestValue)};
    DWORD size = kLargestValue;
    const OpenedKey key = Open(m_Root, m_Path);
    if (!key || RegQueryValueExA(key.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size))
        return std::nullopt;
    value.data.resize(size);
    return value;
}

std::optional<std::string> Key::Text(const std::string& name) const
{
    const auto value = Get(name);
    return value && value->type == REG_SZ ? std::optional(value->data.Text(0)) : std::nullopt;
}

std::optional<uint32_t> Key::Number(const std::string& name) const
{
    const auto value = Get(name);
    return value && value->type == REG_DWORD ? std::optional(value->data.U32(0)) : std::nullopt;
}

void Key::DeleteValue(const std::string& name) const
{
    RegDeleteKeyValueA(m_Root, m_Path.c_str(), name.c_str());
}

void Key::Delete() const
{
    RegDeleteTreeA(m_Root, m_Path.c_str());
}

} // namespace sim
