#include "tests/adapters/connection_fixture.h"

#include <functional>
#include <future>

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

Bytes Padded(Bytes frame, size_t size)
{
    frame.resize(size);
    return frame;
}

// The supplicant has been started. Sends are noted as the service holds them, and their wait can be made to run out.
class Frames : public ConnectionTest {
protected:
    Frames()
    {
        static decltype(service.apis.Dot11ExtSendPacket) send;
        send = service.apis.Dot11ExtSendPacket;
        service.apis.Dot11ExtSendPacket =
            reinterpret_cast<decltype(send)>(AsFunction([this](HANDLE handle, ULONG size, void* frame, HANDLE token) {
                lent.Add(ByteSpan(static_cast<const uint8_t*>(frame), size));
                return send(handle, size, frame, token);
            }));
        machine.module.Hook("WaitForMultipleObjects", [this](DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
            return WaitForMultipleObjects(count, handles, all, timeRunsOut && ms == 5000 ? 0 : ms);
        });
    }

    void SetUp() override
    {
        ConnectionTest::SetUp();
        ASSERT_TRUE(Associate(machine, adapter, enterprise));
        ASSERT_EQ(service.PerformPostAssociate(adapter).result, 0u);
    }

    DWORD Receive(const Bytes& frame) { return service.ReceivePacket(adapter, frame); }
    long Send(const Bytes& frame) { return session.Send(adapter.mac, frame); }

    std::vector<Bytes> FramesAtPlugin()
    {
        DrainEvents();
        std::vector<Bytes> frames;
        for (const PluginCall& event : session.Events(kFrameEvent))
            frames.push_back(event.data);
        return frames;
    }

    Log<ByteSpan> lent;
    std::atomic<bool> timeRunsOut = false;
};

TEST_F(Frames, SupplicantGetsItsKindsWithoutTheHeader)
{
    const std::tuple<Bytes, DWORD, bool> cases[] = {
        {IdentityRequestFrame(), 0, true},
        {Frame(Bytes::FromHex("01 01 0000")), 0, true},
        {Frame(Bytes::FromHex("01 02")), 0, true},
        {Padded(IdentityRequestFrame(), 2346), 0, true},
        {Padded(IdentityRequestFrame(), 2347), 87, false},
        {Frame(Bytes::FromHex("01")), 87, false},
        {Frame(Bytes::FromHex("01 04 0000")), 0, false},
        {KeyFrame(), 0, false},
    };
    for (const auto& [frame, result, forwarded] : cases) {
        service.calls.Clear();
        EXPECT_EQ(Receive(frame), result);
        const auto calls = service.calls.All();
        ASSERT_EQ(calls.size(), forwarded ? 1u : 0u);
        EXPECT_TRUE(!forwarded || (calls[0].api == Api::ProcessSecurityPacket && calls[0].data == frame.From(8)));
    }
    service.Fail(Api::ProcessSecurityPacket, 50);
    EXPECT_EQ(Receive(IdentityRequestFrame()), 50u);
}

TEST_F(Frames, LatestKeyFrameThatOvertakesTheSupplicantFollowsTheKeysOnce)
{
    Receive(KeyFrame(1));
    Receive(KeyFrame(2));
    EXPECT_THAT(FramesAtPlugin(), IsEmpty());

    session.On(Plugin::kOnEvent, [this](const PluginCall& event) {
        EXPECT_FALSE(event.values[0] == kFrameEvent && session.Events(kKeysEvent).empty());
        return S_OK;
    });
    service.OnexIndicateResult(adapter);
    Receive(KeyFrame(3));
    service.OnexIndicateResult(adapter);
    EXPECT_THAT(FramesAtPlugin(), ElementsAre(KeyFrame(2), KeyFrame(3)));
}

TEST_F(Frames, KeyFrameIsReplayedOnlyToTheConnectionItCameIn)
{
    enum class Comes { WhileTheSupplicantWorks, WhileThePluginStops, WhileTheNewProfileIsBuilt, AfterTheNewStepBegan };
    // Only a frame that overtakes the new connection's own supplicant follows its keys.
    const struct {
        const char* story;
        bool stopped;
        Comes comes;
        bool replayed = false;
    } cases[] = {
        {"stop and reset", true, Comes::WhileTheSupplicantWorks},
        {"new connection alone", false, Comes::WhileTheSupplicantWorks},
        {"new connection alone, frame while the plug-in stops", false, Comes::WhileThePluginStops},
        {"new connection alone, frame while the new profile is built", false, Comes::WhileTheNewProfileIsBuilt},
        {"new connection alone, frame of the new one", false, Comes::AfterTheNewStepBegan, true},
    };
    constexpr int kConversionBufferSize = 9999;
    std::atomic<bool> building = false;
    machine.module.Hook("WideCharToMultiByte", [this, &building](UINT page, DWORD flags, LPCWCH wide, int wideSize,
                                                                 LPSTR narrow, int narrowSize, LPCCH fallback,
                                                                 LPBOOL used) {
        const int result = WideCharToMultiByte(page, flags, wide, wideSize, narrow, narrowSize, fallback, used);
        // The new step's section is being converted.
        if (narrow && narrowSize >= kConversionBufferSize && building.exchange(false))
            Receive(KeyFrame(1));
        return result;
    });
    for (const auto& row : cases) {
        SCOPED_TRACE(row.story);
        Disconnect(machine, adapter);
        ASSERT_TRUE(Associate(machine, adapter, enterprise));
        ASSERT_EQ(service.PerformPostAssociate(adapter).result, 0u);
        std::vector<Bytes> expected = FramesAtPlugin();

        if (row.comes == Comes::WhileTheSupplicantWorks)
            Receive(KeyFrame(1));
        if (row.comes == Comes::WhileThePluginStops)
            session.On(Plugin::kStop, [this](const PluginCall&) { return static_cast<long>(Receive(KeyFrame(1))); });
        if (row.stopped)
            Disconnect(machine, adapter);
        building = row.comes == Comes::WhileTheNewProfileIsBuilt;
        ASSERT_TRUE(Associate(machine, adapter, enterprise));
        EXPECT_FALSE(building);
        session.On(Plugin::kStop, {});
        if (row.comes == Comes::AfterTheNewStepBegan)
            Receive(KeyFrame(2));
        ASSERT_EQ(service.PerformPostAssociate(adapter).result, 0u);
        service.OnexIndicateResult(adapter);
        if (row.replayed)
            expected.push_back(KeyFrame(2));
        EXPECT_EQ(FramesAtPlugin(), expected);
    }
}

TEST_F(Frames, KeyFrameIsNotReplayedAfterAStopOrAReset)
{
    const std::function<DWORD()> ends[] = {[this] { return service.StopPostAssociate(adapter); },
                                           [this] { return service.AdapterReset(adapter); }};
    for (const auto& end : ends) {
        Receive(KeyFrame());
        EXPECT_EQ(end(), 0u);
        ASSERT_EQ(service.PerformPostAssociate(adapter).result, 0u);
        service.OnexIndicateResult(adapter);
        EXPECT_THAT(FramesAtPlugin(), IsEmpty());

        service.AdapterReset(adapter);
        ASSERT_TRUE(Associate(machine, adapter, enterprise));
        ASSERT_EQ(service.PerformPostAssociate(adapter).result, 0u);
    }
}

TEST_F(Frames, KeyFramesAreRefusedWhileTheLinkIsDown)
{
    service.OnexIndicateResult(adapter);
    ReportLink(machine, adapter, false);
    EXPECT_EQ(Receive(KeyFrame(1)), 5023u);
    EXPECT_FALSE(machine.traces.Has("Error processing received .1X packet"));
    ReportLink(machine, adapter, true);
    EXPECT_EQ(Receive(KeyFrame(2)), 0u);
    EXPECT_THAT(FramesAtPlugin(), ElementsAre(KeyFrame(2)));
}

TEST_F(Frames, OnlyAnIdentityRequestAfterAuthenticationRestartsTheSupplicant)
{
    service.OnexIndicateResult(adapter);
    Receive(IdentityRequestFrame().PutU8(12, 2));
    Receive(IdentityRequestFrame().PutU8(16, 4));
    Receive(Padded(IdentityRequestFrame(), 16));
    EXPECT_EQ(service.Calls(Api::StartOneX).size(), 1u);

    Receive(IdentityRequestFrame());
    Receive(KeyFrame());
    EXPECT_EQ(service.Calls(Api::StartOneX).size(), 2u);
    EXPECT_EQ(service.Calls(Api::ProcessSecurityPacket).size(), 4u);
    EXPECT_THAT(FramesAtPlugin(), IsEmpty());
}

TEST_F(Frames, SendIsRefusedWhenTooLongOrWhileThePortIsDown)
{
    EXPECT_EQ(Send(Padded(KeyFrame(), 2347)), 87);
    service.StopPostAssociate(adapter);
    EXPECT_EQ(Send(KeyFrame()), 5023);
    EXPECT_THAT(service.Calls(Api::SendPacket), IsEmpty());

    service.AdapterReset(adapter);
    EXPECT_EQ(std::async(std::launch::async, [this] { return Send(Padded(KeyFrame(), 2346)); }).get(), 0);
    EXPECT_EQ(service.Calls(Api::SendPacket).at(0).data, Padded(KeyFrame(), 2346));
    service.Fail(Api::SendPacket, 50);
    EXPECT_EQ(Send(KeyFrame()), 50);
}

TEST_F(Frames, PendingSendWaitsForItsOwnCompletionAndGivesUpInTheEnd)
{
    EXPECT_EQ(Send(KeyFrame(1)), 0);
    service.Settle();
    service.Fail(Api::SendPacket, ERROR_IO_PENDING);
    service.HoldSendCompletions(true);
    timeRunsOut = true;
    EXPECT_EQ(Send(KeyFrame(2)), 258);

    service.HoldSendCompletions(false);
    timeRunsOut = false;
    EXPECT_EQ(Send(KeyFrame(3)), 0);
    EXPECT_TRUE(machine.traces.Has("SendDot1xSecurityPacket() success"));
}

TEST_F(Frames, FramesStayValidUntilCompletedHoweverManyPileUp)
{
    service.HoldSendCompletions(true);
    timeRunsOut = true;
    for (uint8_t mark = 0; mark < 64; ++mark) {
        service.Fail(Api::SendPacket, mark % 2 ? ERROR_IO_PENDING : 0);
        ASSERT_EQ(Send(KeyFrame(mark)), mark % 2 ? 258 : 0);
    }
    service.Fail(Api::SendPacket, 0);
    EXPECT_EQ(Send(KeyFrame()), ERROR_BUSY);
    uint8_t mark = 0;
    for (const ByteSpan frame : lent.All())
        EXPECT_EQ(Bytes(frame), KeyFrame(mark++));

    service.HoldSendCompletions(false);
    service.Settle();
    EXPECT_EQ(Send(KeyFrame()), 0);
}

TEST_F(Frames, RemovalEndsTheWaitOfASendAndLeavesItsFrameAndEventToTheService)
{
    service.Fail(Api::SendPacket, ERROR_IO_PENDING);
    service.HoldSendCompletions(true);
    auto sender = std::async(std::launch::async, [this] { return Send(KeyFrame()); });
    ASSERT_TRUE(service.WaitForCall(Api::SendPacket));
    machine.RemoveAdapter(adapter);
    EXPECT_EQ(sender.get(), ERROR_OPERATION_ABORTED);

    const HANDLE token = service.Calls(Api::SendPacket).at(0).session;
    EXPECT_EQ(Bytes(lent.All().at(0)), KeyFrame());
    EXPECT_EQ(WaitForSingleObject(token, 0), DWORD{WAIT_TIMEOUT});
    service.HoldSendCompletions(false);
    EXPECT_EQ(WaitForSingleObject(token, kPatienceMs), WAIT_OBJECT_0);
}

} // namespace
} // namespace sim
