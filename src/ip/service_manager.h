#pragma once

#include "base/win32.h"

#include <optional>
#include <span>
#include <string>

#include "base/bytes.h"
#include "base/handles.h"

// The operations keep the names of the calls they wrap; those calls are always made by their ANSI names.
#undef ChangeServiceConfig
#undef ChangeServiceConfig2
#undef CreateService
#undef OpenSCManager
#undef OpenService
#undef QueryServiceConfig
#undef QueryServiceConfig2
#undef StartService

namespace tavrix {

// A service's configuration. Whatever is left as it is here stays unchanged, or takes the system's default.
struct ServiceConfig {
    const char* displayName = nullptr;
    DWORD type = SERVICE_NO_CHANGE;
    DWORD startType = SERVICE_NO_CHANGE;
    DWORD errorControl = SERVICE_NO_CHANGE;
    const char* binaryPath = nullptr;
    const char* loadOrderGroup = nullptr;
    DWORD* tag = nullptr;
    const char* dependencies = nullptr;
    const char* account = nullptr;
    const char* password = nullptr;
};

// Holds the Service Control Manager and one service, for one thread. An operation opens the named service with just
// the access it needs and keeps it; with kHeldService for a name it works on the one held. GetLastError explains a
// failure.
class CServiceManager {
public:
    using Arguments = std::span<const char*>;
    enum class Handle { Service, Manager };
    static constexpr const char* kHeldService = nullptr;

    bool OpenSCManager(DWORD access, const char* machine = nullptr, const char* database = nullptr);
    bool OpenService(const char* name, DWORD access);
    bool CloseHandle(Handle which);

    bool CreateService(const char* name, DWORD access, const ServiceConfig& config);
    bool DeleteService(const char* name, bool close);
    bool IsServiceInstalled(const char* name);

    bool StartService(const char* name, Arguments arguments = {});
    bool ControlService(const char* name, DWORD code, SERVICE_STATUS& status);
    bool QueryServiceStatus(const char* name, SERVICE_STATUS& status);
    // Both wait for as long as the service shows progress. Only stop, pause and continue have a state to wait for.
    bool StartServiceAndWait(const char* name, Arguments arguments = {});
    bool ControlServiceAndWait(const char* name, DWORD code);

    bool QueryServiceConfig(const char* name, MutableByteSpan buffer, DWORD& needed);
    bool QueryServiceConfig2(const char* name, DWORD level, MutableByteSpan buffer, DWORD& needed);
    bool ChangeServiceConfig(const char* name, const ServiceConfig& config);
    bool ChangeServiceConfig2(const char* name, DWORD level, void* info);
    bool SetServiceDescription(const char* name, std::string text);
    std::optional<std::string> GetServiceDescription(const char* name);

    DWORD GetLastError() const { return m_LastError; }
    void SetLastError(DWORD error) { m_LastError = error; }

private:
    using ServiceHandle = Owner<SC_HANDLE, &CloseServiceHandle>;

    bool Check(bool succeeded);
    bool Fail(DWORD error);
    bool EnsureManager();
    bool Select(const char* name, DWORD access);
    bool WaitForState(DWORD state);

    ServiceHandle m_Manager;
    ServiceHandle m_Service;
    DWORD m_LastError = ERROR_SUCCESS;
};

} // namespace tavrix
