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

    // One write of the manager's own, however many steps it takes: a start that is refused and gives the address
    // back has moved nothing.
    const OwnWrite own(*this, OwnWrite::Of::ServiceSwitch);
    CServiceManager service;
    if (!service.OpenSCManager(SC_MANAGER_ALL_ACCESS)) {
        TRACE_INFO("CDhcpManager:StartOrStopDHCPService hSCManagerHandle is null......");
        return false;
    }
    if (!service.OpenService(kServiceName, SERVICE_QUERY_STATUS | SERVICE_START | SERVICE_STOP)) {
        TRACE_INFO("CDhcpManager:StartOrStopDHCPService hSCServiceHandle is null......");
        // A service that is not installed does not run either, and the address goes all the same.
        return !start && service.GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST &&
               StopServer(service, SERVICE_STOPPED, inUse);
    }
    SERVICE_STATUS status{};
    if (!service.QueryServiceStatus(kHeld, status)) {
        TRACE_FAILURE("CDhcpManager:StartOrStopDHCPService Query Service Status returns false......");
        return false;
    }
    return start ? StartServer(service, status.dwCurrentState) : StopServer(service, status.dwCurrentState, inUse);
}

bool CDhcpManager::StartServer(CServiceManager& service, DWORD state)
{
    // A service on its way down would leave the clients without a server.
    if (state == SERVICE_STOP_PENDING && !WaitForServiceStop(service, kStopSeconds))
        return false;
    // A server without its address would hand out leases in a network that the interface is not in.
    const AddressOutcome address = AssignThroughWmi(nullptr);
    if (address == AddressOutcome::Failed)
        return false;
    if (state != SERVICE_STOPPED && state != SERVICE_STOP_PENDING)
        return true;
    if (service.StartService(kHeld) || service.GetLastError() == ERROR_SERVICE_ALREADY_RUNNING)
        return true;
    TRACE_FAILURE("CDhcpManager::StartOrStopDHCPService - StartService failed with error %lu\r\n",
                  service.GetLastError());
    if (address == AddressOutcome::Assigned)
        RemoveStaticAddress(true);
    return false;
}

// The address goes only once nothing serves it any more.
bool CDhcpManager::StopServer(CServiceManager& service, DWORD state, bool inUse) const
{
    if (!StopService(service, state))
        return false;
    RemoveStaticAddress(inUse);
    return true;
}

bool CDhcpManager::StopService(CServiceManager& service, DWORD state)
{
    constexpr int kAttempts = 2;
    if (state == SERVICE_STOPPED)
        return true;
    SERVICE_STATUS status{};
    for (int attempt = 1;; ++attempt) {
        if (service.ControlService(kHeld, SERVICE_CONTROL_STOP, status))
            return WaitForServiceStop(service, kStopSeconds);
        const DWORD error = service.GetLastError();
        if (error == ERROR_SERVICE_NOT_ACTIVE)
            return true;
        if (error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) {
            TRACE_INFO("CDhcpManager:StartOrStopDHCPService Stopping the service, failed - service not active");
            return false;
        }
        if (attempt == kAttempts)
            return false;
        // Still starting, or stopping already. Unless it has stopped by the end of the wait, it is sent the stop once
        // more: one that runs by then takes it.
        const DWORD reached = WaitForServiceState(service, kStopSeconds, {SERVICE_STOPPED, SERVICE_RUNNING});
        if (reached == SERVICE_STOPPED || reached == 0)
            return reached == SERVICE_STOPPED;
    }
}

bool CDhcpManager::WaitForServiceStop(CServiceManager& service, unsigned seconds)
{
    return WaitForServiceState(service, seconds, {SERVICE_STOPPED}) == SERVICE_STOPPED;
}

DWORD CDhcpManager::WaitForServiceState(CServiceManager& service, unsigned seconds, std::initializer_list<DWORD> wanted)
{
    SERVICE_STATUS status{};
    for (unsigned poll = 0; poll < seconds * kPollsPerSecond; ++poll) {
        if (!service.QueryServiceStatus(kHeld, status))
            return 0;
        if (std::ranges::find(wanted, status.dwCurrentState) != wanted.end())
            break;
        TRACE_INFO("CDhcpManager::StartOrStopDHCPService: Waiting for DHCP service to stop");
        if (!Pause(kPollMs))
            break;
    }
    return status.dwCurrentState;
}

} // namespace tavrix
