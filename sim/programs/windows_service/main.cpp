// The program behind sim::WindowsService.

#include "sim/handle.h"
#include "sim/windows_service.h"

#include <functional>
#include <set>

namespace sim {
namespace {

constexpr char kDefaultRange[] = "192.168.16.3-192.168.16.254";
constexpr char kAddressValue[] = "IP Address";
constexpr DWORD kProgressIntervalMs = 20;

std::string g_Name;
SERVICE_STATUS_HANDLE g_Status;
const Handle g_StopWanted(CreateEventA(nullptr, TRUE, FALSE, nullptr));

Key Shared()
{
    return WindowsService::SharedKey(g_Name);
}

// Keeps reading the value, so that it can be cut short.
void WaitFor(const char* value, const std::function<void(DWORD step)>& onStep = {})
{
    const DWORD begin = GetTickCount();
    for (DWORD step = 1; GetTickCount() - begin < Shared().Number(value).value_or(0); ++step) {
        if (onStep)
            onStep(step);
        Sleep(kProgressIntervalMs);
    }
}

void Report(DWORD state, DWORD checkPoint = 0)
{
    const bool stopping = state == SERVICE_STOP_PENDING;
    const bool pending = stopping || state == SERVICE_START_PENDING;
    SERVICE_STATUS status = {};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = pending ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    status.dwCheckPoint = checkPoint;
    status.dwWaitHint = stopping ? Shared().Number(WindowsService::kWaitHintValue).value_or(0) : 0;
    SetServiceStatus(g_Status, &status);
}

std::set<std::string> LeasedAddresses()
{
    std::set<std::string> addresses;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDhcpServerKey.Path().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return addresses;
    char client[MAX_PATH];
    for (DWORD i = 0; RegEnumKeyA(key, i, client, sizeof client) == ERROR_SUCCESS; ++i)
        addresses.insert((kDhcpServerKey / client).Text(kAddressValue).value_or(""));
    RegCloseKey(key);
    return addresses;
}

std::optional<std::string> FreeAddress()
{
    const std::string range = kDhcpServerKey.Text("DHCP_Range").value_or(kDefaultRange);
    const size_t dash = range.find('-');
    const uint32_t first = ntohl(inet_addr(range.substr(0, dash).c_str()));
    const uint32_t last = ntohl(inet_addr(range.substr(dash + 1).c_str()));
    const auto leased = LeasedAddresses();
    for (uint32_t number = first; number <= last && number != INADDR_NONE; ++number) {
        in_addr address;
        address.s_addr = htonl(number);
        if (!leased.contains(inet_ntoa(address)))
            return inet_ntoa(address);
    }
    return std::nullopt;
}

void Lease()
{
    const Key client = kDhcpServerKey / Shared().Text(WindowsService::kClientValue).value_or("");
    const auto held = client.Text(kAddressValue);
    if (const auto address = held ? held : FreeAddress())
        client.SetText(kAddressValue, *address).SetNumber("Released", 0);
}

void Record(DWORD code)
{
    Bytes codes = Shared().Get(WindowsService::kControlsValue).value_or(Key::Value{}).data;
    Shared().Set(WindowsService::kControlsValue, REG_BINARY, codes.AddU8(code));
}

void WINAPI Control(DWORD code)
{
    if (code == WindowsService::kLeaseControl)
        return Lease();
    Record(code);
    if (code == SERVICE_CONTROL_PAUSE || code == SERVICE_CONTROL_CONTINUE) {
        Report(code == SERVICE_CONTROL_PAUSE ? SERVICE_PAUSED : SERVICE_RUNNING);
    } else if (code == SERVICE_CONTROL_STOP) {
        Report(SERVICE_STOP_PENDING);
        SetEvent(g_StopWanted.get());
    }
}

void WINAPI Run(DWORD, char** arguments)
{
    g_Name = arguments[0];
    g_Status = RegisterServiceCtrlHandlerA(arguments[0], Control);
    Shared().SetNumber(WindowsService::kStartsValue, Shared().Number(WindowsService::kStartsValue).value_or(0) + 1);
    if (Shared().Number(WindowsService::kStartTimeValue).value_or(0)) {
        Report(SERVICE_START_PENDING);
        WaitFor(WindowsService::kStartTimeValue);
    }
    Report(SERVICE_RUNNING);

    WaitForSingleObject(g_StopWanted.get(), INFINITE);
    WaitFor(WindowsService::kStopTimeValue, [](DWORD step) {
        if (Shared().Number(WindowsService::kProgressValue).value_or(0))
            Report(SERVICE_STOP_PENDING, step);
    });
    Report(SERVICE_STOPPED);
}

} // namespace
} // namespace sim

int main()
{
    char anyName[] = "";
    const SERVICE_TABLE_ENTRYA services[] = {{anyName, sim::Run}, {}};
    return StartServiceCtrlDispatcherA(services) ? 0 : 1;
}
