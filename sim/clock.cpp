#include "sim/clock.h"

namespace sim {
namespace {

DWORD Shorten(DWORD milliseconds, DWORD factor)
{
    return milliseconds == INFINITE ? INFINITE : milliseconds / factor + (milliseconds % factor != 0);
}

} // namespace

Clock::Clock(Module& module)
{
    module.Hook("WaitForMultipleObjectsEx",
                [this](DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, BOOL alertable) {
                    const DWORD shortened = Shorten(milliseconds, m_PauseFactor);
                    pauses.Add(milliseconds);
                    return WaitForMultipleObjectsEx(count, handles, all, shortened, alertable);
                });
    module.Hook("WaitForSingleObjectEx", [this](HANDLE handle, DWORD milliseconds, BOOL alertable) {
        const DWORD shortened = Shorten(milliseconds, m_TimerFactor);
        timers.Add(milliseconds);
        return WaitForSingleObjectEx(handle, shortened, alertable);
    });
}

} // namespace sim
