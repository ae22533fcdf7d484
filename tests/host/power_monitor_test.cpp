#include "host/power_monitor.h"

#include <gtest/gtest.h>

#include "tests/support/own_import.h"

namespace tavrix {
namespace {

TEST(PowerMonitor, ReportsTheFirstPowerStatusAndThenOnlyRealChanges)
{
    std::optional<SYSTEM_POWER_STATUS> current = SYSTEM_POWER_STATUS{};
    const auto hook = sim::HookOwnImport("GetSystemPowerStatus", [&](SYSTEM_POWER_STATUS* status) -> BOOL {
        *status = current.value_or(SYSTEM_POWER_STATUS{});
        return current.has_value();
    });
    PowerMonitor monitor;
    const auto changed = [&] { return monitor.OnPowerBroadcast(PBT_APMPOWERSTATUSCHANGE); };

    EXPECT_EQ(changed(), EventCode::PowerSourceChanged);
    current->BatteryLifeTime = 600;
    EXPECT_EQ(changed(), std::nullopt);
    current->BatteryLifePercent = 40;
    EXPECT_EQ(changed(), EventCode::PowerSourceChanged);
    current.reset();
    EXPECT_EQ(changed(), std::nullopt);
}

} // namespace
} // namespace tavrix
