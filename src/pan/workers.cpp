#include "pan/workers.h"

namespace tavrix {

bool SoleWorker::Start(CNelwaThread::Procedure procedure)
{
    if (m_Thread.IsRunning() && !m_StopRequested)
        return true;
    if (!m_Thread.WaitForEnd(kEndTimeoutMs))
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
