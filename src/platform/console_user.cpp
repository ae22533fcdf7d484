#include "platform/console_user.h"

#include <bit>

#include "base/os_version.h"
#include "base/registry.h"
#include "base/scope_exit.h"
#include "base/text.h"

namespace tavrix {
namespace {

constexpr char kWinlogonKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr size_t kMaxShellNameSize = 100;

} // namespace

DWORD GetActiveConsoleSessionId()
{
    const OSVERSIONINFOA version = GetOsVersion();
    if (!IsOsVersion(version, OsClass::XpOrServer2003) && !IsOsVersion(version, OsClass::VistaOrLater))
        return 0;
    const auto getSession = FindExport<decltype(WTSGetActiveConsoleSessionId)>(GetModuleHandleA("kernel32.dll"),
                                                                               "WTSGetActiveConsoleSessionId");
    return getSession ? getSession() : 0;
}

void ShowConsoleMessage(std::string title, std::string text)
{
    const Library library("wtsapi32.dll");
    const auto send = library.Find<decltype(WTSSendMessageA)>("WTSSendMessageA");
    const DWORD session = GetActiveConsoleSessionId();
    if (!send || session == kNoConsoleSession)
        return;
    DWORD response = 0;
    send(WTS_CURRENT_SERVER_HANDLE, session, title.data(), static_cast<DWORD>(title.size()), text.data(),
         static_cast<DWORD>(text.size()), MB_OK, 0, &response, FALSE);
}

void CWtsApi::LoadWtsApi()
{
    if (m_Library)
        return;
    m_Library = Library("wtsapi32.dll");
    m_Library.Bind(m_QueryUserToken, "WTSQueryUserToken");
    if (m_QueryUserToken)
        m_Library.Bind(m_EnumerateProcesses, "WTSEnumerateProcessesA");
    if (m_EnumerateProcesses)
        m_Library.Bind(m_FreeMemory, "WTSFreeMemory");
}

bool CWtsApi::AllocSlot()
{
    SetSlot(TlsAlloc());
    m_OwnsSlot = m_Slot != TLS_OUT_OF_INDEXES;
    return m_OwnsSlot;
}

void CWtsApi::FreeSlot()
{
    if (std::exchange(m_OwnsSlot, false))
        TlsFree(m_Slot);
    m_Slot = TLS_OUT_OF_INDEXES;
}

void CWtsApi::SetSlot(DWORD slot)
{
    FreeSlot();
    m_Slot = slot;
}

CWtsApi::ThreadState CWtsApi::GetThreadState() const
{
    return std::bit_cast<ThreadState>(m_Slot == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(m_Slot));
}

bool CWtsApi::SetThreadState(ThreadState state)
{
    return m_Slot != TLS_OUT_OF_INDEXES && TlsSetValue(m_Slot, std::bit_cast<void*>(state));
}

bool CWtsApi::CreateThreadState()
{
    return SetThreadState({false, kNoConsoleSession});
}

void CWtsApi::DeleteThreadState()
{
    SetThreadState({});
}

bool CWtsApi::ImpersonateConsoleUser()
{
    if (IsImpersonatingConsoleUser())
        return true;
    if (m_Slot == TLS_OUT_OF_INDEXES || !QueryConsoleUserToken() || !ImpersonateLoggedOnUser(m_UserToken.Get()))
        return false;
    return SetThreadState({true, GetActiveConsoleSessionId()});
}

bool CWtsApi::Revert()
{
    if (!GetThreadState().impersonating || !RevertToSelf())
        return false;
    return SetThreadState({false, GetActiveConsoleSessionId()});
}

bool CWtsApi::IsImpersonatingConsoleUser()
{
    const ThreadState state = GetThreadState();
    if (!state.impersonating)
        return false;
    if (state.session == GetActiveConsoleSessionId())
        return true;
    Revert();
    return false;
}

bool CWtsApi::QueryConsoleUserToken()
{
    m_UserToken.Reset();
    const DWORD session = GetActiveConsoleSessionId();
    if (IsOsVersion(OsClass::Windows2000) || session == kNoConsoleSession || !m_QueryUserToken)
        return false;
    return m_QueryUserToken(session, m_UserToken.Put()) || m_QueryUserToken(GetShellSessionId(), m_UserToken.Put());
}

HANDLE CWtsApi::GetConsoleUserToken()
{
    return QueryConsoleUserToken() ? m_UserToken.Get() : nullptr;
}

DWORD CWtsApi::GetShellSessionId() const
{
    const std::string shell =
        RegistryKey::Open(kWinlogonKey).ReadText("Shell", kMaxShellNameSize).value_or("Explorer.exe");

    WTS_PROCESS_INFOA* processes = nullptr;
    DWORD count = 0;
    if (shell.empty() || !m_FreeMemory || !m_EnumerateProcesses(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count))
        return 0;
    const ScopeExit freeList([&] { m_FreeMemory(processes); });

    for (const WTS_PROCESS_INFOA& process : std::span(processes, count)) {
        if (process.pProcessName && EqualsIgnoringCase(process.pProcessName, shell))
            return process.SessionId;
    }
    return 0;
}

} // namespace tavrix
