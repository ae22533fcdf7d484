#include "tests/robustness/hostile_fixture.h"

namespace sim {
namespace {

enum HostSlot : unsigned { kTxPacket = 2, kRxPacket, kOidCtrl, kAdapterCtrl = 6 };

constexpr uint32_t kOidSendIappPacket = 0xFF100142;
constexpr uint16_t kSendCompleteEvent = 41;
constexpr uint16_t kAssociationCompleteEvent = 40;
constexpr uint16_t kRoamStartEvent = 49;

class HostilePlugin : public HostileTest {
protected:
    template <class... Arguments>
    long Call(const Adapter& adapter, HostSlot slot, Arguments... arguments)
    {
        Plugin& plugin = *plugins[kSessionPlugin];
        return plugin.CallHost(slot, plugin.Context(adapter.mac), arguments...);
    }

    Bytes Hostile(const Bytes& valid) { return random.OneIn(4) ? random.NoiseUpTo(3000) : random.Mutate(valid); }

    // Each round finds an adapter in another state, and every other one a driver that lies.
    void InEveryState(const std::function<void(Adapter&)>& round)
    {
        for (int count = 0; count < 18 && !HasFailure(); ++count) {
            Adapter& adapter = *adapters[count % adapters.size()];
            Stir(adapter);
            Lie(count % 2);
            round(adapter);
            Lie(false);
            ExpectStillServing();
        }
    }
};

TEST_P(HostilePlugin, OidRequestsSurviveAnyLengths)
{
    std::vector<std::pair<uint32_t, Bytes>> requests = {
        {0xFF000003, Bytes::Words({32, 0, 0, 0, 24, 8}).AddText("elements")},
        {0xFFFFFF01, Bytes::Words({7, 0, 1, 0, 6}).AddText("packet")},
        {0x0E01018A, Bytes::Words({1})},
        {0x0E01018B, Bytes(22).PutU16(20, 16).Add(Bytes(16, 1))},
        {0x0E01018C, Bytes(20).PutU16(18, 16).Add(Bytes(16, 1))},
        {0x0D010320, Bytes(4)},
        {0x0D010217, Bytes(64)},
        {0xFF100200, Bytes(64)},
    };
    for (uint32_t code = 0xFF000004; code <= 0xFF00001C; ++code)
        requests.emplace_back(code, Bytes(8));
    // An unconfirmed packet would cost its timeout.
    for (Adapter* adapter : adapters) {
        adapter->driver.On(kOidSendIappPacket, [adapter](const OidRequest& request) {
            adapter->driver.Indicate(kSendCompleteEvent, Bytes(48).PutU32(0, request.data.U32(0)));
            return OidReply{};
        });
    }

    InEveryState([&](Adapter& adapter) {
        IndicateHostile(adapter, kRoamStartEvent);
        for (const auto& [oid, valid] : requests) {
            for (uint32_t round = 0; round < 12; ++round) {
                Bytes bytes = Hostile(valid);
                const auto inputLength = static_cast<uint32_t>(bytes.size());
                const auto outputLength = static_cast<uint32_t>(random.Size(3000));
                bytes.resize(std::max(inputLength, round % 2 ? 0 : outputLength));
                const Fenced buffer(bytes);
                const uint32_t kind = round % 2 ? 1 : random.Below(4);
                uint32_t count = 0;
                Trying("plug-in's OID", oid, bytes);
                Call(adapter, kOidCtrl, kind, oid, buffer.Get(), inputLength, round % 2 ? 0 : outputLength, &count);
                ExpectNoPoison("the answer", buffer.Copy());
            }
        }
        IndicateHostile(adapter, kAssociationCompleteEvent);
    });
}

TEST_P(HostilePlugin, AdapterRequestsSurviveAnyLengths)
{
    constexpr uint32_t kOutputSizes[] = {0, 1, 3, 295, 296, 1483, 1484, 4000};
    const std::map<uint32_t, Bytes> valid = {
        {2, Bytes(296)},
        {4, Bytes::FromText("192.168.1.2")},
        {7, Bytes(36).Add(Bytes::Words({8, 6, 0, 8})).AddText("responsebeacon")},
    };
    InEveryState([&](Adapter& adapter) {
        for (uint32_t round = 0; round < 13 * 4; ++round) {
            const uint32_t code = round % 13;
            const Fenced input(Hostile(valid.contains(code) ? valid.at(code) : Bytes(24)));
            const Fenced output(Bytes(random.Pick(kOutputSizes)));
            uint32_t length = output.Size();
            Trying("plug-in's request", code, input.Copy());
            Call(adapter, kAdapterCtrl, code, input.Get(), input.Size(), output.Get(), &length);
            ExpectNoPoison("the answer", output.Copy());
        }
    });
}

TEST_P(HostilePlugin, FramesAreSentAndFetchedAtAnySize)
{
    for (const auto& [id, plugin] : plugins)
        plugin->fetchesFrames = false;
    InEveryState([&](Adapter& adapter) {
        for (size_t size = 0; size < 40; ++size) {
            const Fenced frame(size < 24 ? random.Noise(size) : random.Mutate(KeyFrame()));
            Trying("plug-in's frame", 0, frame.Copy());
            Call(adapter, kTxPacket, frame.Get(), frame.Size());

            service.ReceivePacket(adapter, KeyFrame());
            const Fenced buffer(Bytes(random.Size(KeyFrame().size() + 6)));
            uint64_t length = buffer.Size();
            if (Call(adapter, kRxPacket, buffer.Get(), &length) == S_OK) {
                EXPECT_LE(length, buffer.Size());
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(, HostilePlugin, testing::Values(Plugins::With), testing::PrintToStringParamName());

} // namespace
} // namespace sim
