#pragma once

#include "base/win32.h"

#include <string>
#include <string_view>

namespace tavrix {

// Narrow text is in the ANSI code page unless the caller names another.
std::string ToNarrow(std::wstring_view text, UINT codePage = CP_ACP);
std::wstring ToWide(std::string_view text, UINT codePage = CP_ACP);

// The registry's form: braces and upper-case digits.
std::string GuidToString(const GUID& guid);

// The system's message for a Win32 error; empty when it has none.
std::string SystemMessage(DWORD error);

} // namespace tavrix
