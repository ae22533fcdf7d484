#pragma once

#include "base/win32.h"

namespace sim {

// How long something that must happen may take on a busy machine.
inline constexpr DWORD kPatienceMs = 15000;

// False when the condition has not come true in time.
template <class Condition>
[[nodiscard]] bool WaitUntil(Condition condition, DWORD timeoutMs = kPatienceMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(1);
    }
    return true;
}

} // namespace sim
