// The adapter's arrival, and the clients' requests for its profile.

#include "security/ciphers/ssl_encrypter.h"
#include "tests/adapters/connection_fixture.h"

namespace sim {
namespace {

constexpr uint32_t kGetConnectionStatus = 812;
constexpr uint32_t kOidStatusWord = 0xFF100009;
constexpr uint32_t kOidCurrentProfile = 0xFF100019;
constexpr uint32_t kOidAuthenticationMode = 0x0D010118;

// The 32 letters fill the name's field at 256 with no terminator, right up to the two 6-byte
// addresses at 288. The kind at 300 decides whether the status takes its network from the driver:
// 0 does, 5 does not.
Bytes DriverProfile(uint16_t kind)
{
    return Bytes(304)
        .PutText(256, std::string(32, 'd'))
        .Put(288, Bytes::FromHex("02A9000000FE 0A0B0C0D0E0F"))
        .PutU16(300, kind)
        .PutU16(302, 0x124);
}

using ProfileRequests = ConnectionTest;

TEST_F(ProfileRequests, ArrivingAdapterTakesItsLinkFromTheDriverAndItsProfileFromTheRegistry)
{
    EXPECT_EQ(machine.Request(adapter, kGetConnectionStatus).data.U32(0), 0u);

    // The status word and the stored name have to be in place before InitAdapter, since the checks
    // look at what the adapter arrived with. Clearing the pauses leaves those of InitAdapter alone
    // for the check on 1000.
    Adapter& linked = machine.InstallAdapter(Generation::Harvo);
    linked.driver.Store(kOidStatusWord, Bytes().AddU16(0xA0));
    linked.classKey.SetText("DesiredSsid", "Stored");
    machine.clock.pauses.Clear();
    ASSERT_EQ(service.InitAdapter(linked), 0u);

    EXPECT_THAT(machine.clock.pauses.All(), testing::Contains(1000));
    EXPECT_EQ(machine.Request(linked, kGetConnectionStatus).data.U32(0), 1u);
    EXPECT_EQ(service.QueryUIRequest(linked).data.Text(68), "Stored");
}

TEST_F(ProfileRequests, StatusJoinsTheProfileTheDriversViewAndTheAddresses)
{
    machine.network.GrantLease(adapter.guid);
    ASSERT_TRUE(Associate(machine, adapter, WepNetwork(service, adapter)));
    adapter.driver.Store(kOidCurrentProfile, DriverProfile(0));
    adapter.driver.Store(kOidAuthenticationMode, Bytes::Words({6}));

    const Reply reply = machine.Request(adapter, kGetConnectionStatus);
    ASSERT_TRUE(reply.Succeeded());
    ASSERT_EQ(reply.length, 3660u);
    EXPECT_EQ(reply.data.U32(0), 1u);
    EXPECT_EQ(reply.data.Text(68), std::string(32, 'd'));
    EXPECT_EQ(reply.data.Text(101), "02A9000000FE");
    EXPECT_EQ(reply.data.Text(121), "0A0B0C0D0E0F");
    EXPECT_EQ(reply.data.Slice(144, 20), Bytes::Words({2, 0x124, 5, 0, 3}));
    EXPECT_EQ(reply.data.Text(2424), "10.0.0.5");

    // Kind 5 makes the reply drop the driver's name and address: the name falls back to Harbour,
    // the address is empty and the word at 144 goes from 2 to 1, while 0x124 still comes through.
    adapter.driver.Store(kOidCurrentProfile, DriverProfile(5));
    const Bytes withoutNetwork = machine.Request(adapter, kGetConnectionStatus).data;
    EXPECT_EQ(withoutNetwork.Text(68), "Harbour");
    EXPECT_EQ(withoutNetwork.Text(101), "");
    EXPECT_EQ(withoutNetwork.Slice(144, 8), Bytes::Words({1, 0x124}));
}

TEST_F(ProfileRequests, StatusNeverCarriesASecret)
{
    const std::string secret = "5EC12E75EC";
    const auto holdsSecret = [&](const Bytes& bytes) { return !std::ranges::search(bytes, secret).empty(); };
    const SecurityFields cases[] = {
        {Auth::Open, Cipher::Wep40, 0, 1, {secret, secret, secret, secret}},
        {.auth = Auth::Wpa2Psk, .cipher = Cipher::Ccmp, .psk = secret, .passPhrase = secret},
    };
    for (const SecurityFields& fields : cases) {
        ASSERT_EQ(PreAssociate(With(fields)), Ending());
        // Shows that the secret did get into the profile, without which its absence from the
        // status would prove nothing. The status is then searched over its whole block.
        EXPECT_TRUE(holdsSecret(CurrentProfile()));
        EXPECT_FALSE(holdsSecret(machine.Request(adapter, kGetConnectionStatus).block));
    }
}

TEST_F(ProfileRequests, StatusReportsWhatTheDriverWouldNotTell)
{
    adapter.driver.Store(kOidAuthenticationMode, Bytes::Words({2}));
    const Reply partial = machine.Request(adapter, kGetConnectionStatus);
    // An incomplete status still carries data, with flag 1 beside a nonzero status word. Without
    // the current profile there is flag 0 and no data at all.
    EXPECT_EQ(std::tuple(partial.flag, partial.status, partial.data.U32(152)), std::tuple(1u, 269210u, 1u));

    adapter.driver.FailWithStatus(kOidCurrentProfile);
    const Reply none = machine.Request(adapter, kGetConnectionStatus);
    EXPECT_EQ(std::tuple(none.flag, none.status, none.length), std::tuple(0u, 277400u, 0u));
}

TEST_F(ProfileRequests, EncryptedProfileMustBeWholeAndInsideTheRequest)
{
    const auto encrypted = tavrix::CSSLEncrypter().EncryptWithMachineKey(Bytes(3660, 1), {adapter.guidText}).value();
    const auto size = static_cast<uint32_t>(encrypted.size());
    // The length stands at 510 and the ciphertext starts at 522. Of the bad records, size + 16
    // runs past the end, 0xFFFFFFF0 plus 522 would wrap to 506 in 32 bits and seem to fit, and the
    // one cut to 512 bytes ends inside the length itself.
    const auto record = [&](uint32_t length) { return Bytes().PutU32(510, length).Put(522, encrypted); };
    const std::pair<Bytes, uint32_t> cases[] = {
        {record(size), 0},           {record(0), 285583},          {record(size - 16), 285583},
        {record(size + 16), 285583}, {record(0xFFFFFFF0), 285583}, {record(size).Slice(0, 512), 285583},
    };
    for (const uint32_t code : {807, 980}) {
        for (const auto& [data, status] : cases) {
            const Reply reply = machine.Request(adapter, code, data);
            EXPECT_EQ(std::pair(reply.status, reply.length), std::pair(status, 0u)) << data.size();
        }
    }
}

} // namespace
} // namespace sim
