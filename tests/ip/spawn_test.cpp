#include "ip/spawn.h"

#include "base/named_objects.h"
#include "base/scope_exit.h"
#include "base/system_text.h"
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

TEST(QuoteArgument, GivesExactlyOneArgumentOrRefusesInEitherForm)
{
    const auto argumentOf = [](std::optional<std::wstring> quoted) -> std::optional<std::wstring> {
        int count = 0;
        const LocalMemory<wchar_t*> arguments(
            CommandLineToArgvW((L"tool " + quoted.value() + L" next").c_str(), &count));
        return count == 3 ? std::optional(arguments.Get()[1]) : std::nullopt;
    };
    for (const std::wstring name : {L"Wireless Network Connection 2", L"a /all & b", L"ends in\\", L"\\\\"}) {
        EXPECT_EQ(argumentOf(QuoteArgument(name)), name);
        const auto narrow = QuoteArgument(ToNarrow(name));
        EXPECT_EQ(argumentOf(narrow ? std::optional(ToWide(*narrow)) : std::nullopt), name);
    }
    EXPECT_EQ(argumentOf(QuoteArgument(L"Harbour \u2713")), L"Harbour \u2713");
    for (const wchar_t* name : {L"", L"x\" /release \"y", L"two\nlines"}) {
        EXPECT_EQ(QuoteArgument(std::wstring_view(name)), std::nullopt);
        EXPECT_EQ(QuoteArgument(ToNarrow(name)), std::nullopt);
    }
}

} // namespace
} // namespace tavrix
