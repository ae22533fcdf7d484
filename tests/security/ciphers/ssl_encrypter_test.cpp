/*
 * Checks CSSLEncrypter from the bare ciphers and digests up to the operations that derive their
 * own keys. Fixed answers pin down the output, and round trips show that each encrypting call has
 * a matching decrypting one. Keys made from text are checked by encrypting the same data under the
 * key that KeyOf derives from the expected text. For session keys the Windows logon functions are
 * replaced by hooks, which also count that each buffer lent is given back.
 */
#include "security/ciphers/ssl_encrypter.h"

#include "base/win32.h"

#include <ntsecapi.h>

#include "base/identity.h"
#include "base/system_text.h"
#include "base/text.h"
#include "sim/import_hook.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

const auto Hex = sim::Bytes::FromHex;
const sim::Bytes kKey = Hex("2B7E151628AED2A6ABF7158809CF4F3C");
const sim::Bytes kIv = Hex("000102030405060708090A0B0C0D0E0F");

// Makes a failed operation a readable value, so that a comparison prints "failed" instead of
// reading an empty optional.
std::string Shown(const std::optional<SecretBytes>& bytes)
{
    return bytes ? ToHex(*bytes) : "failed";
}

// The digest buffer is shorter than SHA-1's 20 bytes, so the result is cut to the first 16, which
// is the size of an AES-128 key.
std::string KeyOf(const std::string& text)
{
    ShortDigest digest;
    CSSLEncrypter::ComputeHash(HashType::eHashSha1, TextBytes(text), digest);
    return ToHex(digest);
}

TEST(SslEncrypter, CiphersGiveThePublishedAnswers)
{
    // NIST SP 800-38A, F.2.1 and F.2.3, and RFC 6229.
    constexpr char kBlocks[] = "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51";
    constexpr char kRc4Key[] = "0102030405060708090A0B0C0D0E0F10";
    // The Rc4_40 row passes all 16 key bytes, yet the answer is that of the first five, so the
    // cipher itself limits the key. The RC4 rows encrypt seven zeros and therefore show the bare
    // key stream.
    const struct {
        CipherId cipher;
        const char *key, *plain, *expected;
    } cases[] = {
        {CipherId::Aes128, "2B7E151628AED2A6ABF7158809CF4F3C", kBlocks,
         "7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B2"},
        {CipherId::Aes192, "8E73B0F7DA0E6452C810F32B809079E562F8EAD2522C6B7B", kBlocks,
         "4F021DB243BC633D7178183A9FA071E8B4D9ADA9AD7DEDF4E5E738763F69145A"},
        {CipherId::Rc4_40, kRc4Key, "00000000000000", "B2396305F03DC0"},
        {CipherId::Rc4_128, kRc4Key, "00000000000000", "9AC7CC9A609D1E"},
    };
    for (const auto& [cipher, key, plain, expected] : cases) {
        // Each call changes the IV that it is given, so the two directions get a copy each.
        sim::Bytes forward = kIv, backward = kIv;
        EXPECT_EQ(Shown(CSSLEncrypter::EncryptMem2Mem(cipher, Hex(key), Hex(plain), forward)), expected);
        EXPECT_EQ(Shown(CSSLEncrypter::DecryptMem2Mem(cipher, Hex(key), Hex(expected), backward)), plain);
        // After CBC the IV is the last block of cipher text, here bytes 16 to 31 of the 32, so
        // that a next call could continue the chain. RC4 does not touch it. The comparison is of
        // pointers and picks the AES rows.
        EXPECT_EQ(forward, plain == kBlocks ? Hex(expected).From(16) : kIv);
        EXPECT_EQ(backward, forward);
    }
}

TEST(SslEncrypter, RefusesAndTracesWhatNoCipherCanTake)
{
    sim::Machine machine;
    sim::Bytes shortIv(8);
    EXPECT_FALSE(CSSLEncrypter::EncryptMem2Mem(CipherId::Plain, kKey, kIv));
    EXPECT_FALSE(CSSLEncrypter::EncryptMem2Mem(CipherId{5}, kKey, kIv));
    EXPECT_FALSE(CSSLEncrypter::EncryptMem2Mem(CipherId::Aes192, kKey, kIv)) << "a short key";
    // AES needs an IV of 16 bytes and this one has 8. The next call has no data at all, and the
    // decryption after it has 17 bytes, which is not a multiple of the block.
    EXPECT_FALSE(CSSLEncrypter::EncryptMem2Mem(CipherId::Aes128, kKey, kIv, shortIv));
    EXPECT_FALSE(CSSLEncrypter::EncryptMem2Mem(CipherId::Rc4_128, kKey, {}));
    EXPECT_FALSE(CSSLEncrypter::DecryptMem2Mem(CipherId::Aes128, kKey, sim::Bytes(17)));
    // One trace for each of the five refused encryptions. The text has to match what is traced,
    // including its spelling.
    EXPECT_EQ(machine.traces.Find("EncryptMem2Mem  -Caught excpetion").size(), 5u);
    EXPECT_EQ(machine.traces.Find("DecryptMem2Mem  -Caught excpetion").at(0).level, 55u);
}

TEST(SslEncrypter, DigestsGiveThePublishedAnswersCutToTheBuffer)
{
    // FIPS 180, RFC 2202 and RFC 4231.
    std::array<uint8_t, 40> out;
    // The argument is computed first and fills the shared buffer; only then is its returned length
    // used to show that many bytes.
    const auto shown = [&](size_t length) { return ToHex(Clip(out, 0, length)); };
    const auto hmac = [&](HashType type, size_t room) {
        return shown(CSSLEncrypter::ComputeHmac(type, TextBytes("Jefe"), TextBytes("what do ya want for nothing?"),
                                                std::span(out).first(room)));
    };
    EXPECT_EQ(shown(CSSLEncrypter::ComputeHash(HashType::eHashSha1, TextBytes("abc"), out)),
              "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(KeyOf("abc"), "A9993E364706816ABA3E25717850C26C");
    // A SHA-256 digest is refused with length 0, although HMAC with SHA-256 works below.
    EXPECT_EQ(CSSLEncrypter::ComputeHash(HashType::eHashSha256, TextBytes("abc"), out), 0u);
    EXPECT_EQ(hmac(HashType::eHashSha1, 40), "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79");
    EXPECT_EQ(hmac(HashType::eHashSha256, 40), "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
    // A small buffer gets the leading bytes and the returned length says how many: 4 here.
    EXPECT_EQ(hmac(HashType::eHashSha256, 4), "5BDCC146");
    EXPECT_EQ(hmac(HashType{2}, 40), "");
    EXPECT_EQ(hmac(HashType::eHashSha1, 0), "");
}

TEST(SslEncrypter, PassPhraseInAnyCaseOpensTheDataAndOnlyADigestRevealsAWrongOne)
{
    const ByteSpan data = TextBytes("a profile in memory");
    CSSLEncrypter encrypter;
    ShortDigest digest;
    // The 19 bytes of data become two AES blocks, so the cipher text has 32 bytes. The digest
    // written here is what later reveals a wrong phrase.
    const auto hidden = encrypter.EncryptWithMachineKey(data, {"{abc-123}"}, &digest);
    ASSERT_EQ(Shown(hidden), "E8A21A2B45F4571A3687F8A6E3CC05ACF6C79C0220F3613BEC633A1873847F07");

    Bytes plain(data.size());
    EXPECT_FALSE(encrypter.DecryptWithMachineKey(*hidden, plain, {"other"}, digest));
    EXPECT_FALSE(encrypter.DecryptWithMachineKey(Clip(*hidden, 0, 16), plain, {"{ABC-123}"})) << "too little data";
    // Neither failure may leave anything in the caller's buffer.
    EXPECT_TRUE(IsAllZero(plain));
    // Without the digest a wrong phrase counts as success and gives wrong bytes, so callers who
    // need certainty must pass the digest.
    EXPECT_TRUE(encrypter.DecryptWithMachineKey(*hidden, plain, {"other"}));
    EXPECT_FALSE(SameBytes(plain, data));
    EXPECT_TRUE(encrypter.DecryptWithMachineKey(*hidden, plain, {"{ABC-123}"}, digest));
    EXPECT_TRUE(SameBytes(plain, data));

    // The case is ignored and characters past the 259th do not count, so both phrases give the
    // same key.
    EXPECT_EQ(encrypter.EncryptWithMachineKey(data, {std::string(259, 'a')}),
              encrypter.EncryptWithMachineKey(data, {std::string(400, 'A')}));
}

TEST(SslEncrypter, RandomIvTravelsBehindTheCipherText)
{
    CSSLEncrypter encrypter;
    encrypter.SetRandomIv(true);
    // The 16 bytes of data give 32: the cipher text first and the IV behind it.
    const sim::Bytes hidden(ByteSpan(encrypter.EncryptAes128(kKey, kIv).value()));
    EXPECT_NE(Shown(encrypter.EncryptAes128(kKey, kIv)), ToHex(hidden));

    sim::Bytes iv = hidden.From(16), plain(16);
    // Decrypting by hand with the second half as the IV proves the layout without relying on
    // DecryptAes128.
    EXPECT_EQ(Shown(CSSLEncrypter::DecryptMem2Mem(CipherId::Aes128, kKey, hidden.Slice(0, 16), iv)), ToHex(kIv));
    // 16 bytes are only enough for the IV, which leaves no cipher text.
    EXPECT_FALSE(encrypter.DecryptAes128(kKey, hidden.From(16), plain));
    EXPECT_TRUE(encrypter.DecryptAes128(kKey, hidden, plain));
    EXPECT_EQ(plain, kIv);
}

TEST(SslEncrypter, IdentityKeysComeFromTheHardwareProfileOrTheUsersInteractiveSession)
{
    CSSLEncrypter encrypter;
    // Encrypts the same data under the key of a given text, so an equal result shows exactly which
    // text the encrypter built its key from.
    const auto under = [&](const std::string& text) { return encrypter.EncryptAes128(Hex(KeyOf(text)), kIv); };
    HW_PROFILE_INFOA hardware;
    ASSERT_TRUE(GetCurrentHwProfileA(&hardware));
    EXPECT_EQ(encrypter.EncryptWithMachineKey(kIv, {}), under(hardware.szHwProfileGuid));

    const std::string user = CallingUserName().value();
    // Three sessions, of which only the last may be chosen: the first belongs to someone else and
    // the second is the user's but from the network. The low part of each id is its index in these
    // arrays.
    std::wstring names[] = {L"somebody else", ToWide(user), ToWide(user)};
    const SECURITY_LOGON_TYPE types[] = {Interactive, Network, CachedInteractive};
    SID sid = {SID_REVISION, 1, {SECURITY_NT_AUTHORITY}, {18}};
    LUID ids[] = {{0, 0}, {1, 0}, {2, 0}};
    SECURITY_LOGON_SESSION_DATA session{};
    // Lowered to 2 further down, which hides the one session that fits.
    ULONG listed = 3;
    int lent = 0;
    const HMODULE self = GetModuleHandleA(nullptr);
    const sim::ImportHook enumerate(self, "LsaEnumerateLogonSessions", sim::AsFunction([&](ULONG* count, LUID** list) {
                                        *count = listed;
                                        *list = ids;
                                        // Counts what is lent. Each answer raises it and each
                                        // release lowers it, so it has to end at zero.
                                        ++lent;
                                        return 0;
                                    }));
    const sim::ImportHook describe(self, "LsaGetLogonSessionData", sim::AsFunction([&](LUID* id, void** data) {
                                       std::wstring& name = names[id->LowPart];
                                       // The length of a UNICODE_STRING is in bytes, two for each
                                       // UTF-16 unit.
                                       session.UserName = {static_cast<USHORT>(2 * name.size()), 0, name.data()};
                                       session.LogonType = types[id->LowPart];
                                       session.LogonId = *id;
                                       // The low half is 0xFFFFFFFF = 4294967295 and the high half
                                       // is 1. The key text expected below is the session's id 2
                                       // followed by the low half as an unsigned number: "2" and
                                       // "4294967295". The high half does not appear in it.
                                       session.LogonTime.QuadPart = 0x1FFFFFFFF;
                                       session.Sid = &sid;
                                       *data = &session;
                                       ++lent;
                                       return 0;
                                   }));
    const sim::ImportHook release(self, "LsaFreeReturnBuffer", sim::AsFunction([&](void*) { return --lent, 0; }));

    const auto hidden = encrypter.EncryptWithSessionKey(kIv);
    ASSERT_EQ(hidden, under("24294967295"));
    sim::Bytes plain(16);
    EXPECT_TRUE(encrypter.DecryptWithSessionKey(*hidden, plain));
    EXPECT_EQ(plain, kIv);
    // The machine key without the hardware profile comes from the user name, the volume's serial
    // number and the user's SID. The serial is written as a signed number, so one of 0x80000000 or
    // more gets a minus sign.
    EXPECT_EQ(encrypter.EncryptWithMachineKey(kIv, {.useHardwareProfile = false}),
              under(user + std::to_string(static_cast<int32_t>(CSSLEncrypter::GetVolumeSerial())) + "S-1-5-18"));
    EXPECT_FALSE(CSSLEncrypter::GenerateIdentityKey(16, IdentityMode{3}));
    listed = 2;
    EXPECT_FALSE(encrypter.EncryptWithSessionKey(kIv));
    // Holds after the failed call too, so the buffers are also released when no session fits.
    EXPECT_EQ(lent, 0);
}

TEST(SslEncrypter, PairOpensWithoutAKey)
{
    // Each text fits one 16-byte block, so each result has 32 digits. The padding is gone again
    // after decryption.
    const EncryptedPair hidden = CSSLEncrypter::EncryptPairToHex(TextBytes("data"), TextBytes("secret")).value();
    EXPECT_EQ(hidden.data, "EC3300C14C8F8CC4A5AE9FEC6F20C2E1");
    EXPECT_EQ(hidden.secret, "7CC186CEF24F0483D8A8046A1E364389");
    const DecryptedPair plain = CSSLEncrypter::DecryptPairFromHex(hidden.data, hidden.secret).value();
    EXPECT_EQ(TextOf(plain.data), "data");
    EXPECT_EQ(TextOf(plain.secret), "secret");
    EXPECT_FALSE(CSSLEncrypter::DecryptPairFromHex(hidden.data, "not hex!"));
    EXPECT_FALSE(CSSLEncrypter::EncryptPairToHex(kIv, Hex("0100"))) << "it could not be opened again";
}

TEST(SslEncrypter, EncryptedFileIsReadBack)
{
    ASSERT_TRUE(CSSLEncrypter::EncryptMem2File(CipherId::Aes128, kKey, sim::Bytes(40), "C:\\hidden"));
    // The second write is shorter than the first. Reading back exactly 16 bytes shows that the
    // file was replaced and kept no tail of the older one.
    ASSERT_TRUE(CSSLEncrypter::EncryptMem2File(CipherId::Aes128, kKey, kIv, "C:\\hidden"));
    EXPECT_EQ(Shown(CSSLEncrypter::DecryptFile2Mem(CipherId::Aes128, kKey, "C:\\hidden")), ToHex(kIv));
    EXPECT_FALSE(CSSLEncrypter::DecryptFile2Mem(CipherId::Aes128, kKey, "C:\\missing"));
    EXPECT_FALSE(CSSLEncrypter::EncryptMem2File(CipherId::Aes128, kKey, kIv, "C:\\missing\\hidden"));
}

TEST(SslEncrypter, GenericCipherChecksItsPadding)
{
    const sim::Bytes hidden = Hex("F327E7290B9B923D29D949DB2C9F75CC");
    EXPECT_EQ(Shown(CSSLEncrypter::EvpEncrypt(kKey, kIv, TextBytes("abc"))), ToHex(hidden));
    EXPECT_EQ(Shown(CSSLEncrypter::EvpDecrypt(kKey, kIv, hidden)), "616263");
    // With the key as the IV, the last byte of the block comes out as 0x0D ^ 0x0F ^ 0x3C = 0x3E,
    // or 62. Padding can be 16 at most, so the data is refused.
    EXPECT_FALSE(CSSLEncrypter::EvpDecrypt(kKey, kKey, hidden));
}

} // namespace
} // namespace tavrix
