// Measures the DLL in the simulated machine. A missed goal is reported and is no failure: a busy machine can cause it.

#include "sim/programs/bench/bench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace sim {
namespace {

void PrintColumns(const char* work, const char* figure, const char* floor, const char* goal, const char* verdict)
{
    std::printf("%-34s %-20s %-12s %-22s %s\n", work, figure, floor, goal, verdict);
    // Flushed so that a finished row shows while the next measurement is still running, even when
    // the output goes to a pipe.
    std::fflush(stdout);
}

// Takes the samples by value because nth_element reorders them. It needs at least one. With an
// even number it returns the upper of the two middle values: of 4, 1, 3 and 2 that is index 2,
// hence 3.
double Median(std::vector<double> samples)
{
    const auto middle = samples.begin() + samples.size() / 2;
    std::ranges::nth_element(samples, middle);
    return *middle;
}

void MeasureSize()
{
    // Megabytes are counted as 1,000,000 bytes, and the test is strict: a DLL of exactly 6,000,000
    // bytes misses the goal.
    constexpr double kGoalMegabytes = 6;
    const double megabytes = std::filesystem::file_size(ProgramFolder() + "TavrixIhv.dll") / 1e6;
    PrintRow("stripped DLL", Format("%.2f MB", megabytes), "", Format("under %g MB", kGoalMegabytes),
             megabytes < kGoalMegabytes);
}

} // namespace

void PrintRow(const std::string& work, const std::string& figure, const std::string& floor, const std::string& goal,
              bool met)
{
    PrintColumns(work.c_str(), figure.c_str(), floor.c_str(), goal.c_str(), met ? "met" : "MISSED");
}

// The verdict uses the unrounded ratio. A time of 30 us over a floor of 20 us is 1.5 and meets a
// goal of 1.5, whereas 1.504 prints as 1.50x and misses it.
void PrintRatio(const std::string& work, double time, double floor, double goal)
{
    PrintRow(work, Format("%.1f us, %.2fx", time, time / floor), Format("%.1f us", floor), Format("at most %gx", goal),
             time / floor <= goal);
}

void PrintNote(const std::string& text)
{
    std::printf("    %s\n", text.c_str());
}

// For results that make a measurement meaningless. The exception reaches main, which prints it and
// returns failure.
void Require(bool holds, const char* what)
{
    if (!holds)
        throw std::runtime_error(what);
}

// Work and floor take turns, so a slow spell of the machine falls on both and distorts their ratio
// less than two separate runs would.
std::pair<double, double> InterleavedMedians(int samples, const std::function<double()>& work,
                                             const std::function<double()>& floor)
{
    std::vector<double> times;
    std::vector<double> floors;
    for (int sample = 0; sample < samples; ++sample) {
        times.push_back(work());
        floors.push_back(floor());
    }
    return {Median(std::move(times)), Median(std::move(floors))};
}

} // namespace sim

int main()
try {
    sim::PrintColumns("Work", "Figure", "Floor", "Goal", "Result");
    sim::MeasureRoundTrips();
    sim::MeasureProfileGuard();
    sim::MeasureGrowth();
    sim::MeasureIdling();
    sim::MeasureSize();
    return EXIT_SUCCESS;
} catch (const std::exception& failure) {
    std::printf("error: %s\n", failure.what());
    return EXIT_FAILURE;
}
