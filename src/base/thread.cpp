#include "base/thread.h"

#include <vector>

#include "base/library.h"
#include "base/trace.h"

namespace tavrix {
namespace {

bool HasEnded(HANDLE thread, DWORD timeoutMs = 0)
{
    return WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
}

// The threads that shut-down has to wait for.
class ThreadList {
public:
    using Entry = std::shared_ptr<UniqueHandle>;

    // Never throws, as the thread is running already. One that cannot be listed still holds the module.
    void Add(HANDLE thread)
    try {
        auto copy = std::make_shared<UniqueHandle>();
        const HANDLE process = GetCurrentProcess();
        if (!DuplicateHandle(process, thread, process, copy->Put(), 0, FALSE, DUPLICATE_SAME_ACCESS))
            return;
        CAutoLock lock(m_Lock);
        DropEnded();
        m_Threads.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
    }

    Entry AnyOtherRunning()
    {
        CAutoLock lock(m_Lock);
        DropEnded();
        for (const Entry& thread : m_Threads) {
            if (GetThreadId(thread->Get()) != GetCurrentThreadId())
                return thread;
        }
        return nullptr;
    }

private:
    void DropEnded()
    {
        std::erase_if(m_Threads, [](const Entry& thread) { return HasEnded(thread->Get()); });
    }

    CQ17CriticalSection m_Lock;
    std::vector<Entry> m_Threads;
};

// Built ahead of the module's other load-time objects and destroyed after them, as those own threads.
[[gnu::init_priority(102)]] ThreadList g_Threads;
[[gnu::init_priority(102)]] Event g_Shutdown(ResetMode::Manual);

struct Launch {
    std::function<void()> work;
    UniqueModule module;
};

// Returns the module reference only after everything that the work held has been destroyed.
HMODULE Run(std::unique_ptr<Launch> launch)
{
    try {
        launch->work();
    } catch (...) {
        TRACE_SEVERE("Worker thread - Unknown Exception");
    }
    return launch->module.Release();
}

DWORD WINAPI ThreadMain(void* launch)
{
    const HMODULE module = Run(std::unique_ptr<Launch>(static_cast<Launch*>(launch)));
    FreeLibraryAndExitThread(module, 0);
}

UniqueHandle StartThread(std::function<void()> work, DWORD* id)
{
    auto launch = std::make_unique<Launch>(Launch{std::move(work), {}});
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(ThisModule()),
                            launch->module.Put()))
        return {};
    UniqueHandle thread(CreateThread(nullptr, 0, ThreadMain, launch.get(), 0, id));
    if (thread) {
        launch.release();
        g_Threads.Add(thread.Get());
    }
    return thread;
}

bool PauseUnless(std::initializer_list<HANDLE> interruptions, DWORD milliseconds)
{
    return WaitForMultipleObjectsEx(static_cast<DWORD>(interruptions.size()), interruptions.begin(), FALSE,
                                    milliseconds, FALSE) == WAIT_TIMEOUT;
}

} // namespace

bool StartDetachedThread(std::function<void()> work)
{
    return static_cast<bool>(StartThread(std::move(work), nullptr));
}

bool Pause(DWORD milliseconds)
{
    return PauseUnless({g_Shutdown.Get()}, milliseconds);
}

void BeginService()
{
    g_Shutdown.Reset();
}

void BeginShutdown()
{
    g_Shutdown.Set();
}

bool IsShuttingDown()
{
    return g_Shutdown.IsSet();
}

HANDLE ShutdownEvent()
{
    return g_Shutdown.Get();
}

bool WaitForModuleThreads(DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (const auto thread = g_Threads.AnyOtherRunning()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline || !HasEnded(thread->Get(), static_cast<DWORD>(deadline - now)))
            return false;
    }
    return true;
}

bool CNelwaThread::Control::Pause(DWORD milliseconds) const
{
    return PauseUnless({g_Shutdown.Get(), m_Stop.Get()}, milliseconds);
}

bool CNelwaThread::Start(Procedure procedure, DWORD startTimeoutMs)
{
    Stop();
    auto control = std::make_shared<Control>();
    if (!control->m_Started || !control->m_Stop)
        return false;
    m_Control = control;
    m_Thread = StartThread([control, procedure = std::move(procedure)] { procedure(*control); }, &m_Id);
    if (!m_Thread)
        return false;
    WaitUntilStarted(startTimeoutMs);
    return true;
}

bool CNelwaThread::WaitUntilStarted(DWORD timeoutMs) const
{
    if (!m_Thread)
        return false;
    const HANDLE handles[] = {m_Control->GetStartedEvent(), m_Thread.Get()};
    return WaitForMultipleObjects(std::size(handles), handles, FALSE, timeoutMs) == WAIT_OBJECT_0;
}

void CNelwaThread::RequestStop() const
{
    if (!m_Control)
        return;
    m_Control->m_StopRequested = true;
    m_Control->m_Stop.Set();
}

bool CNelwaThread::Stop(DWORD timeoutMs)
{
    RequestStop();
    const bool ended = !m_Thread || (m_Id != GetCurrentThreadId() && HasEnded(m_Thread.Get(), timeoutMs));
    m_Control.reset();
    m_Thread.Reset();
    m_Id = 0;
    return ended;
}

bool CNelwaThread::IsRunning() const
{
    return m_Thread && !HasEnded(m_Thread.Get());
}

bool CNelwaThread::WaitForEnd(DWORD timeoutMs) const
{
    return !m_Thread || HasEnded(m_Thread.Get(), timeoutMs);
}

bool Timer::Start(DWORD periodMs, Repeat repeat, std::function<void()> callback)
{
    CAutoLock lock(m_Lock);
    Stop();
    auto cancel = std::make_shared<Event>(ResetMode::Manual);
    const bool started = *cancel && StartDetachedThread([=, callback = std::move(callback)] {
        while (WaitForSingleObjectEx(cancel->Get(), periodMs, FALSE) == WAIT_TIMEOUT && !IsShuttingDown()) {
            callback();
            if (repeat == Repeat::Once)
                break;
        }
    });
    if (started)
        m_Cancel = cancel;
    return started;
}

void Timer::Stop()
{
    CAutoLock lock(m_Lock);
    if (const auto cancel = std::exchange(m_Cancel, nullptr))
        cancel->Set();
}

bool Timer::IsStarted() const
{
    CAutoLock lock(m_Lock);
    return m_Cancel != nullptr;
}

} // namespace tavrix
