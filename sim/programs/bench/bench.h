#pragma once

#include "sim/machine.h"

#include <chrono>
#include <functional>

namespace sim {

// Each prints its rows, and throws when the DLL does not do the work that is to be measured.
void MeasureRoundTrips();
void MeasureProfileGuard();
void MeasureGrowth();
void MeasureIdling();

void PrintRow(const std::string& work, const std::string& figure, const std::string& floor, const std::string& goal,
              bool met);
// Times in microseconds; the goal is the most that their ratio may be.
void PrintRatio(const std::string& work, double time, double floor, double goal);
void PrintNote(const std::string& text);

void Require(bool holds, const char* what);

template <class Work>
double MicrosecondsOf(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Takes samples of the two in turns, so that both meet the same load, and returns their medians.
std::pair<double, double> InterleavedMedians(int samples, const std::function<double()>& work,
                                             const std::function<double()>& floor);

} // namespace sim
