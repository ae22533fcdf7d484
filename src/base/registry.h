#pragma once

#include "base/win32.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/handles.h"

namespace tavrix {

// The outcome of a registry read: the value, or the error that tells an absent value from an unreadable one.
template <typename T>
class RegistryValue : public std::optional<T> {
public:
    RegistryValue(T value) : std::optional<T>(std::move(value)) {}
    static RegistryValue Failure(LSTATUS error) { return RegistryValue(std::nullopt, error); }

    LSTATUS Error() const { return m_Error; }
    bool IsAbsent() const { return m_Error == ERROR_FILE_NOT_FOUND; }

private:
    RegistryValue(std::nullopt_t, LSTATUS error) : m_Error(error) {}
    LSTATUS m_Error = ERROR_SUCCESS;
};

// An open registry key. On one that did not open, every operation fails with the error of the opening.
class RegistryKey {
public:
    static constexpr size_t kMaxValueSize = 64 * 1024;

    // Paths are under HKEY_LOCAL_MACHINE.
    static RegistryKey Open(const std::string& path, REGSAM access = KEY_READ);
    static RegistryKey Create(const std::string& path, REGSAM access = KEY_WRITE);
    explicit RegistryKey(UniqueKey key) : m_Key(std::move(key)) {}
    RegistryKey OpenSubkey(const std::string& name, REGSAM access = KEY_READ) const;

    explicit operator bool() const { return static_cast<bool>(m_Key); }
    HKEY Get() const { return m_Key.Get(); }
    LSTATUS OpenError() const { return m_OpenError; }

    // A stored value of more than maxSize bytes fails with ERROR_MORE_DATA. Texts need not be stored terminated; of a
    // list, ReadText gives the first.
    RegistryValue<uint32_t> ReadNumber(const char* name) const;
    RegistryValue<std::string> ReadText(const char* name, size_t maxSize = kMaxValueSize) const;
    // The text as it is stored, in UTF-16, with the terminator counted among its characters.
    RegistryValue<std::wstring> ReadWideText(const char* name, size_t maxCharacters) const;
    // The bytes of a value of any type.
    RegistryValue<Bytes> ReadBytes(const char* name, size_t maxSize = kMaxValueSize) const;
    bool HasValue(const char* name) const;
    std::vector<std::string> SubkeyNames() const;
    // Changes with any value of the key, and of its subkeys down to the depth given; what cannot be read counts by its
    // error. Two digests of different contents are equal only by a chance of one in 2^64.
    uint64_t Digest(unsigned depth) const;

    bool WriteNumber(const char* name, uint32_t value) const;
    bool WriteText(const char* name, std::string_view text) const;
    // Leaves out empty texts, which would end the list.
    bool WriteTextList(const char* name, const std::vector<std::string>& texts) const;
    bool WriteBytes(const char* name, ByteSpan bytes, DWORD type = REG_BINARY) const;
    bool DeleteValue(const char* name) const;

private:
    enum class TextForm { Ansi, Wide };

    class DigestState;

    RegistryKey() = default;
    static RegistryKey OpenUnder(HKEY parent, const std::string& path, REGSAM access);
    void AddToDigest(DigestState& digest, unsigned depth) const;
    RegistryValue<Bytes> Read(const char* name, size_t maxSize, std::initializer_list<DWORD> types,
                              TextForm form = TextForm::Ansi) const;

    UniqueKey m_Key;
    LSTATUS m_OpenError = ERROR_INVALID_HANDLE;
};

} // namespace tavrix
