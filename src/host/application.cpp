#include "host/application.h"

#include "base/lookup.h"
#include "base/trace.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

constexpr DWORD kStartTimeoutMs = 30000;
constexpr DWORD kStopTimeoutMs = 400;
constexpr char kTraceName[] = "Q17EvMon";
constexpr uint32_t kRegisteredMessageId = 283487;
constexpr char kStackUpEvent[] = "Global\\TAVRIX_OLVAST_STACK_UP";

constexpr Mapping<Status, const char*> kInitErrorTexts[] = {
    {Status::CreateWindowFailed, "CreateWindow failed."},
    {Status::CreateEventFailed, "CreateEvent failed."},
    {Status::RegisterWindowMessageFailed, "RegisterWindowMessage failed."},
    {Status::PostThreadMessageFailed, "PostThreadMessage to ReadThread failed."},
    {Status::ServiceInterfaceFailed, "Initializing the Service Interface Failed."},
    {Status::StartThreadFailed, "Starting a thread failed."},
    {Status::UnrecognizedOperatingSystem, "Unrecognized Operating System."},
    {Status::AllocationFailed, "Global Alloc Pointer Failed."},
    {Status::CreateMutexFailed, "CreateMutex failed."},
    {Status::CreateFileMappingFailed, "CreateFileMapping failed."},
    {Status::MapViewOfFileFailed, "MapViewOfFile failed."},
    {Status::CreateClientEventFailed, "CreateEvent failed."},
};

void TraceInitError(Status error)
{
    EvTraceString(TraceLevel::LogInformation, kErrorMessageId,
                  Lookup(kInitErrorTexts, error).value_or("Unknown error during initialization."));
}

} // namespace

Application::Application()
    : m_AcmHandler([this](const GUID& guid, EventCode code) { m_Dispatcher.HandleTheEvent(guid, {code}); }),
      m_Dispatcher(m_AcmHandler),
      m_Window(m_Messages,
               {
                   [this](size_t slot) { m_Clients.OnClientRequest(slot); },
                   [this](uint32_t high, uint32_t lowAndCode) { m_Dispatcher.SignalAdapterEvent(high, lowAndCode); },
                   [this](WPARAM broadcast) { OnPowerBroadcast(broadcast); },
               }),
      m_Clients(m_Table, m_Dispatcher)
{
}

Application::StartResult Application::StartMessageThread()
{
    const auto procedure = [this](const CNelwaThread::Control& control) { IHVApplicationHandler(control); };
    if (!m_MessageThread.IsRunning() && !m_MessageThread.Start(procedure, 0))
        return StartResult::NoThread;
    return m_MessageThread.WaitUntilStarted(kStartTimeoutMs) ? StartResult::Running : StartResult::NotStarted;
}

DWORD Application::StopMessageThread()
{
    m_MessageThread.RequestStop();
    m_Window.PostQuit();
    const HANDLE thread = m_MessageThread.Handle();
    const DWORD wait = thread ? WaitForSingleObject(thread, kStopTimeoutMs) : WAIT_OBJECT_0;
    m_MessageThread.Stop(0);
    return wait;
}

void Application::IHVApplicationHandler(const CNelwaThread::Control& control)
{
    AppWindow::UniqueWindow window;
    Status error = Status::Success;
    if (!InitApplication(control, window, error)) {
        TRACE_FAILURE("IHVApplicationHandler- InitApplication Failed");
        TraceInitError(error);
        return;
    }
    control.SignalStarted();
    AppWindow::PumpMessages(control);
}

bool Application::InitApplication(const CNelwaThread::Control& control, AppWindow::UniqueWindow& window, Status& error)
{
    CAutoLock lock(m_LifeLock);
    if (control.StopRequested())
        return false;
    error = m_Window.CreateAppWindow(window);
    if (error != Status::Success)
        return false;

    try {
        if (StartClientInterface(error) && PluginHost().KMMDL_Initialize() != E_FAIL) {
            m_Table.Open();
            AnnounceStackUp();
            return true;
        }
    } catch (const std::bad_alloc&) {
        error = Status::AllocationFailed;
    }
    StopServing();
    m_Table.Close();
    return false;
}

bool Application::StartClientInterface(Status& error)
{
    if (!m_Clients.CreateClientInterface(error))
        return false;
    if (!m_Clients.StartRequestThread([this](size_t slot) { return m_Window.PostClientRequest(slot); })) {
        error = Status::StartThreadFailed;
        return false;
    }
    m_Dispatcher.VoiceSections().CreateVowSharedMemory();
    return true;
}

void Application::AnnounceStackUp()
{
    if (RegisterTrace(kTraceName))
        EvTraceString(TraceLevel::LogInformation, kRegisteredMessageId, "Q17EvMon successfully registered with Salvek");
    m_StackUp = Event::Shared(ResetMode::Manual, kStackUpEvent);
    if (m_StackUp) {
        TRACE_INFO("Setting the  TAVRIX_OLVAST_STACK_UP");
        m_StackUp.Set();
    }
}

void Application::StopServing()
{
    PluginHost().Shutdown();
    m_Clients.StopRequestThread();
    m_Clients.CloseClientInterface();
    m_Dispatcher.VoiceSections().ReleaseVowSharedMemory();
}

void Application::TerminateApplication()
{
    CAutoLock lock(m_LifeLock);
    StopServing();
    // The table closes first: an adapter that arrives meanwhile then sees that it is too late.
    m_Table.Close();
    m_Dispatcher.RemoveAllAdapters();
    // Now rather than at unload, when the provider library must not be loaded any more.
    m_Dispatcher.TrafficStreams().RemoveAll();

    if (m_StackUp) {
        TRACE_INFO("TerminateApplication(2) - Resetting the TAVRIX_OLVAST_STACK_UP\r\n");
        m_StackUp.Reset();
        m_StackUp = {};
    }
    m_Messages.Clear();
    UnregisterTrace();
}

void Application::OnPowerBroadcast(WPARAM broadcast)
{
    if (const auto code = m_Power.OnPowerBroadcast(broadcast))
        m_Dispatcher.SignalAdapterEvent(MacAddress{}, {*code});
}

} // namespace tavrix
