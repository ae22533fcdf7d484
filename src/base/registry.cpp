#include "base/registry.h"

#include "base/byte_stream.h"
#include "base/system_text.h"
#include "base/text.h"

#include <cstring>

namespace tavrix {
namespace {

constexpr std::initializer_list<DWORD> kTextTypes = {REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ};
constexpr DWORD kMaxNameSize = 16384;

} // namespace

// FNV-1a, over 64 bits.
class RegistryKey::DigestState {
public:
    void Add(ByteSpan bytes)
    {
        for (const uint8_t byte : bytes)
            m_Value = (m_Value ^ byte) * kPrime;
    }
    void Add(uint32_t number) { Add(AsBytes(number)); }
    uint64_t Value() const { return m_Value; }

private:
    static constexpr uint64_t kPrime = 0x100000001B3;
    uint64_t m_Value = 0xCBF29CE484222325;
};

RegistryKey RegistryKey::OpenUnder(HKEY parent, const std::string& path, REGSAM access)
{
    // An empty path would open the parent itself: the whole machine key, for a record whose key was never found.
    RegistryKey key;
    key.m_OpenError =
        path.empty() ? ERROR_FILE_NOT_FOUND : RegOpenKeyExA(parent, path.c_str(), 0, access, key.m_Key.Put());
    return key;
}

RegistryKey RegistryKey::Open(const std::string& path, REGSAM access)
{
    return OpenUnder(HKEY_LOCAL_MACHINE, path, access);
}

RegistryKey RegistryKey::Create(const std::string& path, REGSAM access)
{
    RegistryKey key;
    key.m_OpenError = path.empty() || path.front() == '\\'
                          ? ERROR_BAD_PATHNAME
                          : RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            access, nullptr, key.m_Key.Put(), nullptr);
    return key;
}

RegistryKey RegistryKey::OpenSubkey(const std::string& name, REGSAM access) const
{
    return OpenUnder(Get(), name, access);
}

RegistryValue<Bytes> RegistryKey::Read(const char* name, size_t maxSize, std::initializer_list<DWORD> types,
                                       TextForm form) const
{
    using Result = RegistryValue<Bytes>;
    if (!m_Key)
        return Result::Failure(m_OpenError);

    const std::wstring wideName = form == TextForm::Wide ? ToWide(name) : std::wstring();
    const auto query = [&](DWORD& type, BYTE* data, DWORD& size) {
        return form == TextForm::Wide ? RegQueryValueExW(Get(), wideName.c_str(), nullptr, &type, data, &size)
                                      : RegQueryValueExA(Get(), name, nullptr, &type, data, &size);
    };
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (const LSTATUS error = query(type, nullptr, size))
        return Result::Failure(error);
    if (size > maxSize)
        return Result::Failure(ERROR_MORE_DATA);

    // One spare character: the system may add the terminator that a stored text lacks.
    Bytes bytes(size + (form == TextForm::Wide ? sizeof(wchar_t) : sizeof(char)));
    size = static_cast<DWORD>(bytes.size());
    if (const LSTATUS error = query(type, bytes.data(), size))
        return Result::Failure(error);
    if (types.size() != 0 && std::ranges::find(types, type) == types.end())
        return Result::Failure(ERROR_UNSUPPORTED_TYPE);
    bytes.resize(std::min<size_t>(size, maxSize));
    return bytes;
}

RegistryValue<uint32_t> RegistryKey::ReadNumber(const char* name) const
{
    const auto bytes = Read(name, sizeof(uint32_t), {REG_DWORD, REG_BINARY});
    if (!bytes)
        return RegistryValue<uint32_t>::Failure(bytes.Error());
    return ReadPadded<uint32_t>(*bytes);
}

RegistryValue<std::string> RegistryKey::ReadText(const char* name, size_t maxSize) const
{
    const auto bytes = Read(name, maxSize, kTextTypes);
    if (!bytes)
        return RegistryValue<std::string>::Failure(bytes.Error());
    return std::string(TextOf(*bytes));
}

RegistryValue<std::wstring> RegistryKey::ReadWideText(const char* name, size_t maxCharacters) const
{
    const auto bytes = Read(name, maxCharacters * sizeof(wchar_t), kTextTypes, TextForm::Wide);
    if (!bytes)
        return RegistryValue<std::wstring>::Failure(bytes.Error());
    std::wstring characters(bytes->size() / sizeof(wchar_t), L'\0');
    std::memcpy(characters.data(), bytes->data(), characters.size() * sizeof(wchar_t));
    return std::wstring(TextOf(std::span<const wchar_t>(characters)));
}

RegistryValue<Bytes> RegistryKey::ReadBytes(const char* name, size_t maxSize) const
{
    return Read(name, maxSize, {});
}

bool RegistryKey::HasValue(const char* name) const
{
    return m_Key && RegQueryValueExA(Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::vector<std::string> RegistryKey::SubkeyNames() const
{
    std::vector<std::string> names;
    std::string buffer(kMaxNameSize, '\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = kMaxNameSize;
        if (RegEnumKeyExA(Get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.push_back(buffer.substr(0, length));
    }
}

uint64_t RegistryKey::Digest(unsigned depth) const
{
    DigestState digest;
    AddToDigest(digest, depth);
    return digest.Value();
}

void RegistryKey::AddToDigest(DigestState& digest, unsigned depth) const
{
    DWORD count = 0;
    DWORD maxNameLength = 0;
    DWORD maxDataSize = 0;
    LSTATUS error = m_Key ? RegQueryInfoKeyA(Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                             &maxNameLength, &maxDataSize, nullptr, nullptr)
                          : m_OpenError;
    std::string name(maxNameLength + 1, '\0');
    Bytes data(maxDataSize);
    for (DWORD index = 0; error == ERROR_SUCCESS && index < count; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        error = RegEnumValueA(Get(), index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (error != ERROR_SUCCESS)
            break;
        digest.Add(TextBytes(std::string_view(name.data(), nameLength)));
        digest.Add(type);
        digest.Add(size);
        digest.Add(ByteSpan(data.data(), size));
    }
    // Also a value that changed while the key was read: the next reading tells.
    digest.Add(static_cast<uint32_t>(error));
    if (depth == 0 || !m_Key)
        return;
    for (const std::string& subkey : SubkeyNames()) {
        digest.Add(TextBytes(subkey));
        OpenSubkey(subkey).AddToDigest(digest, depth - 1);
    }
}

bool RegistryKey::WriteBytes(const char* name, ByteSpan bytes, DWORD type) const
{
    // The system looks at the byte after a text that is stored without its terminator.
    SecretBytes padded = ToSecretBytes(bytes);
    padded.push_back(0);
    return m_Key &&
           RegSetValueExA(Get(), name, 0, type, padded.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
}

bool RegistryKey::WriteNumber(const char* name, uint32_t value) const
{
    return WriteBytes(name, AsBytes(value), REG_DWORD);
}

bool RegistryKey::WriteText(const char* name, std::string_view text) const
{
    return WriteBytes(name, ByteWriter().WriteBytes(TextBytes(text)).WriteU8(0).Written(), REG_SZ);
}

bool RegistryKey::WriteTextList(const char* name, const std::vector<std::string>& texts) const
{
    ByteWriter list;
    for (const std::string& text : texts) {
        if (!text.empty())
            list.WriteBytes(TextBytes(text)).WriteU8(0);
    }
    // An empty list ends in two NULs like any other, which is what readers look for.
    if (list.Written().empty())
        list.WriteU8(0);
    return WriteBytes(name, list.WriteU8(0).Written(), REG_MULTI_SZ);
}

bool RegistryKey::DeleteValue(const char* name) const
{
    return m_Key && RegDeleteValueA(Get(), name) == ERROR_SUCCESS;
}

} // namespace tavrix
