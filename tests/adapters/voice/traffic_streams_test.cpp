#include "sim/voice.h"
#include "tests/adapters/voice/section_view.h"
#include "tests/support/machine_fixture.h"

#include <future>
#include <thread>

namespace sim {
namespace {

using namespace voice;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kFailure = 285583;
constexpr uint32_t kNotLocked = 0x800443C8;
constexpr uint32_t kUnsupportedCodec = 0x80004005;
constexpr char kMutex[] = "Global\\TAVRIX_QOS_PROFILE_EVENT";
enum Kind : uint32_t { kNew, kDeleted, kRenegotiated, kStatistics };

// The provider's kind, followed by the event record.
Bytes Event(Kind kind, const std::string& name, uint32_t flowHandle, uint32_t result = 0, bool raw = false)
{
    constexpr uint32_t kProviderKinds[] = {0, 1, 0, 2};
    const Bytes record = Bytes(128).PutText(0, name).PutU32(40, raw).Put(48, Bytes::Words({kind, result, flowHandle}));
    return Bytes::Words({kProviderKinds[kind]}).Add(record);
}

Bytes Classifier(std::string_view hex)
{
    return Bytes(43).Put(0, Bytes::FromHex(hex));
}

class TrafficStreams : public MachineTest {
protected:
    using Lock = std::array<uint32_t, 3>; // Profile, process and count.

    void SetUp() override
    {
        MachineTest::SetUp();
        adapter = &machine.AddAdapter();
    }

    uint32_t Send(uint32_t code, const Bytes& data) { return machine.Request(*adapter, code, data).status; }
    uint32_t Add(const Stream& stream) { return Send(kAddStream, stream.AddRequest()); }
    uint32_t Delete(const std::string& name) { return Send(kDeleteStream, Bytes::FromText(name)); }
    Bytes Sent() const { return adapter->driver.Stored(kOidAddTs); }
    void Answer(uint8_t token, uint16_t code = 0)
    {
        adapter->driver.Indicate(kAddTsIndication, AddTsAnswer(token, code));
    }
    void LoseLink()
    {
        machine.wlan.Notify(WLAN_NOTIFICATION_SOURCE_MSM, wlan_notification_msm_disconnected, adapter->guid);
    }

    void Admit(const Stream& stream)
    {
        ASSERT_EQ(Add(stream), 0u);
        Answer(Sent().U8(0));
        ASSERT_EQ(Events().size(), 1u);
    }

    std::vector<Bytes> Events()
    {
        std::vector<Bytes> events;
        for (const ProviderEvent& event : machine.provider.qosEvents.Take())
            events.push_back(Bytes::Words({event.code}).Add(event.data));
        return events;
    }

    static std::vector<Lock> Locks()
    {
        const Bytes list = SectionView("Global\\{8A7ECA6A-FA03-4578-9037-A970D4F60B18}", 1368).Read();
        std::vector<Lock> locks;
        for (size_t entry = 8; entry < 1368; entry += 68) {
            if (list.U32(entry) != 0)
                locks.push_back({list.U32(entry), list.U32(entry + 4), list.U32(entry + 8)});
        }
        return locks;
    }

    Adapter* adapter = nullptr;
    const uint32_t self = GetCurrentProcessId();
};

TEST_F(TrafficStreams, StreamIsRequestedAdmittedAndDeleted)
{
    ASSERT_EQ(Add({}), 0u);
    EXPECT_EQ(Sent(), Bytes::FromHex("01 F13400 D080 D000 204E0000 204E0000 80969800 FFFFFFFF 00000000"
                                     "00450100 00450100 00450100 00000000 00000000 C0D8A700 00A0 0000"
                                     "00 02000000 00 02000000"));
    EXPECT_THAT(Locks(), ElementsAre(Lock{1, self, 1}));
    Answer(1);
    EXPECT_THAT(Events(), ElementsAre(Event(kNew, "call", 1)));

    EXPECT_EQ(Delete("Call"), kFailure);
    adapter->driver.FailWithStatus(kOidDelTs);
    EXPECT_EQ(Delete("call"), kFailure);
    EXPECT_THAT(Events(), IsEmpty());

    adapter->driver.Heal(kOidDelTs);
    EXPECT_EQ(Delete("call"), 0u);
    EXPECT_EQ(adapter->driver.Stored(kOidDelTs), Bytes::FromHex("F1340000"));
    EXPECT_THAT(Events(), ElementsAre(Event(kDeleted, "call", 1)));
    EXPECT_THAT(Locks(), IsEmpty());
}

TEST_F(TrafficStreams, ClassifiersFollowTheMask)
{
    const Bytes tag = Classifier("06 02 01 A005");
    const Bytes one = Bytes::FromHex("01 01000000 01 01000000");
    const std::tuple<uint8_t, uint8_t, Bytes> cases[] = {
        {0x03, 4,
         Bytes(one).Add(Classifier("06 01 07 04 C0A80102 0A000009")).Add(Classifier("06 01 07 04 0A000009 C0A80102"))},
        {0xBC, 4,
         Bytes(one)
             .Add(Classifier("04 01 79 04 00000000 00000000 138C 1770 2E 11"))
             .Add(Classifier("04 01 79 04 00000000 00000000 138C 1770 2E 11"))},
        {0x80, 8, Bytes(one).Add(Classifier("06 01 01 04")).Add(Classifier("06 01 01 04"))},
        {0x40, 0, Bytes(one).Add(tag).Add(tag)},
        {0x41, 0,
         Bytes::FromHex("02 00000000 02 00000000")
             .Add(Classifier("06 01 03 04 C0A80102"))
             .Add(tag)
             .Add(Classifier("06 01 03 04 0A000009"))
             .Add(tag)},
    };
    for (const auto& [mask, priority, expected] : cases) {
        ASSERT_EQ(Add({.mask = mask, .priority = priority}), 0u);
        EXPECT_EQ(Sent().From(56), expected);
        EXPECT_EQ(Sent().U16(1) >> 11, expected.U8(10));
    }

    const Bytes from = Bytes::FromHex("FE80 0102 0304 0506 0708 090A 0B0C 0D0E");
    const Bytes to = Bytes::FromHex("2001 1112 1314 1516 1718 191A 1B1C 1D1E");
    ASSERT_EQ(Send(kAddStream, Stream{.mask = 0x3F}.AddRequest().PutU32(0, 1).Put(4, from).Put(20, to)), 0u);
    const Bytes v6 = Classifier("06 01 1F 06").PutU16Be(36, 5004).PutU16Be(38, 6000);
    EXPECT_EQ(Sent().From(66), Bytes(v6).Put(4, from).Put(20, to).Add(Bytes(v6).Put(4, to).Put(20, from)));
}

TEST_F(TrafficStreams, CodecAndIntervalGiveSizeAndRate)
{
    const std::array<uint32_t, 4> supported[] = {{23, 10, 62, 43800}, {24, 40, 440, 88000}, {26, 34, 236, 55530},
                                                 {1, 30, 258, 66670}, {9, 30, 72, 19200},   {17, 20, 0, 0}};
    for (const auto& [codec, interval, size, rate] : supported) {
        ASSERT_EQ(Add({.codec = codec, .intervalMs = interval}), 0u);
        EXPECT_EQ(Sent().U16(6), size);
        EXPECT_EQ(Sent().Slice(28, 12), Bytes::Words({rate, rate, rate}));
    }
    const std::array<uint32_t, 2> unsupported[] = {{9, 20}, {10, 10}, {0, 40}, {25, 30}, {28, 20}, {0xFFFFFFFF, 20}};
    for (const auto& [codec, interval] : unsupported)
        EXPECT_EQ(Add({.codec = codec, .intervalMs = interval}), 0x80004005u) << codec;
    EXPECT_EQ(machine.traces.Find("VoIP: Failed to get TSPEC parameters.").size(), std::size(unsupported));
}

TEST_F(TrafficStreams, FailedRequestLeavesNothingAndFreedNumbersAreUsedAgain)
{
    EXPECT_EQ(Send(kAddStream, Stream{}.AddRequest().Slice(0, 127)), 285535u);
    EXPECT_EQ(Add({.profile = 0}), kNotLocked);
    adapter->driver.FailWithStatus(kOidAddTs);
    EXPECT_EQ(Add({}), kFailure);
    EXPECT_TRUE(machine.traces.Has("VoIP: Failed to apply OID to driver."));
    EXPECT_THAT(Locks(), IsEmpty());
    adapter->driver.Heal(kOidAddTs);

    for (int i = 1; i <= 8; ++i)
        ASSERT_EQ(Add({.name = std::to_string(i)}), 0u);
    EXPECT_EQ(Add({}), 0x800443C4u);
    EXPECT_THAT(Locks(), ElementsAre(Lock{1, self, 8}));

    EXPECT_EQ(Delete("3"), 0u);
    EXPECT_THAT(Locks(), ElementsAre(Lock{1, self, 7}));
    ASSERT_EQ(Add({}), 0u);
    Answer(3);
    EXPECT_THAT(Events(), ElementsAre(Event(kNew, "call", 3)));
}

TEST_F(TrafficStreams, RefusalEndsTheStreamButADelayOrAShortAnswerLeavesItPending)
{
    for (const auto& [code, result] : {std::pair<uint16_t, uint32_t>{37, 1}, {38, 2}, {39, 3}, {1, 5}}) {
        ASSERT_EQ(Add({}), 0u);
        Answer(1, 47);
        Answer(2);
        adapter->driver.Indicate(kAddTsIndication, AddTsAnswer(1).Slice(0, 61));
        EXPECT_EQ(Locks().size(), 1u);
        Answer(1, code);
        EXPECT_THAT(Events(), ElementsAre(Event(kNew, "call", 0, result)));
        EXPECT_THAT(Locks(), IsEmpty());
    }
}

TEST_F(TrafficStreams, RenegotiationReplacesTheStreamOnlyWhenAdmitted)
{
    const Stream better = {.name = "better", .profile = 2, .codec = 18};
    ASSERT_EQ(Add({.name = "pending", .profile = 9}), 0u);
    Admit({.mask = 0xC1, .priority = 5});
    const Bytes classifiers = Sent().From(56);
    EXPECT_EQ(Send(kRenegotiateStream, better.RenegotiateRequest(0)), 0x800443C6u);
    EXPECT_EQ(Send(kRenegotiateStream, better.RenegotiateRequest(5)), kFailure);
    EXPECT_EQ(Send(kRenegotiateStream, Stream{}.RenegotiateRequest(2)), 0x800443CAu);
    EXPECT_TRUE(machine.traces.Has("VoIP: Profile already used in a flow."));
    EXPECT_EQ(Send(kRenegotiateStream, Stream{.profile = 2, .codec = 28}.RenegotiateRequest(2)), kUnsupportedCodec);

    ASSERT_EQ(Send(kRenegotiateStream, better.RenegotiateRequest(2)), 0u);
    EXPECT_EQ(Sent().Slice(0, 8), Bytes::FromHex("03 F32C00 4480 4400"));
    EXPECT_EQ(Sent().From(56), classifiers);
    Answer(3, 37);
    EXPECT_THAT(Events(), ElementsAre(Event(kRenegotiated, "better", 0, 1)));
    EXPECT_THAT(Locks(), ElementsAre(Lock{9, self, 1}, Lock{1, self, 1}));

    ASSERT_EQ(Send(kRenegotiateStream, better.RenegotiateRequest(2)), 0u);
    Answer(3);
    EXPECT_THAT(Events(), ElementsAre(Event(kRenegotiated, "better", 2)));
    EXPECT_THAT(Locks(), ElementsAre(Lock{9, self, 1}, Lock{2, self, 1}));
    EXPECT_EQ(Delete("call"), kFailure);
}

TEST_F(TrafficStreams, LateRenegotiationSparesTheStreamThatInheritedTheOldToken)
{
    Admit({});
    ASSERT_EQ(Send(kRenegotiateStream, Stream{.name = "late", .profile = 2}.RenegotiateRequest(1)), 0u);
    ASSERT_EQ(Delete("call"), 0u);
    Events();
    Admit({.name = "other"});
    Answer(2);
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_EQ(Delete("other"), 0u);
}

TEST_F(TrafficStreams, TokensAndProfileEntriesRunOut)
{
    Admit({});
    const auto renegotiate = [&](uint32_t profile) {
        return Send(kRenegotiateStream, Stream{.profile = profile}.RenegotiateRequest(1));
    };
    for (uint32_t profile = 2; profile <= 20; ++profile)
        ASSERT_EQ(renegotiate(profile), 0u);
    EXPECT_EQ(Locks().back(), (Lock{20, self, 1}));
    EXPECT_EQ(renegotiate(21), kNotLocked);
    for (int token = 21; token <= 254; ++token)
        ASSERT_EQ(renegotiate(2), 0u);
    EXPECT_EQ(renegotiate(2), 0x800443C3u);
}

TEST_F(TrafficStreams, ReadyMadeStreamKeepsItsBytesAndItsFullLengthName)
{
    const std::string name(40, 'n');
    const Bytes elements = Bytes(66 + 3 * 43, 0xFF).PutU8(56, 1).PutU8(61, 2);
    const Bytes request = Bytes(4).AddText(name).Add(elements);
    EXPECT_EQ(Send(kAddRawStream, request.Slice(0, request.size() - 1)), 285535u);
    EXPECT_EQ(Send(kAddRawStream, Bytes(4352).PutU8(100, 255).PutU8(105, 255)), 285535u);
    EXPECT_THAT(adapter->driver.Sets(kOidAddTs), IsEmpty());

    ASSERT_EQ(Send(kAddRawStream, Bytes(request).AddU32(7)), 0u);
    EXPECT_EQ(Sent(), Bytes(elements).PutU8(0, 1).PutU8(1, 0xF1));
    Answer(1, 37);
    Answer(1);
    EXPECT_THAT(Events(), ElementsAre(Event(kNew, name, 1, 0, true)));
    EXPECT_THAT(Locks(), IsEmpty());
    EXPECT_EQ(Delete(name + "and more"), 0u);
    EXPECT_EQ(adapter->driver.Stored(kOidDelTs), Bytes::FromHex("F1FFFF00"));
}

TEST_F(TrafficStreams, DeletionAndStatisticsOfAnAdmittedStreamArePassedOn)
{
    Admit({});
    ASSERT_EQ(Add({.name = "pending"}), 0u);
    Bytes statistics = Bytes::Words({8, 0x11223344});
    while (statistics.size() < 48)
        statistics.AddU16(static_cast<uint16_t>(0x8000 + statistics.size()));

    adapter->driver.Indicate(kDelTsIndication, {8 << 1, 0});
    adapter->driver.Indicate(kDelTsIndication, {9 << 1, 0, 0});
    for (const Bytes& ignored :
         {statistics.Slice(0, 47), Bytes(statistics).PutU32(4, 0), Bytes(statistics).PutU32(0, 9)})
        adapter->driver.Indicate(kStatisticsIndication, ignored);
    EXPECT_THAT(Events(), IsEmpty());

    adapter->driver.Indicate(kDelTsIndication, {0xE1 | 8 << 1, 0, 0});
    adapter->driver.Indicate(kStatisticsIndication, statistics);
    const Bytes fields = Bytes::FromHex("44332211 08800000 0A80 0C80 0E80 1080 1280 0000 16800000 18800000 1A800000"
                                        "1C80 1E80 2080 2280 2480 0000 28800000 2A800000 2C80 2E80");
    EXPECT_THAT(Events(), ElementsAre(Event(kDeleted, "call", 1), Event(kStatistics, "call", 1).Put(4 + 68, fields)));
}

TEST_F(TrafficStreams, LinkLossAndShutDownEndEveryStream)
{
    for (const auto& end : {std::function<void()>([&] { LoseLink(); }), {[&] { machine.Stop(); }}}) {
        Admit({});
        ASSERT_EQ(Send(kRenegotiateStream, Stream{.profile = 2}.RenegotiateRequest(1)), 0u);
        end();
        EXPECT_THAT(Events(), ElementsAre(Event(kDeleted, "call", 1)));
        EXPECT_THAT(Locks(), IsEmpty());
    }
    EXPECT_THAT(adapter->driver.Sets(kOidDelTs), IsEmpty());
}

TEST_F(TrafficStreams, StreamsOfAProcessThatExitedArePurged)
{
    const Handle hangUp(CreateEventA(nullptr, TRUE, FALSE, "HangUp"));
    std::string command = '"' + ProgramFolder() + "tool.exe\" wait HangUp";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION owner = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                               &startup, &owner));
    const Handle process(owner.hProcess);
    const Handle thread(owner.hThread);

    Admit({.name = "theirs", .owner = owner.dwProcessId});
    Admit({});
    EXPECT_THAT(Locks(), ElementsAre(Lock{1, owner.dwProcessId, 1}, Lock{1, self, 1}));

    // The handle stays open, so the process can still be opened by its id.
    SetEvent(hangUp.get());
    ASSERT_EQ(WaitForSingleObject(process.get(), kPatienceMs), WAIT_OBJECT_0);
    ASSERT_EQ(Add({}), 0u);
    EXPECT_EQ(Sent().Slice(0, 2), Bytes::FromHex("01 F1"));
    EXPECT_THAT(Locks(), ElementsAre(Lock{1, self, 2}));
}

TEST_F(TrafficStreams, OwnerThatMayNotBeOpenedKeepsItsStreamButAReadyMadeOneHasNone)
{
    Admit({.name = "protected"});
    ASSERT_EQ(Send(kAddRawStream, Bytes(110).PutText(4, "raw")), 0u);
    machine.module.Hook("OpenProcess", [](DWORD, BOOL, DWORD processId) -> HANDLE {
        SetLastError(processId == 0 ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    });
    ASSERT_EQ(Add({}), 0u);
    EXPECT_EQ(Delete("raw"), kFailure);
    EXPECT_EQ(Delete("protected"), 0u);
}

TEST_F(TrafficStreams, HeldMutexCostsASecondAndAnAbandonedOneNothing)
{
    for (int i = 0; i < 6; ++i)
        Admit({});
    const Handle mutex(OpenMutexA(SYNCHRONIZE, FALSE, kMutex));
    ASSERT_TRUE(mutex);
    std::promise<void> held;
    std::promise<void> die;
    std::jthread holder([&] {
        WaitForSingleObject(mutex.get(), kPatienceMs);
        held.set_value();
        die.get_future().wait();
    });
    held.get_future().wait();

    EXPECT_EQ(Add({}), kNotLocked);
    const ULONGLONG start = GetTickCount64();
    LoseLink();
    EXPECT_THAT(GetTickCount64() - start, testing::AllOf(testing::Ge(950u), testing::Lt(5000u)));
    EXPECT_EQ(Events().size(), 6u);

    die.set_value();
    holder.join();
    EXPECT_EQ(Add({}), 0u);
    EXPECT_EQ(WaitForSingleObject(mutex.get(), 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex.get());
}

} // namespace
} // namespace sim
