#pragma once

#include "tests/pan/pan_fixture.h"
#include "tests/support/freed_memory.h"

namespace sim::pan {

inline constexpr uint32_t kClientJoinedEvent = 20;

// The driver's events of this adapter's own access point, and the negotiations that arm its registrar.
class PanEvents : public PanTest {
protected:
    size_t Pulses(const std::string& name) { return machine.pulses.Count("Global\\TAVRIX_STATUS_PAN_" + name); }

    std::vector<Bytes> Published(uint16_t event, const Bytes& payload, uint32_t providerEvent)
    {
        driver.Indicate(event, payload);
        return TakeEvents(providerEvent);
    }

    void Negotiate(uint32_t role, uint16_t passwordId, uint32_t status = 0)
    {
        driver.Indicate(kEventNegotiationComplete,
                        NegotiationCompleteEvent(PeerAddress(1), status, role, WpsElement(kPasswordId, passwordId)));
    }

    // This adapter's own protected access point, up.
    void ServeGroup()
    {
        Prepare(kGroupOwnerMode, kWpa2Psk8);
        ReportLink(machine, station, true);
        service.PerformPostAssociate(station);
    }

    static constexpr uint16_t kUserPin = 1;
    static constexpr uint32_t kNegotiationFailed = 5;
    static constexpr uint32_t kAbort = 1164;
    static constexpr uint16_t kEventAccessPointStopped = 103;
    static constexpr unsigned kStartRegistrationSlot = 8;

    Clients& clients = driver.Part<Clients>();
    const Device enrollee = {PeerAddress(2), kOpen, kNoCipher};
};

class PanRegistrar : public PanEvents {
protected:
    // What the simple-config plug-in was asked when a device joined with open authentication.
    std::vector<unsigned> JoinForWps()
    {
        wsc.calls.Clear();
        clients.Join(enrollee);
        return wsc.Slots();
    }

    void EndGroup()
    {
        clients.Leave(enrollee.address);
        service.StopPostAssociate(station);
    }

    // A client's join with the key that the group's registrar gave it.
    void JoinWithTheKey()
    {
        Prepare(kClientMode, kWpa2Psk8);
        ReportLink(machine, station, true);
        service.PerformPostAssociate(station);
        supplicant.IndicateResult(station.mac, kExchangeSucceeded);
    }

    FreedMemoryWatch freed{machine, {"12345670"}};
};

} // namespace sim::pan
