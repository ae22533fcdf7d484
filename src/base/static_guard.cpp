// The compiler's guards of function-local statics. The runtime's own go through its POSIX thread layer, which takes a
// thread-local slot and two handles at every load of the module and never gives them back.

#include "base/win32.h"

#include <cxxabi.h>

#include <atomic>

namespace {

// The compiled code itself tests the first byte; the rest is the runtime's.
enum GuardByte { kDone, kBusy };

constinit SRWLOCK g_Lock = SRWLOCK_INIT;
constinit CONDITION_VARIABLE g_Finished = CONDITION_VARIABLE_INIT;

std::atomic_ref<uint8_t> Flag(__cxxabiv1::__guard* guard, GuardByte byte)
{
    return std::atomic_ref(reinterpret_cast<uint8_t*>(guard)[byte]);
}

void Finish(__cxxabiv1::__guard* guard, bool done)
{
    AcquireSRWLockExclusive(&g_Lock);
    Flag(guard, kDone) = done;
    Flag(guard, kBusy) = false;
    ReleaseSRWLockExclusive(&g_Lock);
    WakeAllConditionVariable(&g_Finished);
}

} // namespace

// Nonzero when the caller is the one to construct the object.
extern "C" int __cxa_guard_acquire(__cxxabiv1::__guard* guard)
{
    AcquireSRWLockExclusive(&g_Lock);
    while (Flag(guard, kBusy))
        SleepConditionVariableSRW(&g_Finished, &g_Lock, INFINITE, 0);
    const bool construct = !Flag(guard, kDone);
    Flag(guard, kBusy) = construct;
    ReleaseSRWLockExclusive(&g_Lock);
    return construct;
}

extern "C" void __cxa_guard_release(__cxxabiv1::__guard* guard) noexcept
{
    Finish(guard, true);
}

extern "C" void __cxa_guard_abort(__cxxabiv1::__guard* guard) noexcept
{
    Finish(guard, false);
}
