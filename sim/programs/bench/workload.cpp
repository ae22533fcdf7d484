/*
 * Prepares a simulated machine whose own cost stays small, and times the DLL's work in it. The
 * constructor installs its hooks, starts the DLL, brings up the adapter and then makes the client
 * and the network that the timed methods use. Completion callbacks set m_Succeeded, and Await
 * waits on it, so a connection step is timed up to its reported success.
 */
#include "sim/programs/bench/workload.h"

#include "sim/programs/bench/bench.h"
#include "sim/visible_networks.h"

namespace sim {

Workload::Workload(const std::function<void(Machine&)>& prepare)
{
    StopRecording();
    ServeNetworksDirectly();
    // The handles are not looked at: a wait through this function ends at once, as if its whole
    // time had passed.
    machine.module.Hook("WaitForMultipleObjectsEx",
                        [this](DWORD, const HANDLE*, BOOL, DWORD milliseconds, BOOL) -> DWORD {
                            machine.clock.pauses.Add(milliseconds);
                            return WAIT_TIMEOUT;
                        });
    machine.module.Hook("Sleep", [this](DWORD milliseconds) { machine.clock.pauses.Add(milliseconds); });
    for (const Api completion : {Api::PreAssociateCompletion, Api::PostAssociateCompletion}) {
        // A completion with an error or a reason sets nothing, so Await runs out of patience and
        // throws.
        machine.service.OnCall(completion, [this](const Call& call) {
            if (call.result == ERROR_SUCCESS && call.reason == 0)
                SetEvent(m_Succeeded.get());
        });
    }
    if (prepare)
        prepare(machine);

    Require(machine.Start() == ERROR_SUCCESS, "the DLL did not start");
    Require(machine.service.InitAdapter(adapter) == ERROR_SUCCESS, "the adapter was refused");
    m_Client.emplace();
    m_Network = OpenNetwork(machine.service, adapter);
}

// The machine's hooks on the two functions only take notes, and make system calls for them.
void Workload::StopRecording()
{
    machine.module.HideLibrary("Quillog.dll");
    machine.module.Replace("PulseEvent", reinterpret_cast<void*>(&PulseEvent));
    machine.module.Replace("CreateThread", reinterpret_cast<void*>(&CreateThread));
    // A generic lambda with a fold expression, so that one call stops all the logs whatever their
    // types.
    [](auto&... logs) { (logs.StopRecording(), ...); }(machine.service.calls, machine.wlan.calls, machine.network.calls,
                                                       machine.provider.events, machine.provider.dot1xRecords,
                                                       adapter.driver.requests, m_Visitor.driver.requests);
}

// The simulated driver copies the query's 64 KB several times over. A real one has to write the list, and no more.
void Workload::ServeNetworksDirectly()
{
    // The answer has the OID at byte 0 and the number of networks at byte 8, followed by the
    // records.
    constexpr size_t kEnvelopeSize = 8;
    Bytes answer = Bytes().PutU32(0, kOidBssList).PutU32(kEnvelopeSize, kNetworkCount);
    for (const VisibleNetwork& network : CrowdOfNetworks(kNetworkCount))
        answer.Add(network.Record());

    // A reference into the function table, so assigning to it swaps the function in place. The
    // capture copies the old pointer first; without that copy the fallback would have nothing to
    // call.
    auto& entry = machine.service.apis.Dot11ExtNicSpecificExtension;
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(AsFunction(
        [answer, simulated = entry](HANDLE handle, DWORD size, void* input, DWORD* outputSize, void* output) -> DWORD {
            // Other OIDs, and buffers too small for the answer, go to the simulated driver, which
            // replies to them in its own way.
            if (*static_cast<const uint32_t*>(input) != kOidBssList || *outputSize < answer.size())
                return simulated(handle, size, input, outputSize, output);
            std::memcpy(output, answer.data(), answer.size());
            *outputSize = static_cast<DWORD>(answer.size());
            return ERROR_SUCCESS;
        }));
}

double Workload::Request(uint32_t code, uint32_t expectedAnswer)
{
    // The block is built before the clock starts and the answer is checked after it stops, so the
    // time covers posting and receiving alone.
    const Bytes block = m_Client->Block(adapter.mac, code);
    Reply reply;
    const double time = MicrosecondsOf([&] {
        m_Client->Post(block);
        reply = m_Client->Receive();
    });
    Require(reply.Succeeded() && reply.data.U32(0) == expectedAnswer, "a request got the wrong answer");
    return time;
}

// The step must have been accepted and must then report success. The event is auto-reset, so one
// success releases one wait, and the second step cannot pass on the signal of the first.
void Workload::Await(const Outcome& step) const
{
    Require(step.result == ERROR_SUCCESS && WaitForSingleObject(m_Succeeded.get(), kPatienceMs) == WAIT_OBJECT_0,
            "a step of the connection failed");
}

double Workload::ConnectAndLeave()
{
    const double time = MicrosecondsOf([this] {
        Await(machine.service.PerformPreAssociate(adapter, m_Network));
        // The link comes up between the two steps, inside the measured time; the disconnection
        // below is outside it.
        ReportLink(machine, adapter, true);
        Await(machine.service.PerformPostAssociate(adapter, {.authorized = true}));
    });
    Disconnect(machine, adapter);
    return time;
}

void Workload::AddAndRemoveAdapter()
{
    Require(machine.service.InitAdapter(m_Visitor) == ERROR_SUCCESS, "the second adapter was refused");
    // An answer under the second adapter's own address shows that the DLL took it up before it is
    // removed again.
    Require(m_Client->Send(m_Visitor.mac, kGetAdapterType).Succeeded(), "the second adapter did not answer");
    machine.RemoveAdapter(m_Visitor);
}

} // namespace sim
