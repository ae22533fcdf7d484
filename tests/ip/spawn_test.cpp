#include "ip/spawn.h"

#include "base/named_objects.h"
#include "base/scope_exit.h"
#include "base/thread.h"
#include "ip/system_command.h"
#include "sim/module.h"
#include "sim/wait.h"

#include <shellapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrix {
namespace {

struct Collector : CSpawnConsumer {
    void Consume(std::string_view chunk) override
    {
        text += chunk;
        outputDuringRun = GetStdHandle(STD_OUTPUT_HANDLE);
    }

    std::string text;
    HANDLE outputDuringRun = nullptr;
};

std::string Tool(const std::string& steps)
{
    return '"' + sim::ProgramFolder() + "tool.exe\" " + steps;
}

TEST(Spawn, CapturesBothStreamsInOrderAcrossChunksAndPauses)
{
    const std::string longText = std::string(150, 'a') + std::string(150, 'b');
    Collector output;
    const HANDLE ownOutput = GetStdHandle(STD_OUTPUT_HANDLE);

    CSpawn(Tool("out " + longText + " sleep 300 err late sleep 100 out last"), output);

    EXPECT_EQ(output.text, longText + "latelast");
    EXPECT_EQ(output.outputDuringRun, ownOutput);
    EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), ownOutput);
}

TEST(Spawn, ASilentCommandEndsAtOnceAndTheSpawnerRunsAnother)
{
    Collector output;
    const CSpawn spawn;
    const DWORD begin = GetTickCount();

    spawn.Execute(Tool("exit 1"), output);
    EXPECT_LT(GetTickCount() - begin, CSpawn::kDefaultTimeoutMs / 2);
    spawn.Execute("echo second", output);
    EXPECT_EQ(output.text, "second\r\n");
}

TEST(Spawn, ACommandThatHangsYieldsWhatItWroteAndLeavesNoReader)
{
    const Event goOn(ResetMode::Manual, "GoOn");
    Collector output;

    CSpawn(3000).Execute(Tool("out early wait GoOn out late"), output);

    EXPECT_TRUE(WaitForModuleThreads(1000));
    goOn.Set();
    EXPECT_EQ(output.text, "early");
}

TEST(Spawn, ThrowsWithoutACommandInterpreter)
{
    const std::string interpreter = getenv("ComSpec");
    const ScopeExit restore([&] { SetEnvironmentVariableA("ComSpec", interpreter.c_str()); });
    for (const char* value : {static_cast<const char*>(nullptr), "C:\\missing.exe"}) {
        SetEnvironmentVariableA("ComSpec", value);
        Collector output;
        EXPECT_THAT([&] { CSpawn().Execute("echo", output); },
                    testing::ThrowsMessage<SpawnError>(testing::StrEq("Create process failed")));
    }
}

TEST(QuoteArgument, GivesExactlyOneArgumentOrRefuses)
{
    for (const std::string name : {"Wireless Network Connection 2", "a /all & b", "ends in\\", "\\\\"}) {
        const std::string line = "tool " + QuoteArgument(name).value() + " next";
        int count = 0;
        const LocalMemory<wchar_t*> arguments(
            CommandLineToArgvW(std::wstring(line.begin(), line.end()).c_str(), &count));
        ASSERT_EQ(count, 3) << line;
        EXPECT_EQ(arguments.Get()[1], std::wstring(name.begin(), name.end()));
    }
    for (const char* name : {"", "x\" /release \"y", "two\nlines"})
        EXPECT_EQ(QuoteArgument(name), std::nullopt) << name;
}

} // namespace
} // namespace tavrix
