#pragma once

#include "tests/support/machine_fixture.h"

namespace sim {

// For code that is linked into the test and works on the machine's network: one wired and one wireless connection. It
// must give back every object and lock, and leave COM as it found it.
class NetworkTest : public UnstartedMachineTest {
protected:
    void TearDown() override
    {
        network.Settle();
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
        EXPECT_EQ(network.openObjects, 0);
        EXPECT_EQ(network.SubscriptionCount(), 0u);
        EXPECT_FALSE(network.netCfgLocked);
        UnstartedMachineTest::TearDown();
    }

    Interface Wireless() const { return network.Get(adapter.guid); }

    NetworkModel& network = machine.network;
    const GUID wired = network.AddEthernet("Wired");
    Adapter& adapter = machine.InstallAdapter(Generation::Pelno);
};

} // namespace sim
