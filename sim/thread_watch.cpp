/*
 * Counts the module's threads that are still running, without keeping them alive through handles.
 * Both hooked creation functions first spend allowance in MayStart, then let Note record the new
 * thread's id and creation time. Running later reopens each recorded thread by that pair.
 */
#include "sim/thread_watch.h"

#include "sim/handle.h"

#include <bit>
#include <process.h>

namespace sim {
namespace {

// Stays 0 when the times cannot be read. GetThreadTimes needs all four outputs, though one is
// wanted.
uint64_t CreationTime(HANDLE thread)
{
    FILETIME created = {};
    FILETIME unused = {};
    GetThreadTimes(thread, &created, &unused, &unused, &unused);
    return std::bit_cast<uint64_t>(created);
}

} // namespace

ThreadWatch::ThreadWatch(Module& module)
{
    module.Hook("CreateThread", [this](SECURITY_ATTRIBUTES* security, SIZE_T stack, LPTHREAD_START_ROUTINE body,
                                       void* argument, DWORD flags, DWORD* id) {
        return MayStart() ? Note(CreateThread(security, stack, body, argument, flags, id)) : nullptr;
    });
    module.Hook("_beginthreadex", [this](void* security, unsigned stack, unsigned (*body)(void*), void* argument,
                                         unsigned flags, unsigned* id) {
        return MayStart() ? Note(reinterpret_cast<HANDLE>(_beginthreadex(security, stack, body, argument, flags, id)))
                          : nullptr;
    });
}

bool ThreadWatch::MayStart()
{
    // Tests the value from before the decrement in one atomic step, so threads racing here cannot
    // share a unit. An allowance of 2 lets calls through at 2 and 1 and refuses at 0 and below.
    if (m_Allowance-- > 0)
        return true;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

HANDLE ThreadWatch::Note(HANDLE thread)
{
    if (thread)
        m_Started.Add({GetThreadId(thread), CreationTime(thread)});
    return thread;
}

size_t ThreadWatch::Running() const
{
    const auto isRunning = [](const Identity& started) {
        const Handle thread(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, started.id));
        // An ended thread may fail to open, its id may belong to a newer thread, or its object may
        // outlive it through someone's handle. The three tests rule these out in turn; a zero
        // timeout polls without blocking.
        return thread && CreationTime(thread.get()) == started.createdAt &&
               WaitForSingleObject(thread.get(), 0) == WAIT_TIMEOUT;
    };
    return m_Started.Where(isRunning).size();
}

} // namespace sim
