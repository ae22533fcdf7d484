/*
 * Runs the fuzzers' parsers under libFuzzer. Initialization fills the target table once and, with
 * SEED_FOLDER set, writes the seeds out; it has to come before the first input, which indexes that
 * table. A requirement that fails aborts, which libFuzzer reports as a crash.
 */
#include "fuzz/harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/trace.h"

namespace tavrix {
namespace {

std::vector<fuzz::Target> g_Targets;

void WriteSeeds(const char* folder)
{
    int number = 0;
    // A uint8_t index goes into the stream as one raw byte, not as digits, and that byte picks the
    // same target on replay.
    for (uint8_t target = 0; target < g_Targets.size(); ++target) {
        for (const sim::Bytes& seed : g_Targets[target].seeds)
            std::ofstream(Format("%s/seed%d", folder, number++), std::ios::binary) << target << fuzz::AsText(seed);
    }
}

} // namespace

// Really formats, so that the sanitizer reads every text that a trace is given.
int32_t TraceFileLine(const TraceLocation&, TraceLevel, const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return 0;
}

void fuzz::Require(bool holds)
{
    if (!holds)
        std::abort();
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_Targets = fuzz::Targets();
    if (const char* folder = std::getenv("SEED_FOLDER"))
        WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no byte to pick with. Of five targets, a first byte of 7 picks number 2.
    if (size != 0)
        g_Targets[data[0] % g_Targets.size()].parse({data + 1, size - 1});
    return 0;
}

} // namespace tavrix
