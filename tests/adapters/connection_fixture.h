#pragma once

#include "sim/connection.h"
#include "tests/support/machine_fixture.h"

namespace sim {

// How a step ended.
struct Ending {
    DWORD result = 0;
    DWORD reason = 0;

    bool operator==(const Ending&) const = default;
};

inline void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << Format("result %lu, reason 0x%lX", ending.result, ending.reason);
}

inline Ending EndingOf(const Outcome& answer)
{
    return {answer.result, answer.reason};
}

inline constexpr DWORD kReasonUnknown = 0x10001;

// A running machine with the session plug-in and one adapter.
class ConnectionTest : public UnstartedMachineTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(machine.Start(), 0u);
        ASSERT_EQ(service.InitAdapter(adapter), 0u);
        enterprise = EnterpriseNetwork(service, adapter);
    }

    Network With(const ConnectionFields& fields) { return {.profile = {BuildSection(service, adapter, fields)}}; }
    Network With(const SecurityFields& fields) { return {.profile = {{}, BuildSection(service, adapter, fields)}}; }

    std::vector<Ending> Endings(const Outcome& step) const
    {
        std::vector<Ending> endings;
        for (const Call& completion : service.Completions(step))
            endings.push_back({completion.result, completion.reason});
        return endings;
    }

    // The completion of a pre-association that must be accepted.
    Ending PreAssociate(const Network& network)
    {
        const Outcome step = service.PerformPreAssociate(adapter, network);
        EXPECT_EQ(step.result, 0u);
        const Call completion = service.WaitForCompletion(step).value();
        return {completion.result, completion.reason};
    }

    std::vector<uint32_t> Values(Api api) const
    {
        std::vector<uint32_t> values;
        for (const Call& call : service.Calls(api))
            values.push_back(call.value);
        return values;
    }

    // Events reach the plug-in in order, so a marker that has arrived shows that all before it have.
    void DrainEvents()
    {
        constexpr uint32_t kPmkidEvent = 7;
        const size_t seen = session.Events(kPmkidEvent).size();
        service.ReceiveIndication(adapter, IndicationTypePmkidCandidateList, Bytes(12));
        ASSERT_TRUE(session.WaitForEvent(kPmkidEvent, seen + 1));
    }

    Bytes CurrentProfile() { return service.QueryUIRequest(adapter).data; }

    Plugin& session = InstallPlugin(machine, kSessionPlugin);
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    Network enterprise;
};

} // namespace sim
