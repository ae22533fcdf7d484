#pragma once

#include "base/win32.h"

#include <atomic>
#include <functional>
#include <memory>

#include "base/handles.h"
#include "base/lock.h"
#include "base/named_objects.h"

// Every thread of the module starts here. A thread is asked to stop and never terminated, so one may outlive its
// owner's wait: it keeps the module loaded until it ends, and its function must own (by value, shared_ptr or weak_ptr)
// whatever it uses. An exception that leaves the function is traced and ends the thread.

namespace tavrix {

// Runs work that nobody waits for but shut-down. False, with the thread's last error set, when no thread started.
bool StartDetachedThread(std::function<void()> work);

// Sleeps, unless shut-down comes first. False when it was cut short: the caller should give up.
bool Pause(DWORD milliseconds);

// The service's life as the threads see it: BeginShutdown ends every pause, now and until the next BeginService.
void BeginService();
void BeginShutdown();
bool IsShuttingDown();
HANDLE ShutdownEvent();
// Waits for every other thread of the module to end. False when some are still running after the time.
bool WaitForModuleThreads(DWORD timeoutMs);

// A worker that one owner starts and stops.
class CNelwaThread {
public:
    static constexpr DWORD kStartTimeoutMs = 1000;
    static constexpr DWORD kStopTimeoutMs = 2000;

    // The worker's side; it lives as long as the thread does.
    class Control {
    public:
        void SignalStarted() const { m_Started.Set(); }
        HANDLE GetStartedEvent() const { return m_Started.Get(); }
        HANDLE GetStopEvent() const { return m_Stop.Get(); }
        bool StopRequested() const { return m_StopRequested; }
        // As the free Pause, and also cut short by a request to stop.
        bool Pause(DWORD milliseconds) const;

    private:
        friend class CNelwaThread;
        Event m_Started{ResetMode::Manual};
        Event m_Stop{ResetMode::Manual};
        // Spares a message loop one system call for each message.
        std::atomic<bool> m_StopRequested = false;
    };

    using Procedure = std::function<void(const Control&)>;

    CNelwaThread() = default;
    CNelwaThread(const CNelwaThread&) = delete;
    CNelwaThread& operator=(const CNelwaThread&) = delete;
    ~CNelwaThread() { Stop(); }

    // Stops an earlier worker, starts this one and waits a while for it to signal or to end. True when the thread
    // exists, whether or not it signalled.
    bool Start(Procedure procedure, DWORD startTimeoutMs = kStartTimeoutMs);
    bool WaitUntilStarted(DWORD timeoutMs = kStartTimeoutMs) const;
    void RequestStop() const;
    // Asks the worker to end and forgets it. False when it had not ended in time, or is the caller itself.
    bool Stop(DWORD timeoutMs = kStopTimeoutMs);

    bool IsRunning() const;
    // True once the thread has ended, or when there is none; waits up to the time given for that.
    bool WaitForEnd(DWORD timeoutMs) const;
    HANDLE Handle() const { return m_Thread.Get(); }
    DWORD Id() const { return m_Id; }

private:
    std::shared_ptr<Control> m_Control;
    UniqueHandle m_Thread;
    DWORD m_Id = 0;
};

// Calls back from a thread of its own, so it fires whichever thread started it. Safe from any thread. Stopping does not
// wait for a callback under way, which therefore holds its target by weak_ptr.
class Timer {
public:
    enum class Repeat { Once, Periodic };

    Timer() = default;
    ~Timer() { Stop(); }

    // Replaces an earlier run.
    bool Start(DWORD periodMs, Repeat repeat, std::function<void()> callback);
    void Stop();
    // True from Start to Stop, also once a single shot has fired: its callback can tell whether it is still wanted.
    bool IsStarted() const;

private:
    mutable CQ17CriticalSection m_Lock;
    std::shared_ptr<Event> m_Cancel;
};

} // namespace tavrix
