#include "sim/leak_watch.h"
#include "sim/programs/bench/bench.h"
#include "sim/programs/bench/workload.h"

#include <numeric>

namespace sim {
namespace {

struct Amounts {
    int requests;
    int connections;
    int arrivals;
};

void Work(Workload& workload, const Amounts& amounts)
{
    for (int pair = 0; pair < amounts.requests / 2; ++pair) {
        workload.Request(kGetAdapterType, static_cast<uint32_t>(workload.adapter.generation));
        workload.Request(kGetScanListCount, kNetworkCount);
    }
    for (int connection = 0; connection < amounts.connections; ++connection)
        workload.ConnectAndLeave();
    for (int arrival = 0; arrival < amounts.arrivals; ++arrival)
        workload.AddAndRemoveAdapter();
}

struct Holdings {
    long long handles;
    long long bytes;

    bool operator==(const Holdings&) const = default;
};

// Workers may still be ending, so this waits for two looks that agree.
Holdings AtRest(const HandleCounter& handles, HeapWatch& heap)
{
    constexpr DWORD kIntervalMs = 300;
    std::optional<Holdings> last;
    const auto isUnchanged = [&] {
        Sleep(kIntervalMs);
        const std::vector<size_t> sizes = heap.SizesHeld();
        const Holdings now{static_cast<long long>(handles.Count()), std::reduce(sizes.begin(), sizes.end(), 0LL)};
        return std::exchange(last, now) == now;
    };
    Require(WaitUntil(isUnchanged), "the DLL did not come to rest");
    return *last;
}

} // namespace

void MeasureGrowth()
{
    constexpr Amounts kWarmUp = {100, 10, 2};
    constexpr Amounts kRun = {10'000, 1'000, 20};
    constexpr long long kMebibyte = 1 << 20;

    const HandleCounter handles;
    HeapWatch heap;
    Workload workload([&](Machine& machine) { heap.Watch(machine.module); });
    Work(workload, kWarmUp);
    const Holdings before = AtRest(handles, heap);
    Work(workload, kRun);
    const Holdings after = AtRest(handles, heap);

    PrintRow("handles after a long run", Format("%+lld", after.handles - before.handles),
             Format("%lld", before.handles), "no more", after.handles <= before.handles);
    PrintRow("the DLL's heap after a long run", Format("%+lld B", after.bytes - before.bytes),
             Format("%lld B", before.bytes), "under 1 MiB more", after.bytes - before.bytes < kMebibyte);
    PrintNote(Format("%d requests, %d connections and %d adapter arrivals. The floor is the state after a warm-up.",
                     kRun.requests, kRun.connections, kRun.arrivals));
}

} // namespace sim
