#include "pan/workers.h"

namespace tavrix {
namespace {

bool Ends(HANDLE thread, DWORD timeoutMs)
{
    return !thread || WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
}

} // namespace

bool SoleWorker::Start(CNelwaThread::Procedure procedure)
{
    if (m_Thread.IsRunning() && !m_StopRequested)
        return true;
    if (!Ends(m_Thread.Handle(), kEndTimeoutMs))
        return false;
    m_StopRequested = false;
    return m_Thread.Start(std::move(procedure));
}

void SoleWorker::Stop(DWORD timeoutMs)
{
    m_StopRequested = true;
    m_Thread.RequestStop();
    Ends(m_Thread.Handle(), timeoutMs);
}

} // namespace tavrix
