/*
 * Extends the station fixture with the authenticator and supplicant plug-ins and with helpers that
 * bring the station to a given point of a connection. A test usually calls Prepare, which sets the
 * mode, starts pre-association and waits for it to complete; StartPreAssociation stops short of
 * the wait, for tests that act in between.
 */
#pragma once

#include "sim/connection.h"
#include "sim/pan_clients.h"
#include "tests/pan/p2p/p2p_fixture.h"

namespace sim::pan {

using namespace p2p;

inline constexpr uint32_t kOutOfRange = 285536;
inline constexpr uint32_t kGeneralFailure = 285583;
inline constexpr uint32_t kSetState = 1159;
inline constexpr uint32_t kSetWpsMethod = 1171;

// The pass phrase has 8 characters, the fewest that WPA2-PSK allows.
inline const SecurityFields kWpa2Psk8 = {.auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .passPhrase = "low tide"};

// A virtual station with the three plug-ins that it uses.
class PanTest : public SimpleConfigStationTest {
protected:
    // A failed ASSERT leaves only this helper; the test that called it runs on, marked as failed.
    void SetMode(uint32_t mode) { ASSERT_TRUE(Ask(kSetMode, Bytes::Words({mode})).Succeeded()); }
    void SetState(uint32_t state) { ASSERT_TRUE(Ask(kSetState, Bytes::Words({state})).Succeeded()); }
    // The PIN is text at offset 4 of a 20-byte request. Its last digit is the WPS checksum: 3 *
    // (1+3+5+7) + (2+4+6) = 60, a multiple of ten, hence 0.
    void UsePin() { ASSERT_TRUE(Ask(kSetWpsMethod, Bytes(20).PutText(4, "12345670")).Succeeded()); }

    Outcome StartPreAssociation(uint32_t mode, const SecurityFields& security, const ConnectionFields& connection = {})
    {
        SetMode(mode);
        const Network network = {
            .ssid = "Desk",
            .profile = {BuildSection(service, station, connection), BuildSection(service, station, security)}};
        return service.PerformPreAssociate(station, network);
    }

    // Pre-association up to its completion.
    Outcome Prepare(uint32_t mode, const SecurityFields& security, const ConnectionFields& connection = {})
    {
        const Outcome step = StartPreAssociation(mode, security, connection);
        EXPECT_EQ(service.WaitForCompletion(step).value().result, 0u);
        return step;
    }

    void CompleteNegotiation(uint32_t role)
    {
        driver.Indicate(kEventNegotiationComplete,
                        NegotiationCompleteEvent(PeerAddress(1), 0, role, WpsElement(kPasswordId, kPushButton)));
    }

    static void ExpectFailure(const Reply& reply, uint32_t status)
    {
        EXPECT_EQ(std::tuple(reply.status, reply.flag, reply.length), std::tuple(status, 0u, 0u));
    }

    Plugin& authenticator = InstallPlugin(machine, kAuthenticatorPlugin);
    Plugin& supplicant = InstallPlugin(machine, kP2pSupplicantPlugin);
};

} // namespace sim::pan
