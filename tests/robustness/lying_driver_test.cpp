#include "sim/visible_networks.h"
#include "tests/robustness/hostile_fixture.h"
#include "tests/robustness/valid_inputs.h"

namespace sim {
namespace {

class LyingDriver : public HostileTest {
protected:
    Bytes GoodRequest(const Adapter& adapter, uint32_t code)
    {
        const std::vector<Bytes> valid = ValidRequests(code, adapter.mac);
        return valid.empty() ? Bytes(Client::kMaxData).PutU32(0, 1 + random.Below(3)) : random.Pick(valid);
    }

    // Whether the request has the DLL read anything from the driver.
    bool Queries(Adapter& adapter, uint32_t code)
    {
        adapter.driver.requests.Clear();
        Ask(adapter, code, GoodRequest(adapter, code));
        return std::ranges::count(adapter.driver.requests.All(), OidType::Query, &OidRequest::type) != 0;
    }
};

TEST_P(LyingDriver, RequestsSurviveEveryAnswer)
{
    for (Adapter* adapter : {&cyrrel, &station}) {
        for (const uint32_t code : ServedCodes(*adapter)) {
            if (random.OneIn(32))
                Stir(*adapter);
            for (int round = Queries(*adapter, code) ? 25 : 2; round > 0; --round) {
                Lie(true);
                Ask(*adapter, code, GoodRequest(*adapter, code));
            }
            Lie(false);
            ExpectStillServing();
            ASSERT_FALSE(HasFailure());
        }
    }
}

TEST_P(LyingDriver, ConnectionsAndEventsSurviveEveryAnswer)
{
    for (int round = 0; round < 12; ++round) {
        Adapter& adapter = *adapters[round % adapters.size()];
        Lie(true);
        Stir(adapter);
        for (const uint16_t code : LiveEventCodes())
            IndicateHostile(adapter, code);
        Lie(false);
        ExpectStillServing();
        ASSERT_FALSE(HasFailure());
    }
}

TEST_P(LyingDriver, AdapterThatArrivedWithLiesWorksAfterItsNextArrival)
{
    for (int round = 0; round < 30; ++round) {
        Adapter& adapter = *adapters[round % adapters.size()];
        Trying("arrival", round, {});
        machine.RemoveAdapter(adapter);
        Lie(true);
        service.InitAdapter(adapter);
        machine.RemoveAdapter(adapter);
        Lie(false);
        ASSERT_EQ(service.InitAdapter(adapter), 0u);
        ExpectStillServing();
    }
    EXPECT_EQ(FetchScanList(machine, cyrrel).size(), 4u);
}

WITH_AND_WITHOUT_PLUGINS(LyingDriver);

} // namespace
} // namespace sim
