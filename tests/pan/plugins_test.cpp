/*
 * Exercises the traffic between the service and its plug-ins in both directions: received frames
 * handed to the active plug-in, and frames and requests that a plug-in sends back to be turned
 * into packets or driver OIDs. Delivery to a plug-in is asynchronous, so the tests wait for a
 * numbered event before they look at its data. The last test uses the authenticator alone and
 * follows when it is started and stopped.
 */
#include "tests/pan/pan_fixture.h"

#include <future>

namespace sim::pan {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using PanPlugins = PanTest;

// Frame puts 8 bytes ahead of the payload, so the type is byte 9 of the result. frameSize must be
// at least 10 to hold it; below 8 the unsigned subtraction would wrap.
Bytes Eapol(uint8_t type, size_t frameSize = 12)
{
    return Frame(Bytes(frameSize - 8).PutU8(1, type));
}

TEST_F(PanPlugins, FramesReachTheActivePluginBehindTheAdaptersAddress)
{
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    // Type 2 is accepted but not passed on: the first event awaited below must already be the type
    // 0 frame.
    EXPECT_EQ(service.ReceivePacket(station, Eapol(2)), 0u);
    EXPECT_EQ(service.ReceivePacket(station, Eapol(3, 2341)), DWORD{ERROR_INVALID_PARAMETER});
    // Nine bytes end just before the type.
    EXPECT_EQ(service.ReceivePacket(station, Eapol(3).Slice(0, 9)), DWORD{ERROR_INVALID_PARAMETER});

    size_t delivered = 0;
    for (const Bytes& frame : {Eapol(0), Eapol(1), Eapol(3, 2340)}) {
        EXPECT_EQ(service.ReceivePacket(station, frame), 0u);
        EXPECT_EQ(authenticator.WaitForEvent(kFrameEvent, ++delivered).value().data, Bytes(station.mac).Add(frame));
    }
    EXPECT_THAT(service.Calls(Api::ProcessSecurityPacket), IsEmpty());
}

TEST_F(PanPlugins, FramesQueuedBehindABusyPluginGoNoFurtherOnceTheAccessPointStops)
{
    Prepare(kGroupOwnerMode, kWpa2Psk8);
    std::promise<void> release = authenticator.HoldFirstEvent(kFrameEvent);
    // The different sizes tell the three frames apart when the second event is checked.
    const Bytes first = Eapol(3, 12), stale = Eapol(3, 14), next = Eapol(3, 16);
    EXPECT_EQ(service.ReceivePacket(station, first), 0u);
    // The plug-in must be busy with the first frame before the next one arrives, or stale might
    // not be left waiting in the queue.
    ASSERT_TRUE(authenticator.WaitForEvent(kFrameEvent));

    EXPECT_EQ(service.ReceivePacket(station, stale), 0u);
    service.StopPostAssociate(station);
    EXPECT_EQ(service.ReceivePacket(station, next), 0u);
    // Released only after the stop, so stale is still undelivered when the access point goes away.
    // The second event must then be next.
    release.set_value();

    EXPECT_EQ(authenticator.WaitForEvent(kFrameEvent, 2).value().data, Bytes(station.mac).Add(next));
}

TEST_F(PanPlugins, FrameGoesToTheAddressAheadOfItUnlessItIsCutShort)
{
    const Bytes addressed = Bytes(PeerAddress(3)).Add(Eapol(1));
    // The whole is 18 bytes, a 6-byte address and a 12-byte frame, so 17 is one byte short.
    for (const size_t size : {1, 6, 11, 17})
        EXPECT_EQ(authenticator.Send(station.mac, addressed.Slice(0, size)), ERROR_INVALID_PARAMETER) << size;
    EXPECT_THAT(service.Calls(Api::SendPacket), IsEmpty());

    EXPECT_EQ(authenticator.Send(station.mac, addressed), 0);
    // The leading address isn't sent as extra bytes; it replaces the first six bytes of the frame.
    EXPECT_EQ(service.Calls(Api::SendPacket).at(0).data, Eapol(1).Put(0, PeerAddress(3)));
}

TEST_F(PanPlugins, RequestsBecomeTheDriversOids)
{
    const Bytes data(24, 0x4B);
    for (const auto& [code, oid] : {std::pair{8, 0xFF100210}, {9, 0xFF100211}, {10, 0xFF10020B}}) {
        EXPECT_EQ(authenticator.Request(station.mac, code, data).result, S_OK);
        EXPECT_THAT(driver.Sets(oid), ElementsAre(data));
        // The data was already checked, so this affects only the second request, whose transport
        // error must come back as an HRESULT.
        driver.FailTransport(oid, ERROR_NOT_READY);
        EXPECT_EQ(authenticator.Request(station.mac, code, data).result, HRESULT_FROM_WIN32(ERROR_NOT_READY));
    }
    for (const auto& [code, oid] : {std::pair{6, kOidDeviceList}, {11, kOidPanInterface}}) {
        driver.Store(oid, data);
        const HostAnswer answer = authenticator.Request(station.mac, code, {}, 24);
        EXPECT_EQ(std::tuple(answer.result, answer.data), std::tuple(S_OK, data));
        // The same query with no room for an answer is refused.
        EXPECT_EQ(authenticator.Request(station.mac, code, {}, 0).result, E_INVALIDARG);
    }
    EXPECT_EQ(authenticator.Request(station.mac, 0, {}, 296).count, 296u);
    EXPECT_EQ(authenticator.Request(station.mac, 12, {}).result, static_cast<long>(0x80090302));
}

TEST_F(PanPlugins, WpsElementsAreTakenOnlyFromInsideTheRequest)
{
    const auto update = [](uint32_t beaconOffset, uint32_t beaconLength, uint32_t offset, uint32_t length) {
        // The four words end at 36 + 16 = 52, where the 14 bytes of text begin, and offsets count
        // from there: the response is at 0 with length 8, the beacon at 8 with length 6.
        return Bytes(36).Add(Bytes::Words({beaconOffset, beaconLength, offset, length})).AddText("responsebeacon");
    };
    // In turn: a beacon that ends at 15 of 14, an offset that wraps to 1 when 2 is added in 32
    // bits, a length far too large, and a request one byte short of its 52 fixed bytes.
    for (const Bytes& bad : {update(8, 7, 0, 8), update(8, 6, 0xFFFFFFFF, 2), update(0, 0xFFFFFFFF, 0, 8), Bytes(51)})
        EXPECT_EQ(wsc.Request(station.mac, 7, bad).result, E_INVALIDARG);
    EXPECT_THAT(TakeOids(), IsEmpty());

    const Bytes good = update(8, 6, 0, 8);
    // A refusal of this OID doesn't fail the request, nor does it keep the elements from being
    // sent.
    driver.FailWithStatus(0xFF100212);
    EXPECT_EQ(wsc.Request(station.mac, 7, good).result, S_OK);
    EXPECT_THAT(driver.Sets(0xFF100212), ElementsAre(good));
    const Bytes sent = driver.Sets(kOidModifyElements).at(0);
    // In the driver's buffer the offsets count from byte 32, and the beacon's pair comes before
    // the response's.
    EXPECT_EQ(sent.Text(32 + sent.U32(0), sent.U32(4)), "beacon");
    EXPECT_EQ(sent.Text(32 + sent.U32(8), sent.U32(12)), "response");

    driver.FailWithStatus(kOidModifyElements);
    // Only the low 16 bits of the status fit: 285581 is 0x45B8D, so the result is 0x80075B8D.
    EXPECT_EQ(wsc.Request(station.mac, 7, good).result, static_cast<long>(0x80070000 | (kDriverRejected & 0xFFFF)));
}

class PanWithTheAuthenticatorAlone : public StationTest {
protected:
    Plugin& authenticator = InstallPlugin(machine, kAuthenticatorPlugin);
};

TEST_F(PanWithTheAuthenticatorAlone, ItIsStoppedWithTheConnectionAndWithTheAdapter)
{
    ASSERT_TRUE(Ask(kSetMode, Bytes::Words({kGroupOwnerMode})).Succeeded());
    ASSERT_TRUE(Connect(machine, station, OpenNetwork(service, station)));
    service.StopPostAssociate(station);
    EXPECT_THAT(authenticator.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop));

    machine.RemoveAdapter(station);
    // Removing the adapter sends a stop even though the plug-in was already stopped with the
    // connection, so a plug-in must accept a second one.
    EXPECT_THAT(authenticator.Slots(), ElementsAre(Plugin::kStart, Plugin::kStop, Plugin::kStop));
}

} // namespace
} // namespace sim::pan
