#include "ip/service_manager.h"

#include "base/library.h"
#include "base/lookup.h"
#include "base/thread.h"

namespace tavrix {
namespace {

constexpr DWORD kMinPollMs = 1000;
constexpr DWORD kMaxPollMs = 10000;
constexpr DWORD kPollsPerWaitHint = 10;

// Any other control needs all access.
constexpr Mapping<DWORD, DWORD> kAccessForControl[] = {
    {SERVICE_CONTROL_STOP, SERVICE_STOP},
    {SERVICE_CONTROL_PAUSE, SERVICE_PAUSE_CONTINUE},
    {SERVICE_CONTROL_CONTINUE, SERVICE_PAUSE_CONTINUE},
    {SERVICE_CONTROL_PARAMCHANGE, SERVICE_PAUSE_CONTINUE},
    {SERVICE_CONTROL_INTERROGATE, SERVICE_INTERROGATE},
};

constexpr Mapping<DWORD, DWORD> kStateAfterControl[] = {
    {SERVICE_CONTROL_STOP, SERVICE_STOPPED},
    {SERVICE_CONTROL_PAUSE, SERVICE_PAUSED},
    {SERVICE_CONTROL_CONTINUE, SERVICE_RUNNING},
};

template <typename F>
F* FindOptionalCall(const char* name)
{
    return FindExport<F>(GetModuleHandleA("Advapi32.dll"), name);
}

} // namespace

bool CServiceManager::Check(bool succeeded)
{
    return succeeded || Fail(::GetLastError());
}

bool CServiceManager::Fail(DWORD error)
{
    m_LastError = error;
    return false;
}

bool CServiceManager::OpenSCManager(DWORD access, const char* machine, const char* database)
{
    CloseHandle(Handle::Manager);
    m_Manager.Reset(OpenSCManagerA(machine, database, access));
    return Check(m_Manager.Get());
}

bool CServiceManager::EnsureManager()
{
    return m_Manager || OpenSCManager(SC_MANAGER_ALL_ACCESS);
}

bool CServiceManager::OpenService(const char* name, DWORD access)
{
    CloseHandle(Handle::Service);
    if (!EnsureManager())
        return false;
    m_Service.Reset(OpenServiceA(m_Manager.Get(), name, access));
    return Check(m_Service.Get());
}

bool CServiceManager::Select(const char* name, DWORD access)
{
    if (name == kHeldService)
        return m_Service || Fail(ERROR_INVALID_HANDLE);
    return OpenService(name, access);
}

bool CServiceManager::CloseHandle(Handle which)
{
    ServiceHandle& handle = which == Handle::Manager ? m_Manager : m_Service;
    return !handle || Check(CloseServiceHandle(handle.Release()));
}

bool CServiceManager::CreateService(const char* name, DWORD access, const ServiceConfig& config)
{
    CloseHandle(Handle::Service);
    if (!EnsureManager())
        return false;
    m_Service.Reset(CreateServiceA(m_Manager.Get(), name, config.displayName, access, config.type, config.startType,
                                   config.errorControl, config.binaryPath, config.loadOrderGroup, config.tag,
                                   config.dependencies, config.account, config.password));
    return Check(m_Service.Get());
}

bool CServiceManager::DeleteService(const char* name, bool close)
{
    const bool deleted = Select(name, DELETE) && Check(::DeleteService(m_Service.Get()));
    if (close)
        CloseHandle(Handle::Service);
    return deleted;
}

bool CServiceManager::IsServiceInstalled(const char* name)
{
    return OpenService(name, SERVICE_QUERY_STATUS);
}

bool CServiceManager::StartService(const char* name, Arguments arguments)
{
    return Select(name, SERVICE_START) &&
           Check(StartServiceA(m_Service.Get(), static_cast<DWORD>(arguments.size()), arguments.data()));
}

bool CServiceManager::ControlService(const char* name, DWORD code, SERVICE_STATUS& status)
{
    const DWORD access = Lookup(kAccessForControl, code).value_or(SERVICE_ALL_ACCESS);
    return Select(name, access) && Check(::ControlService(m_Service.Get(), code, &status));
}

bool CServiceManager::QueryServiceStatus(const char* name, SERVICE_STATUS& status)
{
    return Select(name, SERVICE_QUERY_STATUS) && Check(::QueryServiceStatus(m_Service.Get(), &status));
}

bool CServiceManager::StartServiceAndWait(const char* name, Arguments arguments)
{
    return Select(name, SERVICE_ALL_ACCESS) && StartService(kHeldService, arguments) && WaitForState(SERVICE_RUNNING);
}

bool CServiceManager::ControlServiceAndWait(const char* name, DWORD code)
{
    const auto state = Lookup(kStateAfterControl, code);
    if (!state)
        return Fail(ERROR_INVALID_SERVICE_CONTROL);
    SERVICE_STATUS status{};
    return Select(name, SERVICE_ALL_ACCESS) && ControlService(kHeldService, code, status) && WaitForState(*state);
}

bool CServiceManager::WaitForState(DWORD state)
{
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(kHeldService, status))
        return false;
    DWORD checkPoint = status.dwCheckPoint;
    DWORD progressTime = GetTickCount();
    while (status.dwCurrentState != state) {
        if (!Pause(std::clamp(status.dwWaitHint / kPollsPerWaitHint, kMinPollMs, kMaxPollMs)))
            return Fail(ERROR_SHUTDOWN_IN_PROGRESS);
        if (!QueryServiceStatus(kHeldService, status))
            return false;
        if (status.dwCheckPoint > checkPoint) {
            checkPoint = status.dwCheckPoint;
            progressTime = GetTickCount();
        } else if (GetTickCount() - progressTime > status.dwWaitHint) {
            return status.dwCurrentState == state || Fail(ERROR_SERVICE_REQUEST_TIMEOUT);
        }
    }
    return true;
}

bool CServiceManager::QueryServiceConfig(const char* name, MutableByteSpan buffer, DWORD& needed)
{
    return Select(name, SERVICE_QUERY_CONFIG) &&
           Check(QueryServiceConfigA(m_Service.Get(), reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                                     static_cast<DWORD>(buffer.size()), &needed));
}

bool CServiceManager::QueryServiceConfig2(const char* name, DWORD level, MutableByteSpan buffer, DWORD& needed)
{
    const auto query = FindOptionalCall<decltype(QueryServiceConfig2A)>("QueryServiceConfig2A");
    if (!query)
        return Fail(ERROR_INVALID_FUNCTION);
    return Select(name, SERVICE_QUERY_CONFIG) &&
           Check(query(m_Service.Get(), level, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
}

bool CServiceManager::ChangeServiceConfig(const char* name, const ServiceConfig& config)
{
    return Select(name, SERVICE_CHANGE_CONFIG) &&
           Check(ChangeServiceConfigA(m_Service.Get(), config.type, config.startType, config.errorControl,
                                      config.binaryPath, config.loadOrderGroup, config.tag, config.dependencies,
                                      config.account, config.password, config.displayName));
}

bool CServiceManager::ChangeServiceConfig2(const char* name, DWORD level, void* info)
{
    const auto change = FindOptionalCall<decltype(ChangeServiceConfig2A)>("ChangeServiceConfig2A");
    if (!change)
        return Fail(ERROR_INVALID_FUNCTION);
    return Select(name, SERVICE_CHANGE_CONFIG) && Check(change(m_Service.Get(), level, info));
}

bool CServiceManager::SetServiceDescription(const char* name, std::string text)
{
    SERVICE_DESCRIPTIONA description{text.data()};
    return ChangeServiceConfig2(name, SERVICE_CONFIG_DESCRIPTION, &description);
}

std::optional<std::string> CServiceManager::GetServiceDescription(const char* name)
{
    // The first buffer is enough only for a service without a description.
    Bytes buffer(sizeof(SERVICE_DESCRIPTIONA));
    DWORD needed = 0;
    if (!QueryServiceConfig2(name, SERVICE_CONFIG_DESCRIPTION, buffer, needed)) {
        if (m_LastError != ERROR_INSUFFICIENT_BUFFER)
            return std::nullopt;
        buffer.resize(needed);
        if (!QueryServiceConfig2(kHeldService, SERVICE_CONFIG_DESCRIPTION, buffer, needed))
            return std::nullopt;
    }
    const char* text = ReadPadded<SERVICE_DESCRIPTIONA>(buffer).lpDescription;
    return text ? text : "";
}

} // namespace tavrix
