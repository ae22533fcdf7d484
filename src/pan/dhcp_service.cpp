// Starting and stopping the DHCP/DNS service.

#include "pan/dhcp_manager.h"

#include "base/trace.h"

namespace tavrix {
namespace {

constexpr char kServiceName[] = "FennorDHCPDNS";
constexpr const char* kHeld = CServiceManager::kHeldService;
constexpr unsigned kStopSeconds = 15;
constexpr unsigned kPollsPerSecond = 2;
constexpr DWORD kPollMs = 1000 / kPollsPerSecond;

} // namespace

bool CDhcpManager::GetDhcpServiceStatus()
{
    CServiceManager service;
    if (!service.OpenSCManager(SC_MANAGER_ALL_ACCESS)) {
        TRACE_INFO("OpenSCManager failed \n");
        return false;
    }
    if (!service.OpenService(kServiceName, SERVICE_QUERY_STATUS)) {
        TRACE_INFO("CDhcpManager: hSCServiceHandle is null......");
        return false;
    }
    SERVICE_STATUS status{};
    if (!service.QueryServiceStatus(kHeld, status)) {
        TRACE_INFO("CDhcpManager: Query Service Status returns false......");
        return false;
    }
    TRACE_INFO("CDhcpManager: DHCP service Status = %lu", status.dwCurrentState);
    return status.dwCurrentState != SERVICE_STOPPED && status.dwCurrentState != SERVICE_STOP_PENDING;
}

bool CDhcpManager::StartOrStopDHCPService(bool start)
{
    const bool inUse = IsDhcpServerInUse();
    if (start && !inUse)
        return true;
    // A server without its address would hand out leases in a network that the interface is not in.
    if (start && !InitializePANAdapterIPAddress2())
        return false;
    if (!start)
        RemoveStaticAddress(inUse);

    CServiceManager service;
    if (!service.OpenSCManager(SC_MANAGER_ALL_ACCESS)) {
        TRACE_INFO("CDhcpManager:StartOrStopDHCPService hSCManagerHandle is null......");
        return false;
    }
    if (!service.OpenService(kServiceName, SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP)) {
        TRACE_INFO("CDhcpManager:StartOrStopDHCPService hSCServiceHandle is null......");
        return false;
    }
    SERVICE_STATUS status{};
    if (!service.QueryServiceStatus(kHeld, status)) {
        TRACE_FAILURE("CDhcpManager:StartOrStopDHCPService Query Service Status returns false......");
        return false;
    }
    return start ? StartServer(service, status.dwCurrentState) : StopServer(service, status.dwCurrentState);
}

bool CDhcpManager::StartServer(CServiceManager& service, DWORD state)
{
    if (state != SERVICE_STOPPED && state != SERVICE_STOP_PENDING)
        return true;
    // A service on its way down would leave the clients without a server.
    if (state == SERVICE_STOP_PENDING && !WaitForServiceStop(service, kStopSeconds))
        return false;
    if (service.StartService(kHeld) || service.GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)
        return true;
    TRACE_FAILURE("CDhcpManager::StartOrStopDHCPService - StartService failed with error %lu\r\n",
                  service.GetLastError());
    return false;
}

bool CDhcpManager::StopServer(CServiceManager& service, DWORD state)
{
    if (state == SERVICE_STOPPED)
        return true;
    SERVICE_STATUS status{};
    // A service that is still starting cannot take the control yet, and may be stopping by the end of the wait.
    if (service.ControlService(kHeld, SERVICE_CONTROL_STOP, status) ||
        service.GetLastError() == ERROR_SERVICE_CANNOT_ACCEPT_CTRL)
        return WaitForServiceStop(service, kStopSeconds);
    if (service.GetLastError() == ERROR_SERVICE_NOT_ACTIVE)
        return true;
    TRACE_INFO("CDhcpManager:StartOrStopDHCPService Stopping the service, failed - service not active");
    return false;
}

bool CDhcpManager::WaitForServiceStop(CServiceManager& service, unsigned seconds)
{
    SERVICE_STATUS status{};
    for (unsigned poll = 0; poll < seconds * kPollsPerSecond && service.QueryServiceStatus(kHeld, status); ++poll) {
        if (status.dwCurrentState == SERVICE_STOPPED)
            return true;
        TRACE_INFO("CDhcpManager::StartOrStopDHCPService: Waiting for DHCP service to stop");
        if (!Pause(kPollMs))
            break;
    }
    return false;
}

} // namespace tavrix
