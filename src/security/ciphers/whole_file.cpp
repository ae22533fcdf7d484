#include "security/ciphers/whole_file.h"

namespace tavrix {

UniqueHandle OpenExistingFile(const std::string& path)
{
    return UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

UniqueHandle CreateNewFile(const std::string& path, DWORD access)
{
    return UniqueHandle(CreateFileA(path.c_str(), access, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::optional<DWORD> WholeFileSize(const UniqueHandle& file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || static_cast<uint64_t>(size.QuadPart) > kMaxEncrypterInput)
        return std::nullopt;
    return size.LowPart;
}

std::optional<SecretBytes> ReadWholeFile(const UniqueHandle& file, DWORD size)
{
    SecretBytes bytes(size);
    DWORD read = 0;
    if (size != 0 && (!ReadFile(file.Get(), bytes.data(), size, &read, nullptr) || read != size))
        return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const UniqueHandle& file, ByteSpan bytes)
{
    DWORD written = 0;
    return file &&
           (bytes.empty() ||
            WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) &&
           written == bytes.size();
}

} // namespace tavrix
