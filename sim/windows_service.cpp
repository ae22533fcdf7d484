/*
 * Installs a real service, drives it through the Service Control Manager and removes it again.
 * Settings for the service program travel through the registry key m_Shared, while its state is
 * polled from the manager. The constructor clears that key before installing, so nothing from an
 * earlier run carries over.
 */
#include "sim/windows_service.h"

#include "sim/module.h"
#include "sim/wait.h"

#include <stdexcept>

namespace sim {
namespace {

void Require(bool succeeded, const char* what)
{
    if (!succeeded)
        throw std::runtime_error(Format("cannot %s the service (error %lu)", what, GetLastError()));
}

} // namespace

std::string WindowsService::ProgramPath()
{
    return ProgramFolder() + "windows_service.exe";
}

WindowsService::WindowsService(std::string name)
    : m_Shared(SharedKey(name)), m_Manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS))
{
    m_Shared.Delete();
    // Quoted because the path may contain spaces.
    const std::string command = '"' + ProgramPath() + '"';
    // An earlier service of that name stays until its process has ended.
    const auto create = [&] {
        m_Service = CreateServiceA(m_Manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                   SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, command.c_str(), nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
        return m_Service != nullptr;
    };
    Require(WaitUntil(create), "install");
}

WindowsService::~WindowsService()
{
    // Removes the delays before asking for a stop, so that a slow start or stop set earlier does
    // not hold up the destructor.
    m_Shared.DeleteValue(kStopTimeValue);
    m_Shared.DeleteValue(kStartTimeValue);
    SERVICE_STATUS status;
    (void)WaitUntil([&] {
        // Sends the stop again on each poll, since a service that is still starting can refuse it.
        // The comma expression yields false, so the loop goes on until the state is stopped. A
        // timeout is ignored: a destructor must not throw.
        return State() == SERVICE_STOPPED || (ControlService(m_Service, SERVICE_CONTROL_STOP, &status), false);
    });
    DeleteService(m_Service);
    CloseServiceHandle(m_Service);
    CloseServiceHandle(m_Manager);
}

void WindowsService::Start()
{
    // StartServiceA returns while the service is still starting, hence the wait.
    Require(StartServiceA(m_Service, 0, nullptr) && WaitForState(SERVICE_RUNNING), "start");
}

void WindowsService::Stop()
{
    SERVICE_STATUS status;
    Require(ControlService(m_Service, SERVICE_CONTROL_STOP, &status) && WaitForState(SERVICE_STOPPED), "stop");
}

DWORD WindowsService::State() const
{
    SERVICE_STATUS status;
    // A failed query counts as stopped.
    return QueryServiceStatus(m_Service, &status) ? status.dwCurrentState : SERVICE_STOPPED;
}

bool WindowsService::WaitForState(DWORD state) const
{
    return WaitUntil([&] { return State() == state; });
}

void WindowsService::StopSlowly(DWORD milliseconds, DWORD waitHintMs, bool showsProgress)
{
    m_Shared.SetNumber(kStopTimeValue, milliseconds)
        .SetNumber(kWaitHintValue, waitHintMs)
        .SetNumber(kProgressValue, showsProgress);
}

void WindowsService::StartSlowly(DWORD milliseconds)
{
    m_Shared.SetNumber(kStartTimeValue, milliseconds);
}

std::vector<uint32_t> WindowsService::Controls() const
{
    const auto codes = m_Shared.Get(kControlsValue);
    return codes ? std::vector<uint32_t>(codes->data.begin(), codes->data.end()) : std::vector<uint32_t>();
}

std::string WindowsService::Lease(const Mac& client)
{
    // The client is written first because a control carries just a code, no data. The address is
    // then read from the server's own key, under the client's MAC.
    m_Shared.SetText(kClientValue, ToText(client));
    SERVICE_STATUS status;
    Require(WaitForState(SERVICE_RUNNING) && ControlService(m_Service, kLeaseControl, &status), "reach");
    return (kDhcpServerKey / ToText(client)).Text("IP Address").value_or("");
}

} // namespace sim
