#pragma once

#include "base/win32.h"

#include <string>
#include <string_view>

namespace tavrix {

// Narrow text is in the ANSI code page throughout.
std::string ToNarrow(std::wstring_view text);
std::wstring ToWide(std::string_view text);

// The registry's form: braces and upper-case digits.
std::string GuidToString(const GUID& guid);

// The system's message for a Win32 error; empty when it has none.
std::string SystemMessage(DWORD error);

} // namespace tavrix
