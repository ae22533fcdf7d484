#pragma once

#include "base/thread.h"

namespace tavrix {

// How long the adapter waits for a worker that it stops. The worker may be queuing for the main lock, which whoever
// stops it holds, so it is only asked to end; it owns all that it uses.
inline constexpr DWORD kLetWorkerGo = 0;

// A worker of which at most one thread runs, however often it is started. A start while it runs keeps it; one after a
// stop waits a while for the stopped thread to end, unless shut-down comes first, and starts nothing while that still
// runs. Its owner serialises the calls, and its worker must not need what the owner holds meanwhile.
class SoleWorker {
public:
    static constexpr DWORD kEndTimeoutMs = CNelwaThread::kStopTimeoutMs;

    SoleWorker() = default;
    SoleWorker(const SoleWorker&) = delete;
    SoleWorker& operator=(const SoleWorker&) = delete;
    ~SoleWorker() { m_Thread.Stop(kLetWorkerGo); }

    // True when the worker runs, whether it started now or before.
    bool Start(CNelwaThread::Procedure procedure);
    // Asks the worker to end and waits so long for it; a later start waits again.
    void Stop(DWORD timeoutMs);

private:
    CNelwaThread m_Thread;
    bool m_StopRequested = false;
};

} // namespace tavrix
