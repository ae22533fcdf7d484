#pragma once

#include "sim/plugins.h"
#include "tests/support/machine_fixture.h"

namespace sim {

// An adapter with the session plug-in, which makes its calls on the test's thread.
class AdapterWithPlugin : public MachineTest {
protected:
    static constexpr uint32_t kQuery = 0;
    static constexpr uint32_t kSet = 1;
    static constexpr uint32_t kMethod = 2;
    static constexpr uint32_t kOidKeyMappingKey = 0x0E01018C;

    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(service.InitAdapter(adapter), DWORD{ERROR_SUCCESS});
        driver.requests.Clear();
    }

    HostAnswer Query(uint32_t oid, uint32_t capacity) { return plugin.Oid(adapter.mac, kQuery, oid, {}, capacity); }
    HostAnswer Set(uint32_t oid, const Bytes& input) { return plugin.Oid(adapter.mac, kSet, oid, input); }

    static std::pair<long, uint32_t> ResultAndCount(const HostAnswer& answer) { return {answer.result, answer.count}; }
    static Bytes KeyMappingKey(uint8_t mark) { return Bytes(20).PutU16(18, 16).Add(Bytes(16, mark)); }

    Plugin& plugin = InstallPlugin(machine, kSessionPlugin);
    Adapter& adapter = machine.InstallAdapter(Generation::Dovrin);
    Driver& driver = adapter.driver;
};

} // namespace sim
