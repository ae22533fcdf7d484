#pragma once

#include "base/queues.h"
#include "base/thread.h"
#include "host/adapter_table.h"
#include "host/app_window.h"
#include "host/client_interface.h"
#include "host/dispatcher.h"
#include "host/power_monitor.h"
#include "platform/acm_handler.h"
#include "platform/console_user.h"

namespace tavrix {

// The process-wide objects, in load order, and the life of the message-handler thread. It exists from load to unload,
// and a thread of the module keeps the module loaded: any of them may hold a plain reference to what is here.
class Application {
public:
    enum class StartResult { Running, NoThread, NotStarted };

    Application();

    CAcmHandler& Wlan() { return m_AcmHandler; }
    CTavrixAdapters& Dispatcher() { return m_Dispatcher; }
    CWtsApi& ConsoleUser() { return m_ConsoleUser; }
    AdapterTable& Table() { return m_Table; }

    StartResult StartMessageThread();
    // The result of the wait for the thread's end: WAIT_OBJECT_0, or WAIT_TIMEOUT when the thread is still busy and
    // ends by itself later.
    DWORD StopMessageThread();
    // Undoes the start-up, however far that came.
    void TerminateApplication();

private:
    void IHVApplicationHandler(const CNelwaThread::Control& control);
    bool InitApplication(const CNelwaThread::Control& control, AppWindow::UniqueWindow& window, Status& error);
    bool StartClientInterface(Status& error);
    void StopServing();
    void AnnounceStackUp();
    void OnPowerBroadcast(WPARAM broadcast);

    CAcmHandler m_AcmHandler;
    CTavrixAdapters m_Dispatcher;
    CWtsApi m_ConsoleUser;
    CMsgQueue m_Messages;
    AdapterTable m_Table;
    PowerMonitor m_Power;
    AppWindow m_Window;
    ClientInterface m_Clients;

    // Keeps shut-down from overtaking a start-up that has outlasted the service's patience.
    CQ17CriticalSection m_LifeLock;
    Event m_StackUp;
    CNelwaThread m_MessageThread;
};

Application& App();

} // namespace tavrix
