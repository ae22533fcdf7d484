// The manager's operations that no request reaches.

#include "pan/dhcp_manager.h"

#include "adapters/generations.h"
#include "host/dispatcher.h"
#include "sim/windows_service.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using DhcpManager = sim::UnstartedMachineTest;

TEST_F(DhcpManager, OnlyALeaseThatIsHeldIsMarkedReleased)
{
    constexpr MacAddress kClient = {0x02, 0xAD, 0xA0, 0x00, 0x00, 0x01};
    const sim::Key lease = sim::kDhcpServerKey / "02:AD:A0:00:00:01";
    const CAcmHandler wlan(nullptr);
    CTavrixAdapters host(wlan);
    ADAPTER_RECORD record;
    record.guidText = "{1}";
    const auto adapter = CreateAdapter(AdapterType::Cyrrel, host, record);
    const std::atomic<bool> linkUp = false;
    const CDhcpManager manager(*adapter, host, linkUp);
    lease.Delete();
    EXPECT_EQ(manager.UpdatePanClientIpAddress(kClient), DWORD{ERROR_SERVICE_DISABLED});

    CBasicAdapter::CWifiIHVProfileCrypt(*adapter, ProfileAccess::Write)->DhcpEnabled = 1;
    EXPECT_EQ(manager.UpdatePanClientIpAddress(kClient), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(lease.Number("Released"), std::nullopt);

    lease.SetNumber("Released", 0);
    EXPECT_EQ(manager.UpdatePanClientIpAddress(kClient), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(lease.Number("Released"), 1u);
}

TEST_F(DhcpManager, ServerSwitchIsStored)
{
    for (const uint32_t enabled : {1, 0}) {
        EXPECT_TRUE(CDhcpManager::SetDhcpServerEnabled(enabled));
        EXPECT_EQ((sim::kProductKey / "PAN\\DHCP\\DHCPSrvConfig").Number("DHCPEnabled"), enabled);
    }
}

} // namespace
} // namespace tavrix
