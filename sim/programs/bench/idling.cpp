#include "sim/programs/bench/bench.h"

#include "sim/plugins.h"

namespace sim {
namespace {

// Stands in for every function in which the DLL's threads block. A thread cannot wake without leaving one of them.
class WaitWatch {
public:
    void Watch(Module& module)
    {
        module.Hook("WaitForSingleObject", [this](HANDLE handle, DWORD limit) {
            return During(limit, [&] { return WaitForSingleObject(handle, limit); });
        });
        module.Hook("WaitForSingleObjectEx", [this](HANDLE handle, DWORD limit, BOOL alertable) {
            return During(limit, [&] { return WaitForSingleObjectEx(handle, limit, alertable); });
        });
        module.Hook("WaitForMultipleObjects", [this](DWORD count, const HANDLE* handles, BOOL all, DWORD limit) {
            return During(limit, [&] { return WaitForMultipleObjects(count, handles, all, limit); });
        });
        module.Hook("WaitForMultipleObjectsEx", [this](DWORD count, const HANDLE* handles, BOOL all, DWORD limit,
                                                       BOOL alertable) {
            return During(limit, [&] { return WaitForMultipleObjectsEx(count, handles, all, limit, alertable); });
        });
        module.Hook("GetMessageA", [this](MSG* message, HWND window, UINT first, UINT last) {
            return During(INFINITE, [&] { return GetMessageA(message, window, first, last); });
        });
    }

    std::atomic<size_t> wakeUps = 0;
    // A thread that is not among these has a time limit, or is busy with something unwatched.
    std::atomic<size_t> endlessWaits = 0;

private:
    template <class Wait>
    std::invoke_result_t<Wait> During(DWORD limit, Wait wait)
    {
        endlessWaits += limit == INFINITE;
        const auto result = wait();
        endlessWaits -= limit == INFINITE;
        ++wakeUps;
        return result;
    }
};

} // namespace

void MeasureIdling()
{
    constexpr DWORD kIdleMs = 5000;

    WaitWatch waits;
    Machine machine;
    waits.Watch(machine.module);
    InstallPlugin(machine, kSessionPlugin);
    machine.InstallPanFeature();
    Require(machine.Start() == ERROR_SUCCESS, "the DLL did not start");
    Require(machine.service.WaitForVirtualStation(machine.AddAdapter(Generation::Brevel)), "no virtual station came");
    machine.service.Settle();

    // The arrivals' own work comes first. If it never ends, the figures say so.
    static_cast<void>(WaitUntil([&] { return waits.endlessWaits == machine.threads.Running(); }));
    waits.wakeUps = 0;
    Sleep(kIdleMs);

    const size_t wakeUps = waits.wakeUps;
    const size_t asleep = waits.endlessWaits;
    const size_t threads = machine.threads.Running();
    PrintRow(Format("idle for %lu s", kIdleMs / 1000), Format("%zu wake-ups", wakeUps), "", "no thread wakes",
             wakeUps == 0 && asleep == threads);
    PrintNote(
        Format("With an adapter, its virtual station and a plug-in, %zu of %zu threads wait without a time limit.",
               asleep, threads));
}

} // namespace sim
