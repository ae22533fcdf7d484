#pragma once

#include "sim/machine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace sim {

// A machine that the test starts itself. Any violation left when the DLL has been unloaded fails the test.
class UnstartedMachineTest : public testing::Test {
protected:
    void TearDown() override
    {
        machine.Unload();
        for (const std::string& violation : machine.violations.All())
            ADD_FAILURE() << violation;
    }

    Machine machine;
    Service& service = machine.service;
};

// A running machine without adapters.
class MachineTest : public UnstartedMachineTest {
protected:
    void SetUp() override { ASSERT_EQ(machine.Start(), DWORD{ERROR_SUCCESS}); }
};

inline void PrintTo(const Bytes& bytes, std::ostream* out)
{
    *out << bytes.size() << " bytes: " << bytes.Hex();
}

} // namespace sim
