#include "tests/adapters/voice/section_view.h"
#include "tests/support/machine_fixture.h"

#include <fstream>
#include <future>
#include <iterator>

namespace sim {
namespace {

using testing::HasSubstr;

struct Channel {
    uint16_t event;
    std::string section;
    std::string stem;
    size_t size;

    std::string Ready() const { return "Global\\TAVRIX_VOW_" + stem + "_DATA_READY_EVENT"; }
    std::string Copied() const { return "Global\\TAVRIX_VOW_" + stem + "_DATA_COPIED_EVENT"; }
    Bytes Read() const { return SectionView("Global\\" + section, size).Read(); }
};

const Channel kNmpr = {25, "{CD9DB0FB-E7F1-46fc-AAE5-ED539EFDB118}", "NMPR", 704};
const Channel kClock = {32, "{3E0A4509-B2A4-4328-8DE0-33FBF8FBAA0F}", "NMPR_CLOCK", 24};
const Channel kSniffer = {33, "{29488612-CDEB-486e-A426-92220D0B9291}", "SNIFFER", 780};
const Channel kDls[] = {
    {34, "{2CDC78C6-6FD8-4dfb-8489-66562342B2CD}", "DLSCONFIRM", 40},
    {35, "{162E86C3-7811-4d53-A697-05EC4493234D}", "DLSTEARDOWN", 40},
    {36, "{E1945CB2-D795-46cb-84F8-892B8C16706E}", "DLSDIRECT", 40},
};
constexpr char kDebugFile[] = "c:\\q17VoW.txt";
constexpr ULONGLONG kDlsConsumerWaitMs = 500;
constexpr char kDlsDiscarding[] = "Discarding the DLS packet while the last one of its kind waits to be copied";
constexpr uint32_t kAdapterType = 801;

Bytes Pattern(size_t size, uint8_t first = 1)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(first + i % 199);
    return bytes;
}

class Measurements : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        adapter = &machine.AddAdapter();
        DeleteFileA(kDebugFile);
    }

    Bytes Take(const Channel& channel, const Bytes& data)
    {
        EXPECT_TRUE(SetNamedEvent(channel.Copied()));
        adapter->driver.Indicate(channel.event, data);
        EXPECT_TRUE(IsEventSet(channel.Ready()));
        return channel.Read();
    }

    // A DLS section as the consumer reads it.
    Bytes DlsRecord(uint32_t type, const Bytes& data) const
    {
        return Bytes::Words({type, 12}).Add(data).Add(adapter->mac).Add(Bytes(14));
    }

    static std::string DebugFile()
    {
        std::ifstream file(kDebugFile);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    Adapter* adapter = nullptr;
};

TEST_F(Measurements, ReachAConsumerOnlyAfterItHasTakenTheLastOnes)
{
    const Bytes sniffed = Pattern(772).PutU8(9, 10);
    const std::tuple<Channel, Bytes, Bytes> cases[] = {
        {kNmpr, Pattern(700), Pattern(696).Add(adapter->mac).AddU16(0)},
        {kClock, Pattern(20), Pattern(16).Add(adapter->mac).AddU16(0)},
        {kSniffer, sniffed, Bytes(adapter->mac).Put(8, sniffed)},
    };
    for (const auto& [channel, data, expected] : cases) {
        SCOPED_TRACE(channel.stem);
        adapter->driver.Indicate(channel.event, data);
        EXPECT_FALSE(IsEventSet(channel.Ready()));
        EXPECT_EQ(channel.Read(), Bytes(channel.size));

        EXPECT_EQ(Take(channel, data), expected);
        adapter->driver.Indicate(channel.event, Pattern(data.size(), 7));
        EXPECT_EQ(channel.Read(), expected);
    }
    EXPECT_FALSE(machine.traces.Has("wrong size"));

    machine.Stop();
    for (const Channel& channel : {kNmpr, kClock, kSniffer}) {
        EXPECT_TRUE(channel.Read().empty());
        EXPECT_FALSE(SetNamedEvent(channel.Copied()));
    }
}

TEST_F(Measurements, OnlyWhatTheEventHoldsAndTheSectionTakesIsCopied)
{
    struct Case {
        size_t size;
        uint8_t announced;
        uint8_t kept;
    };
    for (const Case& test : {Case{12 + 76 * 12, 12, 10}, {12 + 76 * 2 + 75, 255, 2}, {12 + 76 * 3, 1, 1}, {12, 4, 0}}) {
        const Bytes kept = Pattern(12 + 76 * test.kept).PutU8(9, test.kept);
        EXPECT_EQ(Take(kSniffer, Pattern(test.size).PutU8(9, test.announced)),
                  Bytes(780).Put(0, adapter->mac).Put(8, kept));
    }
    EXPECT_EQ(machine.traces.Find("Nelwa - WIFI_EVENT_SNIFFER_STATS_STATS event has wrong size!").size(), 1u);

    Take(kNmpr, Pattern(700));
    EXPECT_EQ(Take(kNmpr, Pattern(5)), Pattern(5).Put(696, adapter->mac).AddU16(0));
    EXPECT_TRUE(machine.traces.Has("Nelwa - WIFI_EVENT_NMPR_STATISTICS event has wrong size!"));
}

TEST_F(Measurements, DlsSectionExistsUntilTheConsumerHasCopiedIt)
{
    kProductKey.SetText("VOW_DEBUG", "file");
    for (uint32_t type = 0; type < std::size(kDls); ++type) {
        const Channel& channel = kDls[type];
        const EventWaiter ready(channel.Ready());
        auto consumer = std::async(std::launch::async, [&] {
            const Bytes record = ready.Woke() ? channel.Read() : Bytes();
            SetNamedEvent(channel.Copied());
            return record;
        });
        adapter->driver.Indicate(channel.event, Pattern(16));
        EXPECT_EQ(consumer.get(), DlsRecord(type, Pattern(12)));
        EXPECT_TRUE(WaitUntil([&] { return channel.Read().empty(); }));
    }
    EXPECT_THAT(DebugFile(), HasSubstr("Got the copied event so exiting the function."));
}

TEST_F(Measurements, DlsConsumerThatDoesNotAnswerHasHalfASecondWhileTheServiceGoesOn)
{
    kProductKey.SetText("VOW_DEBUG", "file");
    const Handle listening(CreateEventA(nullptr, TRUE, FALSE, kDls[0].Ready().c_str()));
    const ULONGLONG start = GetTickCount64();
    adapter->driver.Indicate(kDls[0].event, Pattern(3));
    EXPECT_LT(GetTickCount64() - start, kDlsConsumerWaitMs / 2);
    EXPECT_TRUE(machine.Request(*adapter, kAdapterType).Succeeded());
    EXPECT_EQ(kDls[0].Read(), DlsRecord(0, Pattern(3).Add(Bytes(9))));

    EXPECT_TRUE(WaitUntil([&] { return kDls[0].Read().empty(); }));
    EXPECT_THAT(GetTickCount64() - start, testing::AllOf(testing::Ge(450u), testing::Lt(5000u)));
    EXPECT_THAT(DebugFile(), HasSubstr("Exiting the ProcessVOWDLS_Request_Confirm"));
    EXPECT_THAT(DebugFile(), testing::Not(HasSubstr("Got the copied event")));
    EXPECT_FALSE(SetNamedEvent(kDls[0].Copied()));
}

TEST_F(Measurements, DlsConsumerThatOpensTheEventsOnceTheyExistIsHeardAndWhatComesMeanwhileIsDropped)
{
    kProductKey.SetText("VOW_DEBUG", "file");
    const Channel& teardown = kDls[1];
    adapter->driver.Indicate(teardown.event, Pattern(16));
    adapter->driver.Indicate(teardown.event, Pattern(16, 50));
    // Each kind has a section of its own, and waits by itself.
    adapter->driver.Indicate(kDls[2].event, Pattern(16, 90));
    EXPECT_TRUE(IsEventSet(kDls[2].Ready()));

    ASSERT_TRUE(IsEventSet(teardown.Ready()));
    EXPECT_EQ(teardown.Read(), DlsRecord(1, Pattern(12)));
    EXPECT_TRUE(SetNamedEvent(teardown.Copied()));
    EXPECT_TRUE(WaitUntil([&] { return DebugFile().find("Got the copied event") != std::string::npos; }));
    EXPECT_THAT(machine.traces.Find(kDlsDiscarding), testing::SizeIs(1));
    EXPECT_THAT(DebugFile(), HasSubstr(kDlsDiscarding));

    // Once that one has gone, the next of its kind is offered again.
    ASSERT_TRUE(WaitUntil([&] { return teardown.Read().empty(); }));
    adapter->driver.Indicate(teardown.event, Pattern(16, 7));
    EXPECT_EQ(teardown.Read(), DlsRecord(1, Pattern(12, 7)));
}

TEST_F(Measurements, MeasurementIsOfferedAgainAfterAnEventThatRanOutOfMemory)
{
    std::atomic<int64_t> untilRefusal = 0;
    machine.module.Hook("malloc",
                        [&untilRefusal](size_t size) { return --untilRefusal == 0 ? nullptr : malloc(size); });
    // Also with the debug file, whose lines allocate more.
    for (const char* debug : {"", "file"}) {
        kProductKey.SetText("VOW_DEBUG", debug);
        for (const Channel& channel : {kNmpr, kClock, kSniffer}) {
            // Each allocation of one event refused in turn, until the event needs no more.
            for (int64_t nth = 1;; ++nth) {
                SCOPED_TRACE(Format("%s, debug file \"%s\", allocation %lld", channel.stem.c_str(), debug,
                                    static_cast<long long>(nth)));
                // The consumer has taken the last one.
                ASSERT_TRUE(SetNamedEvent(channel.Copied()));
                ASSERT_TRUE(ResetNamedEvent(channel.Ready()));
                untilRefusal = nth;
                adapter->driver.Indicate(channel.event, Pattern(channel.size));
                const bool refused = untilRefusal.exchange(0) <= 0;
                const bool offered = IsEventSet(channel.Ready());
                if (!refused) {
                    EXPECT_TRUE(offered);
                    break;
                }
                if (offered)
                    continue;
                // The consumer was given nothing to copy, so the next one must reach it.
                adapter->driver.Indicate(channel.event, Pattern(channel.size, 7));
                EXPECT_TRUE(IsEventSet(channel.Ready()))
                    << "the copied event was " << (IsEventSet(channel.Copied()) ? "set" : "reset");
            }
        }
    }
}

TEST_F(Measurements, DlsKindIsOfferedAgainAfterAnEventThatRanOutOfMemory)
{
    std::atomic<int64_t> untilRefusal = 0;
    machine.module.Hook("malloc",
                        [&untilRefusal](size_t size) { return --untilRefusal == 0 ? nullptr : malloc(size); });
    const auto takeWhatIsOffered = [](const Channel& channel) {
        SetNamedEvent(channel.Copied());
        return WaitUntil([&] { return channel.Read().empty(); });
    };
    for (uint32_t type = 0; type < std::size(kDls) && !HasFailure(); ++type) {
        const Channel& channel = kDls[type];
        // Each allocation of one event refused in turn, until the event needs no more.
        for (int64_t nth = 1; !HasFailure(); ++nth) {
            SCOPED_TRACE(Format("%s, allocation %lld", channel.stem.c_str(), static_cast<long long>(nth)));
            untilRefusal = nth;
            adapter->driver.Indicate(channel.event, Pattern(16));
            const bool refused = untilRefusal.exchange(0) <= 0;
            ASSERT_TRUE(takeWhatIsOffered(channel));
            if (!refused)
                break;

            // The next one is offered, once the wait of one that got that far has let go; one that comes meanwhile is
            // still dropped.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    adapter->driver.Indicate(channel.event, Pattern(16, 7));
                    return !channel.Read().empty();
                },
                2000));
            adapter->driver.Indicate(channel.event, Pattern(16, 9));
            EXPECT_EQ(channel.Read(), DlsRecord(type, Pattern(12, 7)));
            ASSERT_TRUE(takeWhatIsOffered(channel));
        }
    }
}

TEST_F(Measurements, DlsOffersEndWithTheServiceAndItsNextStartOffersAfresh)
{
    for (const Channel& dls : kDls) {
        adapter->driver.Indicate(dls.event, Pattern(16));
        ASSERT_FALSE(dls.Read().empty()) << dls.stem;
    }
    const ULONGLONG stopping = GetTickCount64();
    machine.Stop();
    // Cut short, not waited out, and nothing of them left open.
    EXPECT_LT(GetTickCount64() - stopping, kDlsConsumerWaitMs);
    for (const Channel& dls : kDls) {
        EXPECT_TRUE(dls.Read().empty()) << dls.stem;
        EXPECT_FALSE(SetNamedEvent(dls.Copied())) << dls.stem;
    }

    ASSERT_EQ(machine.Start(), 0u);
    ASSERT_EQ(machine.service.InitAdapter(*adapter), 0u);
    adapter->driver.Indicate(kDls[0].event, Pattern(16, 7));
    EXPECT_EQ(kDls[0].Read(), DlsRecord(0, Pattern(12, 7)));
}

TEST_F(Measurements, DlsEventsWithoutConsumerAreDroppedAtOnceAndLeaveTheServiceFree)
{
    constexpr ULONGLONG kConsumerWaitMs = kDlsConsumerWaitMs;
    constexpr int kEvents = 20;
    kProductKey.SetText("VOW_DEBUG", "file");
    std::atomic<int> indicated = 0;
    const ULONGLONG start = GetTickCount64();
    auto driver = std::async(std::launch::async, [&] {
        for (int i = 0; i < kEvents; ++i, ++indicated)
            adapter->driver.Indicate(kDls[i % std::size(kDls)].event, Pattern(16));
    });
    ASSERT_TRUE(WaitUntil([&] { return indicated > 0; }));
    const ULONGLONG asked = GetTickCount64();
    EXPECT_TRUE(machine.Request(*adapter, kAdapterType).Succeeded());
    EXPECT_LT(GetTickCount64() - asked, kConsumerWaitMs / 2);
    driver.get();
    EXPECT_LT(GetTickCount64() - start, kConsumerWaitMs);

    const std::string lines = DebugFile();
    size_t exits = 0;
    for (size_t at = 0; (at = lines.find("Exiting the ProcessVOWDLS", at)) != std::string::npos; ++at)
        ++exits;
    EXPECT_EQ(exits, size_t{kEvents});
    EXPECT_THAT(lines, testing::Not(HasSubstr("Got the copied event")));
    // One of each kind waits for a consumer; all that came while it waited are gone.
    EXPECT_EQ(machine.traces.Find(kDlsDiscarding).size(), kEvents - std::size(kDls));
}

TEST_F(Measurements, DlsConsumerThatAnswersAtOnceIsHeard)
{
    kProductKey.SetText("VOW_DEBUG", "file");
    machine.module.Hook("SetEvent", [](HANDLE event) {
        const BOOL result = SetEvent(event);
        if (IsEventSet(kDls[0].Ready()))
            SetNamedEvent(kDls[0].Copied());
        return result;
    });
    adapter->driver.Indicate(kDls[0].event, Pattern(16));
    EXPECT_TRUE(WaitUntil(
        [] { return DebugFile().find("Got the copied event so exiting the function.") != std::string::npos; }));
}

TEST_F(Measurements, DlsEventIsDroppedWhenSomeoneHasTakenTheSectionsName)
{
    kProductKey.SetText("VOW_DEBUG", "file");
    for (const auto& [channel, sender] : {std::pair{kDls[1], "Confirm"}, {kDls[2], "Direct"}}) {
        const Handle squatter(CreateMutexA(nullptr, FALSE, ("Global\\" + channel.section).c_str()));
        const Handle ready(CreateEventA(nullptr, TRUE, FALSE, channel.Ready().c_str()));
        adapter->driver.Indicate(channel.event, Pattern(16));
        EXPECT_FALSE(IsEventSet(channel.Ready()));
        EXPECT_THAT(DebugFile(), HasSubstr(std::string("Request_") + sender + ": Error in getting the SharedMemory"));
    }
}

TEST_F(Measurements, CommandsGoToTheDriverAndTheDebugFile)
{
    struct Case {
        uint32_t code;
        uint32_t oid;
        size_t size;
        std::string line;
    };
    const Case cases[] = {
        {909, 0xFF100129, 12, "DLSRegisterRequest ===>> 41:00:00:00:42:00  3"},
        {910, 0xFF100130, 6, "DLSUnRegisterRequest ===>> 41:00:00:00:42:00  "},
        {912, 0xFF100125, 12, "StartSnifferStats ===>> 41:00:00:00:42:00  00:00:03:00:00:00"},
        {913, 0xFF100126, 12, "StopSnifferStatsPair ===>> 41:00:00:00:42:00  00:00:03:00:00:00"},
        {914, 0xFF100127, 0, "StopSnifferStatsALL ===>> "},
        {915, 0xFF100128, 8, "SnifferBandChannel ===>> 65  B"},
        {916, 0xFF100123, 12, "NMPRStats ===>> 65  3 66 "},
        {917, 0xFF100124, 8, "NMPRClockSync ===>> 65  66"},
    };
    kProductKey.SetText("VOW_DEBUG", "file");
    const Bytes data = Bytes::Words({65, 66, 3, 99});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        if (test.size != 0) {
            EXPECT_EQ(machine.Request(*adapter, test.code, data.Slice(0, test.size - 1)).status, 285535u);
        }
        EXPECT_TRUE(machine.Request(*adapter, test.code, data).Succeeded());
        EXPECT_THAT(adapter->driver.Sets(test.oid), testing::ElementsAre(Bytes(4).Put(0, data.Slice(0, test.size))));
        EXPECT_THAT(DebugFile(), HasSubstr("): ProcessVOWSet" + test.line + "\n"));

        adapter->driver.FailWithStatus(test.oid, 7);
        EXPECT_EQ(machine.Request(*adapter, test.code, data).status, 285582u);
    }
    EXPECT_EQ(machine.Request(*adapter, 911).status, 1u);
}

TEST_F(Measurements, FeatureSupportIsTheDriversAnswerAndLeavesNoFileUnasked)
{
    kProductKey.SetText("VOW_DEBUG", "File");
    adapter->driver.Store(0xFF100132, Bytes::Words({5}));
    EXPECT_EQ(machine.Request(*adapter, 908).data, Bytes::Words({5}));
    adapter->driver.FailWithStatus(0xFF100132, 1);
    EXPECT_EQ(machine.Request(*adapter, 908).status, 285581u);
    EXPECT_EQ(DebugFile(), "");
}

} // namespace
} // namespace sim
