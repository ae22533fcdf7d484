#pragma once

#include "sim/connection.h"

namespace sim {

inline constexpr uint32_t kGetAdapterType = 801;
inline constexpr uint32_t kGetScanListCount = 832;
inline constexpr uint32_t kNetworkCount = 120;

// A started machine with one adapter among many networks, which spends as little time and memory of its own as it can:
// it keeps no logs, has no trace library, and waits for nothing by polling. The DLL's pauses are logged and
// skipped.
class Workload {
public:
    // `prepare` runs before the start.
    explicit Workload(const std::function<void(Machine&)>& prepare = {});
    // Ahead of the members that the hooks use.
    ~Workload() { machine.Unload(); }

    // Both return the microseconds that the DLL's caller waited.
    double Request(uint32_t code, uint32_t expectedAnswer);
    double ConnectAndLeave();
    void AddAndRemoveAdapter();

    Machine machine;
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);

private:
    void StopRecording();
    void ServeNetworksDirectly();
    void Await(const Outcome& step) const;

    Adapter& m_Visitor = machine.InstallAdapter(Generation::Brevel);
    const Handle m_Succeeded{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    std::optional<Client> m_Client;
    Network m_Network;
};

} // namespace sim
