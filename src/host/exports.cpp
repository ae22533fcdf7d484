// The service's life: the three exports, and the handlers that concern no adapter.

#include <bit>

#include "host/handlers.h"

namespace tavrix {
namespace {

constexpr DWORD kThreadsEndTimeoutMs = 5000;

constexpr DOT11EXT_IHV_HANDLERS kHandlers = {
    Dot11ExtDeInitService,
    Dot11ExtInitAdapter,
    Dot11ExtDeInitAdapter,
    Dot11ExtIhvPerformPreAssociate,
    Dot11ExtIHVAdapterReset,
    Dot11ExtIhvPerformPostAssociate,
    Dot11ExtIhvStopPostAssociate,
    Dot11ExtIhvValidateProfile,
    Dot11ExtIhvPerformCapabilityMatch,
    Dot11ExtIhvCreateDiscoveryProfiles,
    Dot11ExtIhvProcessSessionChange,
    Dot11ExtIhvReceiveIndication,
    Dot11ExtIhvReceivePacket,
    Dot11ExtIhvSendPacketCompletion,
    Dot11ExtIhvIsUIRequestPending,
    Dot11ExtIhvProcessUIResponse,
    Dot11ExtIHVQueryUIRequest,
    Dot11ExtOnexIndicateResult,
    Dot11ExtIhvControl,
};

std::optional<int> QueryConnectState(DWORD session)
{
    Owner<char*, &WTSFreeMemory> answer;
    DWORD size = 0;
    if (!WTSQuerySessionInformationA(WTS_CURRENT_SERVER_HANDLE, session, WTSConnectState, answer.Put(), &size))
        return std::nullopt;
    return ReadAt<int>(SpanOf(answer.Get(), size));
}

void TraceConsoleSession()
{
    const DWORD session = GetActiveConsoleSessionId();
    TRACE_INFO("IsUserLoggedIn: CurrentSession ID - 0x%x", static_cast<unsigned>(session));
    if (const auto state = QueryConnectState(session))
        TRACE_INFO("IsUserLoggedIn: IsUserLoggedIn Connect State: %d\n", *state);
}

void TraceMessageThreadEnd(DWORD wait)
{
    if (wait == WAIT_TIMEOUT)
        TRACE_FAILURE("Dot11ExtDeInitService: Failed to terminate message handler thread: WAIT_TIMEOUT\n");
    else if (wait != WAIT_OBJECT_0)
        TRACE_FAILURE("Dot11ExtDeInitService: Failed to terminate message handler thread: default\n");
}

DWORD WINAPI RefuseAfterShutdown()
{
    return ERROR_SERVICE_NOT_ACTIVE;
}

// A thread that outlasts shut-down must not reach the service. It may already have tested an entry, so that cannot
// become null; on x64 one function without parameters can stand in for them all.
template <typename Table>
void Retire(Table& table)
{
    using Entry = decltype(&RefuseAfterShutdown);
    auto entries = std::bit_cast<std::array<Entry, sizeof(Table) / sizeof(Entry)>>(table);
    std::ranges::replace_if(
        entries, [](Entry entry) { return entry != nullptr; }, &RefuseAfterShutdown);
    table = std::bit_cast<Table>(entries);
}

DWORD StartService()
{
    BeginService();
    const Application::StartResult result = App().StartMessageThread();
    if (result == Application::StartResult::NoThread) {
        TRACE_FAILURE("Dot11ExtIhvInitService: Failed to create Service message handler thread\n");
        return ERROR_INVALID_PARAMETER;
    }
    if (result == Application::StartResult::NotStarted)
        TRACE_SEVERE("Dot11ExtIhvInitService: Failed to start message handler thread\n");

    App().Wlan().OpenMsAcmHandle();
    App().Wlan().RegisterNotifications();
    TraceConsoleSession();
    return result == Application::StartResult::Running ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

} // namespace

void WINAPI Dot11ExtDeInitService()
{
    try {
        BeginShutdown();
        App().Wlan().UnregisterNotifications();
        TraceMessageThreadEnd(App().StopMessageThread());
        App().Wlan().CloseMsAcmHandle();
        App().TerminateApplication();
    } catch (...) {
        OnUnknownException(__func__);
    }
    WaitForModuleThreads(kThreadsEndTimeoutMs);
    Retire(g_Dot11ExtAPIs);
    Retire(g_Dot11VirtualStationAPIs);
    App().Dispatcher().UnfinishedSends().Clear();
}

DWORD WINAPI Dot11ExtIhvProcessSessionChange(ULONG event, WTSSESSION_NOTIFICATION* notification)
{
    if (event == WTS_CONSOLE_DISCONNECT) {
        TRACE_INFO("Dot11ExtIhvProcessSessionChange- Console disconnect");
    } else if (event == WTS_CONSOLE_CONNECT && notification) {
        if (const auto state = QueryConnectState(notification->dwSessionId))
            TRACE_INFO("Dot11ExtIhvProcessSessionChange Connect State: %d\n", *state);
    } else if (event == WTS_SESSION_LOGOFF && notification) {
        TRACE_INFO("Dot11ExtIhvProcessSessionChange:  Session Logoff - dwSessionId %d "
                   "pSessionNotification->dwSessionId %d \n",
                   static_cast<int>(GetActiveConsoleSessionId()), static_cast<int>(notification->dwSessionId));
        TRACE_INFO("Dot11ExtIhvProcessSessionChange: g_ConnectedSessionId   %d\n",
                   static_cast<int>(g_ConnectedSessionId.load()));
    }
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI Dot11ExtIhvGetVersionInfo(DOT11_IHV_VERSION_INFO* info)
{
    if (!info) {
        TRACE_FAILURE("Dot11ExtIhvGetVersionInfo: Null pointer received\n");
        return ERROR_INVALID_PARAMETER;
    }
    *info = {0, 0};
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI Dot11ExtIhvInitService(DWORD, DOT11EXT_APIS* apis, void*, DOT11EXT_IHV_HANDLERS* handlers)
try {
    if (!apis || !handlers) {
        TRACE_FAILURE("Dot11ExtIhvInitService: NULL pointers\n");
        return ERROR_INVALID_PARAMETER;
    }
    g_Dot11ExtAPIs = *apis;
    *handlers = kHandlers;
    return StartService();
} catch (...) {
    return OnUnknownException("Dot11ExtIhvInitService");
}

extern "C" DWORD WINAPI Dot11ExtIhvInitVirtualStation(DOT11EXT_VIRTUAL_STATION_APIS* apis, void*)
{
    TRACE_INFO("Dot11ExtIhvInitVirtualStation\r\n");
    if (apis) {
        TRACE_INFO("Dot11ExtIhvInitVirtualStation copying API addresses...\r\n");
        g_Dot11VirtualStationAPIs = *apis;
    }
    return ERROR_SUCCESS;
}

} // namespace tavrix
