#pragma once

#include "sim/registry.h"

#include <vector>

namespace sim {

inline constexpr char kDhcpServiceName[] = "FennorDHCPDNS";
inline constexpr char kEventEngineServiceName[] = "Salvek";
inline const Key kDhcpServerKey{"SOFTWARE\\PANDhcpDns"};

// A real service of the Service Control Manager, installed (and not yet started) for as long as this object lives. Its
// program, windows_service.exe, records what it is sent and can play a DHCP server. Failures throw.
class WindowsService {
public:
    // What this object and the program tell each other, through the values of SharedKey.
    static constexpr char kControlsValue[] = "Controls";
    static constexpr char kStartsValue[] = "Starts";
    static constexpr char kStopTimeValue[] = "StopTimeMs";
    static constexpr char kStartTimeValue[] = "StartTimeMs";
    static constexpr char kWaitHintValue[] = "WaitHintMs";
    static constexpr char kProgressValue[] = "ShowsProgress";
    static constexpr char kClientValue[] = "Client";
    static constexpr DWORD kLeaseControl = 200;
    static Key SharedKey(const std::string& name) { return Key("SOFTWARE\\SimulatedServices") / name; }
    static std::string ProgramPath();

    explicit WindowsService(std::string name);
    ~WindowsService();
    WindowsService(const WindowsService&) = delete;
    WindowsService& operator=(const WindowsService&) = delete;

    // Both return when the state is reached.
    void Start();
    void Stop();
    DWORD State() const;
    [[nodiscard]] bool WaitForState(DWORD state) const;

    // From now on a stop stays pending for that long.
    void StopSlowly(DWORD milliseconds, DWORD waitHintMs = 0, bool showsProgress = false);
    // From now on a start stays pending for that long; destruction cuts it short.
    void StartSlowly(DWORD milliseconds);

    uint32_t Starts() const { return m_Shared.Number(kStartsValue).value_or(0); }
    // Every control code received, oldest first.
    std::vector<uint32_t> Controls() const;

    // A client asks the running service for an address: it gets the first free one of the configured range, or the one
    // it had. Empty when there is none.
    std::string Lease(const Mac& client);

private:
    const Key m_Shared;
    SC_HANDLE m_Manager;
    SC_HANDLE m_Service;
};

// For Machine::Part.
struct DhcpService : WindowsService {
    DhcpService() : WindowsService(kDhcpServiceName) {}
};

struct EventEngineService : WindowsService {
    EventEngineService() : WindowsService(kEventEngineServiceName) {}
};

} // namespace sim
