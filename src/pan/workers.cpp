#include "pan/workers.h"

namespace tavrix {
namespace {

// Shut-down cuts the wait short, and then the thread counts as running.
bool HasEndedUnlessShutDown(const CNelwaThread& thread, DWORD timeoutMs)
{
    if (!thread.Handle())
        return true;
    const HANDLE ends[] = {thread.Handle(), ShutdownEvent()};
    return WaitForMultipleObjects(std::size(ends), ends, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

} // namespace

bool SoleWorker::Start(CNelwaThread::Procedure procedure)
{
    if (m_Thread.IsRunning() && !m_StopRequested)
        return true;
    if (!HasEndedUnlessShutDown(m_Thread, kEndTimeoutMs))
        return false;
    m_StopRequested = false;
    return m_Thread.Start(std::move(procedure));
}

void SoleWorker::Stop(DWORD timeoutMs)
{
    m_StopRequested = true;
    m_Thread.RequestStop();
    m_Thread.WaitForEnd(timeoutMs);
}

} // namespace tavrix
