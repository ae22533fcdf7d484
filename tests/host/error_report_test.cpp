#include "host/error_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/system_text.h"
#include "base/text.h"
#include "tests/support/own_import.h"

namespace tavrix {
namespace {

using testing::ElementsAre;

std::string FormatWithError(DWORD error, size_t fieldSize)
{
    std::vector<char> field(fieldSize, 'x');
    SetLastError(error);
    FormatLastError(field);
    return std::string(TextOf(std::span<const char>(field)));
}

TEST(ErrorReport, LastErrorIsTheSystemsMessageWithItsCodeOrNothingWhenTheFieldIsShort)
{
    const std::string message = SystemMessage(ERROR_ACCESS_DENIED);
    ASSERT_GE(message.size(), 2u);
    ASSERT_EQ(message.substr(message.size() - 2), "\r\n");
    const std::string expected = message.substr(0, message.size() - 2) + " (0x5)";

    EXPECT_EQ(FormatWithError(ERROR_ACCESS_DENIED, 512), expected);
    EXPECT_EQ(FormatWithError(ERROR_ACCESS_DENIED, message.size() + 14), expected);
    EXPECT_EQ(FormatWithError(ERROR_ACCESS_DENIED, message.size() + 13), "");
    EXPECT_EQ(FormatWithError(ERROR_ACCESS_DENIED, 1), "");
    // A code that has no message.
    EXPECT_EQ(FormatWithError(0xE0001234, 64), " (0xe0001234)");
}

TEST(ErrorReport, OnlyTheFirstErrorEventIsWrittenUnlessAskedFor)
{
    std::vector<std::string> sources;
    std::vector<std::string> texts;
    const auto source = reinterpret_cast<HANDLE>(0x4321);
    const auto registerHook = sim::HookOwnImport("RegisterEventSourceA", [&](const char*, const char* name) {
        sources.emplace_back(name);
        return source;
    });
    const auto reportHook = sim::HookOwnImport(
        "ReportEventA", [&](HANDLE log, WORD type, WORD, DWORD, void*, WORD count, DWORD, const char** strings, void*) {
            EXPECT_EQ(log, source);
            EXPECT_EQ(type, EVENTLOG_ERROR_TYPE);
            EXPECT_EQ(count, 1);
            texts.emplace_back(strings[0]);
            return TRUE;
        });
    int deregistered = 0;
    const auto deregisterHook = sim::HookOwnImport("DeregisterEventSource", [&](HANDLE log) {
        deregistered += log == source;
        return TRUE;
    });

    ReportErrorEvent("CreateFileMapping", 5);
    ReportErrorEvent("MapViewOfFile", 8);
    ReportErrorEvent("%s%n", -1, true);

    EXPECT_THAT(sources, ElementsAre("Q17EventMonitor", "Q17EventMonitor"));
    EXPECT_THAT(texts, ElementsAre("CreateFileMapping error: 5", "%s%n error: -1"));
    EXPECT_EQ(deregistered, 2);
}

} // namespace
} // namespace tavrix
