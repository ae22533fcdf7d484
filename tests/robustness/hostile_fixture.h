#pragma once

// Every run tries the same inputs. For others: --gtest_shuffle --gtest_repeat=N, which prints each round's seed.

#include "sim/connection.h"
#include "tests/robustness/fenced_heap.h"
#include "tests/robustness/mutator.h"
#include "tests/support/machine_fixture.h"

namespace sim {

enum class Plugins { Without, With };

// An a/b/g adapter, a Cyrrel and its virtual station, under a DLL whose heap is fenced. Any access violation, and any
// exception that the DLL throws, ends the program with the input at hand: no barrier of the DLL's gets to hide it.
class HostileTest : public UnstartedMachineTest, public testing::WithParamInterface<Plugins> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Names the input for a failure's report.
    void Trying(const char* what, uint32_t code, const Bytes& input);
    void ExpectNoPoison(const char* where, ByteSpan bytes);
    // A good request gets its answer, and nothing that left the DLL since the last call holds unwritten memory.
    void ExpectStillServing();

    // Fails the test unless the request is answered, or is one of those that may go without.
    Reply Ask(const Adapter& adapter, uint32_t code, const Bytes& data = {});
    // A valid request with this code, mutated, or else noise.
    Bytes HostileRequest(const Adapter& adapter, uint32_t code);
    // The codes that the adapter does not call unknown.
    std::vector<uint32_t> ServedCodes(const Adapter& adapter);

    void Indicate(Adapter& adapter, uint32_t type, const Bytes& record);
    // A driver's event with this code: a valid one, mutated, or else noise.
    void IndicateHostile(Adapter& adapter, uint16_t code);

    // Takes the adapter to another state by valid means.
    void Stir(Adapter& adapter);
    // From now on the drivers, and the plug-ins that answer with records, lie in most of their answers.
    void Lie(bool on);

    static uint32_t Seed();

    Mutator random{Seed()};
    Adapter& abg = machine.InstallAdapter(Generation::Basicabg);
    Adapter& cyrrel = machine.InstallAdapter(Generation::Cyrrel);
    Adapter& station = machine.InstallVirtualStation(cyrrel);
    const std::array<Adapter*, 3> adapters = {&abg, &cyrrel, &station};
    std::map<uint32_t, Plugin*> plugins;

private:
    void InstallPlugins();
    void InterposeLiar();
    DWORD Falsify(std::span<uint8_t> answer, DWORD& returnedSize);
    void InspectOutputs();

    std::optional<Client> m_Client;
    std::atomic<bool> m_Lying = false;
    std::mutex m_LiarLock;
    Mutator m_Liar{Seed() + 1};
    void* m_FaultHandler = nullptr;
};

inline void PrintTo(Plugins plugins, std::ostream* out)
{
    *out << (plugins == Plugins::With ? "WithPlugins" : "WithoutPlugins");
}

#define WITH_AND_WITHOUT_PLUGINS(suite)                                                                                \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::Values(Plugins::With, Plugins::Without),                                \
                             testing::PrintToStringParamName())

} // namespace sim
