#include "platform/registry_library.h"
#include "platform/settings_library.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using MakerLibraries = sim::UnstartedMachineTest;

TEST_F(MakerLibraries, SettingIsUsedOnlyWhenItsReadSucceeded)
{
    machine.settings.Set(621, 9);
    int32_t value = 5;
    {
        const CTavrixSettings settings;
        EXPECT_FALSE(settings.GetSetting(Setting::LogMaskB, value));
        EXPECT_EQ(value, 5);
        EXPECT_TRUE(settings.GetSetting(Setting::LogModeB, value));
        EXPECT_EQ(value, 9);
    }
    EXPECT_EQ(machine.settings.openHandles, 0);
}

TEST_F(MakerLibraries, RegistryTextEndsInsideItsBufferAndAFailedReadChangesNothing)
{
    sim::kProductKey.Set("Bare", REG_SZ, sim::Bytes::FromText("abcd"));
    CRegApi key;
    std::string text = "before";
    uint32_t number = 0;
    EXPECT_FALSE(key.QueryValue("Bare", text));
    ASSERT_TRUE(key.OpenKey(HKEY_LOCAL_MACHINE, sim::kProductKey.Path(), KEY_ALL_ACCESS));

    EXPECT_FALSE(key.QueryValue("Bare", text, 3));
    EXPECT_EQ(text, "before");
    EXPECT_TRUE(key.QueryValue("Bare", text, 5));
    EXPECT_EQ(text, "abcd");
    EXPECT_TRUE(key.SetValue("Count", 12) && key.QueryValue("Count", number));
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tavrix\\Missing", "Bare"), "");
}

} // namespace
} // namespace tavrix
