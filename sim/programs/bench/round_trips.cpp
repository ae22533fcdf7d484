/*
 * Compares two kinds of request and a whole connection with the relay's bare round trip. One
 * Workload and one Relay serve all three rows, and each sample of the work is followed by one of
 * the floor. The two requests are judged by their ratio to the floor, the connection by the pauses
 * that the DLL asked for.
 */
#include "sim/programs/bench/bench.h"
#include "sim/programs/bench/relay.h"
#include "sim/programs/bench/workload.h"

namespace sim {
namespace {

// The sizes come from the constants that the relay itself uses, so the printed text follows a
// change to them.
void PrintFloorSteps()
{
    PrintNote("The floor of these three takes the steps that both ends of a request must, and handles nothing:");
    PrintNote(Format("  client  copies the %zu-byte block into a section, sets the request event, waits, copies the "
                     "reply block out",
                     Client::kBlockSize));
    PrintNote("  thread  waits on ten request events and a stop event, posts a window message");
    PrintNote(Format("  window  copies the block out and zeroes it, decrypts %lu bytes, resets the request event,",
                     Relay::kDecryptedSize));
    PrintNote(
        Format("          tests the reply event without waiting, copies the %zu-byte reply in, sets the reply event",
               Relay::kReplySize));
}

} // namespace

void MeasureRoundTrips()
{
    constexpr int kRequests = 5000;
    constexpr int kConnections = 300;
    constexpr DWORD kSettleMs = 30;
    constexpr size_t kLinkChanges = 2;

    Workload workload;
    const Relay relay;
    const auto floor = [&] { return MicrosecondsOf([&] { relay.RoundTrip(); }); };

    // The expected answer is checked in every sample, so a wrong one ends the run and never enters
    // a median. With a goal of 1.25, a floor of 40 us allows 50 us.
    const auto compare = [&](const std::string& work, uint32_t code, uint32_t answer, double goal) {
        const auto [time, bare] = InterleavedMedians(
            kRequests, [&] { return workload.Request(code, answer); }, floor);
        PrintRatio(work, time, bare, goal);
    };
    compare("request 801", kGetAdapterType, static_cast<uint32_t>(workload.adapter.generation), 1.25);
    compare(Format("request 832, %u networks", kNetworkCount), kGetScanListCount, kNetworkCount, 2);

    Log<DWORD>& pauses = workload.machine.clock.pauses;
    // Drops the pauses logged during the start and the requests, so that the count below covers
    // the connections alone.
    pauses.Clear();
    const auto [time, bare] = InterleavedMedians(
        kConnections, [&] { return workload.ConnectAndLeave(); }, floor);
    const std::vector<DWORD> skipped = pauses.All();
    const size_t settling = std::ranges::count(skipped, kSettleMs);
    // The first condition holds when every pause lasted 30 ms, the second when there were at most
    // 2 * 300 = 600 of them. One pause of another length is enough to miss the goal. The ratio is
    // shown but does not affect the verdict.
    PrintRow("open-network connection", Format("%.0f us, %.1fx", time, time / bare), Format("%.1f us", bare),
             "no needless sleep", settling == skipped.size() && settling <= kLinkChanges * kConnections);
    PrintFloorSteps();
    PrintNote(Format("Not in the time: the %lu ms that the driver gets to settle when the link comes up or goes down.",
                     kSettleMs));
    PrintNote(Format("%d connections made %zu such pauses and %zu others.", kConnections, settling,
                     skipped.size() - settling));
}

} // namespace sim
