#include "platform/driver_channel.h"

#include "base/trace.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

constexpr Oid kVendorOid{0xFF100002};
constexpr Oid kStandardOid{0x0E01018A};

class Channel : public sim::UnstartedMachineTest {
protected:
    Channel()
    {
        g_Dot11ExtAPIs = service.apis;
        RegisterTrace("Channel");
    }

    ~Channel() override { UnregisterTrace(); }

    sim::Bytes LastSent() const { return adapter.driver.requests.All().back().raw; }

    sim::Adapter& adapter = machine.InstallAdapter(sim::Generation::Dovrin);
    const DriverChannel channel{adapter.Handle()};
};

TEST_F(Channel, DriverSeesEachKindOfRequestInItsLayout)
{
    const uint8_t payload[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::pair<OidRequest, const char*> cases[] = {
        {{kVendorOid, OidType::Set, payload}, "020010FF 0200 0000  14000000 0200 0000 00000000  0102030405060708"},
        {{kVendorOid, OidType::Query}, "020010FF 0100 0000  10000000 0100 0000 00000000  00000000"},
        {{.oid = kVendorOid, .type = OidType::Query, .exactLength = true},
         "020010FF 0100 0000  0C000000 0100 0000 00000000"},
        {{.oid = kVendorOid, .type = OidType::Query, .payloadSize = 5, .ordinalList = true},
         "020010FF 0100 0000  11000000 0100 0100 00000000  0000000000"},
        {{kStandardOid, OidType::Set, payload}, "8A01010E 0200 0000  0102030405060708 000000000000000000000000"},
    };
    for (const auto& [request, sent] : cases) {
        EXPECT_TRUE(channel.DeviceIoCtrlQ17NDIS(request));
        EXPECT_EQ(LastSent(), sim::Bytes::FromHex(sent));
    }

    EXPECT_TRUE(channel.SendOidToDriver(kStandardOid, OidType::Query, 2));
    EXPECT_EQ(LastSent(), sim::Bytes::FromHex("8A01010E 0100 0000  0000"));
}

TEST_F(Channel, EachCallerGetsItsOwnAnswerEvenFromWithinAnother)
{
    adapter.driver.Store(ToNumber(kStandardOid), sim::Bytes::Words({22}));
    adapter.driver.On(ToNumber(kVendorOid), [&](const sim::OidRequest&) {
        EXPECT_EQ(channel.SendOidToDriver(kStandardOid, OidType::Query, 4).As<uint32_t>(), 22u);
        return sim::OidReply{.data = sim::Bytes::Words({11})};
    });
    EXPECT_EQ(channel.Query(kVendorOid, 4).As<uint32_t>(), 11u);
}

TEST_F(Channel, ReturnedSizeIsNeverBelievedBeyondTheBuffer)
{
    for (const auto& [claimed, received] : {std::pair{0xFFFFFFFFu, 8u}, {29, 8}, {23, 3}, {19, 0}, {0, 0}}) {
        adapter.driver.LieAboutSize(ToNumber(kVendorOid), claimed);
        const OidResult result = channel.Query(kVendorOid, 8);
        EXPECT_EQ(result.Received().size(), received) << claimed;
        EXPECT_EQ(result.Data().size(), 8u);
    }
}

TEST_F(Channel, FailureCarriesTheFrameworksErrorOrTheDriversStatus)
{
    adapter.driver.FailWithStatus(ToNumber(kVendorOid), 7);
    EXPECT_EQ(channel.Query(kVendorOid, 4).Error(), 7u);
    EXPECT_TRUE(machine.traces.Has("DeviceIoCtrlQ17NDIS - Unexpected failure (7)"));
    adapter.driver.FailTransport(ToNumber(kVendorOid), 31);
    EXPECT_EQ(channel.Query(kVendorOid, 4).Error(), 31u);

    for (const Oid oid : {kStandardOid, Oid::BssList}) {
        machine.traces.Clear();
        adapter.driver.FailTransport(ToNumber(oid), 31);
        EXPECT_EQ(channel.SendOidToDriver(oid, OidType::Query, 4).Error(), 31u);
        EXPECT_EQ(machine.traces.Has("Failed to send OID"), oid != Oid::BssList);
    }

    g_Dot11ExtAPIs = {};
    EXPECT_FALSE(channel.Query(kVendorOid, 4));
    EXPECT_FALSE(channel.SendOidToDriver(kStandardOid, OidType::Query, 4));
}

} // namespace
} // namespace tavrix
