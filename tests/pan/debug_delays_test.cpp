#include "pan/debug_delays.h"

#include <fstream>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

TEST(DebugDelays, SwitchesFollowTheFileAtTheRootOfTheWindowsDrive)
{
    constexpr char kPath[] = "C:\\DebugDelays.ini";
    EXPECT_FALSE(EnableDebugDelays("On"));

    std::ofstream(kPath) << "[DebugDelays]\nOn=1\nOff=0\n[Other]\nElsewhere=1\n";
    EXPECT_TRUE(EnableDebugDelays("On"));
    for (const char* key : {"Off", "Elsewhere", "Missing", static_cast<const char*>(nullptr)})
        EXPECT_FALSE(EnableDebugDelays(key));
    std::remove(kPath);
}

} // namespace
} // namespace tavrix
