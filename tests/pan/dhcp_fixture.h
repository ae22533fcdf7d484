#pragma once

#include "sim/access_point.h"
#include "sim/pan_clients.h"
#include "sim/windows_service.h"
#include "tests/support/machine_fixture.h"

namespace sim::pan {

using Texts = std::vector<std::string>;

inline const std::string kServerAddress = "192.168.16.2";
inline constexpr Mac kPhone = {0x02, 0xAD, 0xA0, 0x00, 0x00, 0x01};
inline constexpr Mac kCamera = {0x02, 0xAD, 0xA0, 0x00, 0x00, 0x02};

// A virtual station beside a wired connection, with the DHCP service installed and never configured.
class DhcpTest : public UnstartedMachineTest {
protected:
    void SetUp() override
    {
        kDhcpServerKey.Delete();
        ASSERT_EQ(machine.Start(), DWORD{ERROR_SUCCESS});
        ASSERT_EQ(service.InitAdapter(physical), DWORD{ERROR_SUCCESS});
        ASSERT_EQ(service.InitAdapter(station), DWORD{ERROR_SUCCESS});
    }

    void TearDown() override
    {
        UnstartedMachineTest::TearDown();
        network.Settle();
        EXPECT_EQ(network.openObjects, 0);
    }

    Reply Ask(uint32_t code, const Bytes& data = {}) { return machine.Request(station, code, data); }
    Texts Addresses() const { return network.Get(station.guid).AddressTexts(); }

    [[nodiscard]] bool BringUp(bool withDhcpServer = true)
    {
        return StartAccessPoint(machine, station, AccessPointNetwork(service, station, withDhcpServer));
    }

    NetworkModel& network = machine.network;
    DhcpService& dhcp = machine.Part<DhcpService>();
    const GUID wired = network.AddEthernet("Wired");
    Adapter& physical = machine.InstallAdapter(Generation::Cyrrel);
    Adapter& station = machine.InstallVirtualStation(physical);
    Clients& clients = station.driver.Part<Clients>();
};

} // namespace sim::pan
