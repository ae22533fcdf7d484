#pragma once

#include "base/win32.h"

#include <optional>
#include <string>

#include <lmcons.h>

#include "base/text.h"

namespace tavrix {

// The user whom the calling thread runs as.
inline std::optional<std::string> CallingUserName()
{
    char name[2 * UNLEN + 1] = {}; // A character may take two bytes.
    DWORD size = sizeof(name);
    if (!GetUserNameA(name, &size))
        return std::nullopt;
    return std::string(TextOf(name));
}

} // namespace tavrix
