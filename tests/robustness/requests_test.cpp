#include "tests/robustness/hostile_fixture.h"
#include "tests/robustness/valid_inputs.h"

namespace sim {
namespace {

using HostileClient = HostileTest;

TEST_P(HostileClient, EveryRequestIsAnsweredWhateverItsData)
{
    for (Adapter* adapter : adapters) {
        const std::vector<uint32_t> codes = ServedCodes(*adapter);
        ASSERT_GT(codes.size(), 100u);
        for (const uint32_t code : codes) {
            if (random.OneIn(16))
                Stir(*adapter);
            for (int round = ValidRequests(code, adapter->mac).empty() ? 6 : 40; round > 0; --round)
                Ask(*adapter, code, HostileRequest(*adapter, code));
            ExpectStillServing();
            ASSERT_FALSE(HasFailure());
        }
    }
}

TEST_P(HostileClient, BlockWithAnImpossibleCodeOrLengthIsRefused)
{
    constexpr uint32_t kInvalidRequest = 285535;
    constexpr uint32_t kEcho = 1160;
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 8},        {0x80000000, 8},     {0xFFFFFFFF, 8},    {kEcho, 0},
                                                   {kEcho, 4353}, {kEcho, 0x80000000}, {kEcho, 0xFFFFFFFF}};
    Client client;
    for (const auto& [code, length] : cases) {
        Bytes block = random.Noise(Client::kBlockSize).Put(0, station.mac);
        const Reply reply =
            client.SendBlock(block.PutU32(Client::kCodeOffset, code).PutU32(Client::kLengthOffset, length));
        EXPECT_EQ(std::pair(reply.status, reply.length), std::pair(kInvalidRequest, 0u)) << code << " " << length;
    }
}

WITH_AND_WITHOUT_PLUGINS(HostileClient);

} // namespace
} // namespace sim
