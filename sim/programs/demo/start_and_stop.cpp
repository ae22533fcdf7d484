#include "sim/programs/demo/scene.h"

namespace sim {

void ShowStartAndStop(Machine& machine)
{
    const std::string stackUp = "Global\\TAVRIX_OLVAST_STACK_UP";

    Step(machine.module.Load(), "TavrixIhv.dll is loaded");
    Step(machine.Start() == ERROR_SUCCESS, "The service starts it and gets its 19 handlers");
    Step(IsEventSet(stackUp), "Other programs see " + stackUp);

    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    Step(machine.service.InitAdapter(adapter) == ERROR_SUCCESS, "An adapter arrives: " + adapter.description);
    Step(!adapter.driver.Requests(kOidMediaInUse).empty() && !adapter.driver.Requests(kOidEthernetAddress).empty(),
         "The DLL asks the driver for the medium and the address of the adapter's record");
    Detail("address  " + ToText(adapter.mac));
    Detail("GUID     " + adapter.guidText);
    Step(!machine.service.Calls(Api::SetEtherTypeHandling).empty(), "It registers for the adapter's 802.1X frames");

    machine.Stop();
    Step(!IsEventSet(stackUp) && machine.threads.Running() == 0, "The service shuts it down, and no thread is left");
    Step(machine.module.Unload(), "The DLL is unloaded");
}

} // namespace sim
