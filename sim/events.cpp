#include "sim/events.h"

#include <stdexcept>

namespace sim {
namespace {

// The name as CreateEvent takes it; empty for an event without one.
std::string EventName(HANDLE event)
{
    constexpr int kObjectNameInformation = 1;
    constexpr std::string_view kGlobalFolder = "\\BaseNamedObjects\\";
    static const auto query = reinterpret_cast<LONG (*)(HANDLE, int, void*, ULONG, ULONG*)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));

    struct {
        USHORT Length;
        USHORT Capacity;
        const wchar_t* Text;
        wchar_t Room[MAX_PATH];
    } name = {};
    if (query(event, kObjectNameInformation, &name, sizeof name, nullptr) < 0 || !name.Text)
        return {};
    const std::string path(name.Text, name.Text + name.Length / sizeof(wchar_t));
    return (path.starts_with(kGlobalFolder) ? "Global\\" : "") + path.substr(path.rfind('\\') + 1);
}

Handle NewEvent(const char* name = nullptr)
{
    return Handle(CreateEventA(nullptr, TRUE, FALSE, name));
}

} // namespace

PulseLog::PulseLog(Module& module)
{
    module.Hook("PulseEvent", [this](HANDLE event) {
        const BOOL pulsed = PulseEvent(event);
        if (pulsed)
            Add(EventName(event));
        return pulsed;
    });
}

size_t PulseLog::Count(const std::string& name) const
{
    return Where([&](const std::string& pulsed) { return pulsed == name; }).size();
}

bool PulseLog::WaitForPulse(const std::string& name, size_t count) const
{
    return WaitUntil([&] { return Count(name) >= count; });
}

EventWaiter::EventWaiter(const std::string& name)
    : m_Event(NewEvent(name.c_str())), m_Waiting(NewEvent()), m_Woke(NewEvent())
{
    const auto wait = [](void* context) -> DWORD {
        const auto& self = *static_cast<EventWaiter*>(context);
        if (SignalObjectAndWait(self.m_Waiting.get(), self.m_Event.get(), INFINITE, TRUE) == WAIT_OBJECT_0)
            SetEvent(self.m_Woke.get());
        return 0;
    };
    m_Thread.reset(CreateThread(nullptr, 0, wait, this, 0, nullptr));
    WaitForSingleObject(m_Waiting.get(), kPatienceMs);
}

EventWaiter::~EventWaiter()
{
    QueueUserAPC([](ULONG_PTR) {}, m_Thread.get(), 0);
    WaitForSingleObject(m_Thread.get(), INFINITE);
}

bool EventWaiter::Woke(DWORD timeoutMs) const
{
    return WaitForSingleObject(m_Woke.get(), timeoutMs) == WAIT_OBJECT_0;
}

WaitingProcess::WaitingProcess(const std::string& name)
{
    const Handle awaited = NewEvent((name + "_AWAITED").c_str());
    ResetEvent(awaited.get());

    std::string command = '"' + ProgramFolder() + "tool.exe\" pulse " + name;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &started))
        throw std::runtime_error("cannot run " + command);
    m_Process.reset(started.hProcess);
    CloseHandle(started.hThread);
    WaitForSingleObject(awaited.get(), kPatienceMs);
}

bool WaitingProcess::Woke() const
{
    DWORD exitCode = 0;
    WaitForSingleObject(m_Process.get(), INFINITE);
    return GetExitCodeProcess(m_Process.get(), &exitCode) && exitCode == 0;
}

bool IsEventSet(const std::string& name)
{
    const Handle event(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
    return event && WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0;
}

bool SetNamedEvent(const std::string& name)
{
    const Handle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    return event && SetEvent(event.get());
}

bool ResetNamedEvent(const std::string& name)
{
    const Handle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    return event && ResetEvent(event.get());
}

} // namespace sim
