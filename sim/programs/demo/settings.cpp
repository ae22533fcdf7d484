#include "sim/programs/demo/scene.h"

namespace sim {

void ShowSettings(Machine& machine)
{
    constexpr uint32_t kSetPowerIndex = 817;
    constexpr uint32_t kGetPowerIndex = 816;
    constexpr uint32_t kOidPowerIndex = 0xFF10000F;
    const Bytes driverIndex = Bytes::Words({2});

    Step(machine.Start() == ERROR_SUCCESS, "The service starts the DLL");
    Adapter& adapter = machine.AddAdapter(Generation::Harvo);
    Step(machine.Request(adapter, kSetPowerIndex, Bytes::Words({3})).Succeeded(),
         "A program asks for power index 3 of 7");
    Step(adapter.driver.Stored(kOidPowerIndex) == driverIndex, "The driver gets it, counted from 0");
    Detail(Format("OID 0x%08X  %s", kOidPowerIndex, adapter.driver.Stored(kOidPowerIndex).Hex().c_str()));
    Step(adapter.classKey.Text("PowerIndex") == "2", "The registry keeps it");
    Detail(adapter.classKey.Path() + "  PowerIndex = \"2\"");

    const Reply refusal = machine.Request(adapter, kSetPowerIndex, Bytes::Words({8}));
    Step(!refusal.Succeeded() && adapter.driver.Sets(kOidPowerIndex).size() == 1,
         Format("Index 8 is refused with status %u and never reaches the driver", refusal.status));

    adapter.driver.Store(kOidPowerIndex, {});
    Step(machine.Restart() == ERROR_SUCCESS && machine.Request(adapter, kGetPowerIndex).data == Bytes::Words({7, 3}),
         "After a restart the driver has index 3 again");
}

} // namespace sim
