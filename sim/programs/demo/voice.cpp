#include "sim/voice.h"
#include "sim/programs/demo/scene.h"

namespace sim {

void ShowVoiceStream(Machine& machine)
{
    using namespace voice;

    Step(machine.Start() == ERROR_SUCCESS, "The service starts");
    Adapter& adapter = machine.AddAdapter();

    const Stream call = {.name = "Call with Ada", .mask = 0x0F};
    Step(machine.Request(adapter, kAddStream, call.AddRequest()).Succeeded() &&
             adapter.driver.Sets(kOidAddTs).size() == 1,
         "A softphone requests a stream for G.711 at 20 ms, and the driver gets its TSPEC and classifiers");
    const Bytes elements = adapter.driver.Sets(kOidAddTs).front();
    Detail(Format("dialog token %u, TSID %u, %u bytes a packet, %u bit/s, %u classifiers", elements.U8(0),
                  elements.U8(1) >> 1 & 15, elements.U16(6), elements.U32(32), elements.U8(56) + elements.U8(61)));

    adapter.driver.Indicate(kAddTsIndication, AddTsAnswer(elements.U8(0)));
    auto events = machine.provider.qosEvents.Take();
    Step(events.size() == 1 && events[0].data.U32(48) == 0 && events[0].data.U32(52) == 0,
         "The access point admits it, and the softphone is told");
    Detail(Format("\"%s\" has flow handle %u", events[0].data.Text(0, 40).c_str(), events[0].data.U32(56)));

    Step(machine.Request(adapter, kDeleteStream, Bytes::FromText(call.name)).Succeeded() &&
             adapter.driver.Sets(kOidDelTs).size() == 1,
         "The call ends, and the driver is asked to delete the stream");
    events = machine.provider.qosEvents.Take();
    Step(events.size() == 1 && events[0].data.U32(48) == 1, "Other programs learn that it is deleted");
}

} // namespace sim
