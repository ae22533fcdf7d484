#include "base/trace.h"

#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

using Trace = sim::UnstartedMachineTest;

TEST_F(Trace, RecordCarriesHandleLevelPlaceAndText)
{
    TRACE_INFO("before");
    ASSERT_TRUE(RegisterTrace("Test"));
    const int line = __LINE__ + 1;
    TRACE_FAILURE("%s and %d", "%s", 7);
    UnregisterTrace();
    UnregisterTrace();

    const auto records = machine.traces.All();
    ASSERT_THAT(records, SizeIs(2));
    EXPECT_EQ(std::tie(records[0].handle, records[0].level, records[0].text), std::tuple(0u, 53u, "before"));
    EXPECT_EQ(std::tie(records[1].handle, records[1].level, records[1].text, records[1].file, records[1].line),
              std::tuple(sim::TraceLog::kHandle, 54u, "%s and 7", "trace_test.cpp", line));
    EXPECT_EQ(machine.traces.openRegistrations, 0);
}

TEST_F(Trace, TextChosenAtRunTimeIsWrittenAsItStandsAndTheNameIsCutToItsField)
{
    const std::string text = "50% done, %s";
    const int line = __LINE__ + 1;
    TraceText(TRACE_HERE, TraceLevel::Failure, text.c_str());
    TraceText({".\\a", 0}, TraceLevel::Failure, text.c_str());
    ASSERT_TRUE(RegisterTrace(std::string(300, 'n').c_str()));
    UnregisterTrace();

    const auto records = machine.traces.All();
    ASSERT_THAT(records, SizeIs(1));
    EXPECT_EQ(std::tie(records[0].level, records[0].text, records[0].line), std::tuple(54u, text, line));
    EXPECT_EQ(machine.traces.registeredNames.All(), std::vector{std::string(255, 'n')});
}

TEST_F(Trace, NothingIsWrittenWithoutAPlaceOrWithAnOverlongFormat)
{
    const auto format = [](size_t length) { return "%d" + std::string(length - 2, 'x'); };
    TraceFileLine({nullptr, 1}, TraceLevel::Information, "text");
    TraceFileLine({".\\a", 0}, TraceLevel::Information, "text");
    TraceFileLine({".\\a", 1}, TraceLevel::Information, format(512).c_str(), 1);
    EXPECT_THAT(machine.traces.All(), IsEmpty());

    TraceFileLine({"", 1}, TraceLevel::Information, format(511).c_str(), 1);
    EXPECT_THAT(machine.traces.All(), SizeIs(1));
}

TEST_F(Trace, DebugStringIsLoggedOnlyWhileRegisteredAndIsCut)
{
    TraceDebugString("early");
    ASSERT_TRUE(RegisterTrace("Test"));
    TraceDebugString("%s", std::string(2000, 'x').c_str());
    UnregisterTrace();

    const auto records = machine.traces.All();
    ASSERT_THAT(records, SizeIs(1));
    EXPECT_EQ(std::tie(records[0].level, records[0].id, records[0].text),
              std::tuple(64u, 289755u, std::string(1023, 'x')));
}

TEST(TraceSwitch, OnlyAnExactZeroTurnsItOff)
{
    EXPECT_EQ(CTraceSwitch().Name(), "BASE_TRACE_TEST");
    for (const auto& [value, enabled] : {std::pair{"0", false}, {"00", true}, {"false", true}, {nullptr, true}}) {
        SetEnvironmentVariableA("OLVAST_TRACE_BASE_TRACE_TEST", value);
        EXPECT_EQ(CTraceSwitch().IsEnabled(), enabled);
    }
}

} // namespace
} // namespace tavrix
