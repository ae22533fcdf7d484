#pragma once

#include "base/win32.h"

#include <optional>
#include <string>

#include "base/handles.h"
#include "base/wipe.h"

// The files of the encrypters, read and written in one piece.

namespace tavrix {

// The largest input that the encrypters take, from a file or a buffer.
inline constexpr uint64_t kMaxEncrypterInput = 4294965293;

UniqueHandle OpenExistingFile(const std::string& path);
// Replaces a file of that name, and shares it with nobody.
UniqueHandle CreateNewFile(const std::string& path, DWORD access = GENERIC_WRITE);

// Nothing for a file that is too large.
std::optional<DWORD> WholeFileSize(const UniqueHandle& file);
std::optional<SecretBytes> ReadWholeFile(const UniqueHandle& file, DWORD size);
bool WriteWholeFile(const UniqueHandle& file, ByteSpan bytes);

} // namespace tavrix
