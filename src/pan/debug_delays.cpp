#include "pan/debug_delays.h"

#include "base/win32.h"

#include <shlwapi.h>

namespace tavrix {

bool EnableDebugDelays(const char* key)
{
    char path[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    if (!key || length == 0 || length >= MAX_PATH || !PathStripToRootA(path) || !PathAppendA(path, "DebugDelays.ini"))
        return false;
    return GetPrivateProfileIntA("DebugDelays", key, 0, path) != 0;
}

} // namespace tavrix
