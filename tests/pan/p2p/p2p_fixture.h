/*
 * Starts a simulated machine with one physical adapter and a virtual station on it, then sends the
 * station requests and reads back what reached the driver and the provider. The adapters are
 * members, so they are installed before SetUp starts the machine and initialises them; a plug-in
 * held as a member of a derived fixture is in place by then too. The helpers that take OIDs or
 * events empty the queue they read.
 */
#pragma once

#include "sim/p2p_peers.h"
#include "sim/plugins.h"
#include "tests/support/machine_fixture.h"

namespace sim::p2p {

inline constexpr uint32_t kInvalidRequest = 285535;
inline constexpr uint32_t kDriverRejected = 285581;
inline constexpr uint32_t kSetMode = 1161;
inline constexpr uint32_t kGetOwnRecord = 1165;

// A virtual station on a computer named "PC", without a simple-config plug-in unless one is installed first.
class StationTest : public UnstartedMachineTest {
protected:
    void SetUp() override
    {
        machine.module.Hook("GetComputerNameA", [](char* name, DWORD* length) -> BOOL {
            std::strcpy(name, "PC");
            *length = 2;
            return TRUE;
        });
        ASSERT_EQ(machine.Start(), DWORD{ERROR_SUCCESS});
        ASSERT_EQ(service.InitAdapter(physical), DWORD{ERROR_SUCCESS});
        ASSERT_EQ(service.InitAdapter(station), DWORD{ERROR_SUCCESS});
        // Drops the requests that start-up caused, so a test sees only those it provokes itself.
        driver.requests.Clear();
    }

    Reply Ask(uint32_t code, const Bytes& data = {}) { return machine.Request(station, code, data); }
    uint32_t State() { return Ask(kGetState).data.U32(0); }

    // The OIDs sent since the last call.
    std::vector<uint32_t> TakeOids()
    {
        std::vector<uint32_t> oids;
        for (const OidRequest& request : driver.requests.Take())
            oids.push_back(request.oid);
        return oids;
    }

    // The data of the provider events with this code since the last call.
    std::vector<Bytes> TakeEvents(uint32_t code)
    {
        std::vector<Bytes> data;
        for (const ProviderEvent& event : machine.provider.events.Take()) {
            // Events that don't match are lost as well, since Take has already removed them.
            if (event.code == code && event.mac == station.mac)
                data.push_back(event.data);
        }
        return data;
    }

    void ExpectRefused(uint32_t code, const Bytes& data, const char* what)
    {
        // Empties the queue first, so the last check covers this request alone.
        TakeOids();
        const Reply reply = Ask(code, data);
        EXPECT_EQ(std::tuple(reply.status, reply.flag, reply.length), std::tuple(kInvalidRequest, 0u, 0u)) << what;
        EXPECT_THAT(TakeOids(), testing::IsEmpty()) << what;
    }

    // secondaryTypes is hex that begins with the count byte, so the default "00" means no types
    // follow.
    Bytes DeviceInfoElement(const char* secondaryTypes = "00") const
    {
        Bytes body =
            Bytes(station.mac).Add(Bytes::FromHex("018C 0001 0050F204 0001")).Add(Bytes::FromHex(secondaryTypes));
        return Element(kP2pType, Attribute(kDeviceInfo, body.Add(WpsAttribute(kDeviceName, {'P', 'C'}))));
    }

    Adapter& physical = machine.InstallAdapter(Generation::Cyrrel);
    Adapter& station = machine.InstallVirtualStation(physical);
    Driver& driver = station.driver;
};

class SimpleConfigStationTest : public StationTest {
protected:
    Plugin& wsc = InstallPlugin(machine, kSimpleConfigPlugin);
};

} // namespace sim::p2p
