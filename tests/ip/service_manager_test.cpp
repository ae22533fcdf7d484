#include "ip/service_manager.h"

#include "sim/import_hook.h"
#include "sim/windows_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrix {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

constexpr const char* kName = sim::kEventEngineServiceName;

class ServiceControl : public testing::Test {
protected:
    sim::EventEngineService service;
    CServiceManager manager;
    SERVICE_STATUS status{};

    // Pauses are noted and take a tenth of a second.
    std::vector<DWORD> pauses;
    sim::ImportHook shortPauses{GetModuleHandleA(nullptr), "WaitForMultipleObjectsEx",
                                sim::AsFunction([this](DWORD, const HANDLE*, BOOL, DWORD milliseconds, BOOL) -> DWORD {
                                    pauses.push_back(milliseconds);
                                    Sleep(100);
                                    return WAIT_TIMEOUT;
                                })};
};

TEST_F(ServiceControl, TakesAServiceThroughItsStatesAndDeliversUserCodes)
{
    EXPECT_FALSE(manager.ControlService(kName, 128, status));
    EXPECT_EQ(manager.GetLastError(), DWORD{ERROR_SERVICE_NOT_ACTIVE});

    ASSERT_TRUE(manager.StartServiceAndWait(kName));
    EXPECT_EQ(service.State(), DWORD{SERVICE_RUNNING});
    EXPECT_TRUE(manager.ControlService(kName, 128, status));
    EXPECT_TRUE(manager.ControlService(CServiceManager::kHeldService, 129, status));
    EXPECT_TRUE(manager.ControlService(kName, SERVICE_CONTROL_PAUSE, status));
    EXPECT_EQ(service.State(), DWORD{SERVICE_PAUSED});
    EXPECT_TRUE(manager.ControlServiceAndWait(kName, SERVICE_CONTROL_CONTINUE));
    EXPECT_FALSE(manager.ControlServiceAndWait(kName, SERVICE_CONTROL_INTERROGATE));
    EXPECT_TRUE(manager.ControlService(kName, SERVICE_CONTROL_STOP, status));

    EXPECT_TRUE(service.WaitForState(SERVICE_STOPPED));
    EXPECT_THAT(service.Controls(),
                ElementsAre(128, 129, SERVICE_CONTROL_PAUSE, SERVICE_CONTROL_CONTINUE, SERVICE_CONTROL_STOP));
}

TEST_F(ServiceControl, AServiceThatIsNotInstalledLeavesNoEarlierOneHeld)
{
    ASSERT_TRUE(manager.IsServiceInstalled(kName));

    EXPECT_FALSE(manager.ControlService("Nobody", 128, status));
    EXPECT_EQ(manager.GetLastError(), DWORD{ERROR_SERVICE_DOES_NOT_EXIST});
    EXPECT_FALSE(manager.QueryServiceStatus(CServiceManager::kHeldService, status));
}

TEST_F(ServiceControl, WaitsBeyondTheHintWhileTheServiceShowsProgress)
{
    service.Start();
    service.StopSlowly(1500, 1000, true);

    EXPECT_TRUE(manager.ControlServiceAndWait(kName, SERVICE_CONTROL_STOP));
    EXPECT_EQ(service.State(), DWORD{SERVICE_STOPPED});
}

TEST_F(ServiceControl, GivesUpOnAServiceThatShowsNoProgress)
{
    service.Start();
    service.StopSlowly(60000, 0);

    EXPECT_FALSE(manager.ControlServiceAndWait(kName, SERVICE_CONTROL_STOP));
    EXPECT_EQ(manager.GetLastError(), DWORD{ERROR_SERVICE_REQUEST_TIMEOUT});
    EXPECT_THAT(pauses, ElementsAre(1000));
}

TEST_F(ServiceControl, LooksEveryTenSecondsHoweverLongTheHint)
{
    service.Start();
    service.StopSlowly(1000, 300000);

    EXPECT_TRUE(manager.ControlServiceAndWait(kName, SERVICE_CONTROL_STOP));
    EXPECT_THAT(pauses, AllOf(Not(IsEmpty()), Each(10000)));
}

TEST_F(ServiceControl, InstallsConfiguresAndDeletesAService)
{
    ASSERT_TRUE(manager.CreateService("Extra", SERVICE_ALL_ACCESS,
                                      {.displayName = "Extra service",
                                       .type = SERVICE_WIN32_OWN_PROCESS,
                                       .startType = SERVICE_DEMAND_START,
                                       .errorControl = SERVICE_ERROR_IGNORE,
                                       .binaryPath = "C:\\extra.exe"}));
    EXPECT_EQ(manager.GetServiceDescription("Extra"), "");
    EXPECT_TRUE(manager.SetServiceDescription("Extra", "Does nothing at all"));
    EXPECT_EQ(manager.GetServiceDescription("Extra"), "Does nothing at all");

    EXPECT_TRUE(manager.ChangeServiceConfig("Extra", {.startType = SERVICE_DISABLED}));
    Bytes buffer(1024);
    DWORD needed = 0;
    ASSERT_TRUE(manager.QueryServiceConfig("Extra", buffer, needed));
    const auto config = ReadPadded<QUERY_SERVICE_CONFIGA>(buffer);
    EXPECT_EQ(config.dwStartType, DWORD{SERVICE_DISABLED});
    EXPECT_STREQ(config.lpBinaryPathName, "C:\\extra.exe");

    EXPECT_TRUE(manager.DeleteService("Extra", true));
    EXPECT_FALSE(manager.IsServiceInstalled("Extra"));
    EXPECT_EQ(manager.GetServiceDescription("Extra"), std::nullopt);
}

TEST(SimulatedDhcpService, LeasesEachClientOneAddressOfTheRange)
{
    sim::kDhcpServerKey.SetText("DHCP_Range", "10.0.0.255-10.0.1.0");
    sim::DhcpService service;
    service.Start();

    EXPECT_EQ(service.Lease({2, 0, 0, 0, 0, 0xA}), "10.0.0.255");
    EXPECT_EQ(service.Lease({2, 0, 0, 0, 0, 0xB}), "10.0.1.0");
    EXPECT_EQ(service.Lease({2, 0, 0, 0, 0, 0xC}), "");
    EXPECT_EQ(service.Lease({2, 0, 0, 0, 0, 0xA}), "10.0.0.255");
}

} // namespace
} // namespace tavrix
