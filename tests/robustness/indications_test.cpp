#include "sim/p2p_peers.h"
#include "sim/voice.h"
#include "tests/robustness/hostile_fixture.h"
#include "tests/robustness/valid_inputs.h"

namespace sim {
namespace {

using HostileIndications = HostileTest;

TEST_P(HostileIndications, EveryCodeIsSurvived)
{
    // The two runs share the codes out, and the station passes what it does not know on to the a/b/g code.
    for (uint32_t code = GetParam() == Plugins::With; code <= UINT16_MAX; code += 2) {
        Indicate(station, IndicationTypeNicSpecificNotification, Bytes().AddU16(code).AddU16(2).AddU16(code));
        if (code % 4096 < 2)
            ExpectStillServing();
    }
}

TEST_P(HostileIndications, EventsThatAreActedOnSurviveAnyData)
{
    for (Adapter* adapter : adapters) {
        for (const uint16_t code : LiveEventCodes()) {
            if (random.OneIn(12))
                Stir(*adapter);
            for (int round = ValidEvents(code, adapter->mac).empty() ? 15 : 100; round > 0; --round)
                IndicateHostile(*adapter, code);
            // What an event left behind is read by these.
            for (const uint32_t request : {p2p::kStartDevice, p2p::kGetDiscoveryList, 1172u, 831u})
                Ask(*adapter, request);
            ExpectStillServing();
            ASSERT_FALSE(HasFailure());
        }
    }
}

TEST_P(HostileIndications, TrafficStreamsSurviveAnyOrderOfRequestsAndAnswers)
{
    using namespace voice;
    constexpr uint32_t kRequests[] = {kAddStream, kAddRawStream, kRenegotiateStream, kDeleteStream};
    constexpr uint16_t kEvents[] = {kAddTsIndication, kAddTsIndication, kStatisticsIndication, kDelTsIndication};
    size_t published = 0;
    for (int round = 0; round < 25; ++round) {
        for (int step = 0; step < 20; ++step) {
            const uint32_t code = random.Pick(kRequests);
            Ask(cyrrel, code,
                random.OneIn(2) ? HostileRequest(cyrrel, code) : random.Pick(ValidRequests(code, cyrrel.mac)));
            IndicateHostile(cyrrel, random.Pick(kEvents));
        }
        published += machine.provider.qosEvents.All().size();
        ReportLink(machine, cyrrel, true);
        ReportLink(machine, cyrrel, false);
        ExpectStillServing();
    }
    EXPECT_GT(published, 0u);
}

TEST_P(HostileIndications, EveryTypeSurvivesAnySize)
{
    for (Adapter* adapter : adapters) {
        Stir(*adapter);
        for (uint32_t type = 0; type < 8; ++type) {
            for (size_t size = 0; size < 40; ++size)
                Indicate(*adapter, type, random.Noise(size));
            Indicate(*adapter, type, random.Noise(70000));
        }
        ExpectStillServing();
    }
}

TEST_P(HostileIndications, NotificationsOfWindowsSurviveAnyData)
{
    const auto notify = [&](const Adapter& adapter, DWORD source, DWORD code) {
        const Fenced data(random.NoiseUpTo(1000));
        Trying("notification", code, data.Copy());
        WLAN_NOTIFICATION_DATA notification = {source, code, adapter.guid, data.Size(), data.Get()};
        for (const auto& [handle, client] : machine.wlan.Snapshot().clients) {
            if (client.callback)
                client.callback(&notification, client.context);
        }
    };
    for (int round = 0; round < 9; ++round) {
        const Adapter& adapter = *adapters[round % adapters.size()];
        for (DWORD code = 0; code < 28; ++code) {
            notify(adapter, WLAN_NOTIFICATION_SOURCE_ACM, code);
            notify(adapter, WLAN_NOTIFICATION_SOURCE_MSM, code);
            notify(adapter, WLAN_NOTIFICATION_SOURCE_HNWK, wlan_hosted_network_state_change + code % 4);
        }
        ExpectStillServing();
    }
}

WITH_AND_WITHOUT_PLUGINS(HostileIndications);

} // namespace
} // namespace sim
