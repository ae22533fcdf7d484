/*
 * Checks the text form in which connection and security blobs are stored: hex digits for a 16-byte
 * header, a 16-byte digest and the data, placed between the tags of a section. Fixed stored texts
 * make sure that what was written once can still be read and is still written alike. Further tests
 * feed in other ciphers, broken records, another key and misplaced tags. Reading takes the text
 * out of its section, decodes and decrypts it and, when asked, checks the digest.
 */
#include "base/text.h"
#include "security/profile/profile_util.h"
#include "tests/security/profile/stored_sections.h"
#include "tests/support/machine_fixture.h"

namespace tavrix {
namespace {

using Util = CProfileMgrUtil;

// These are 32 characters, two whole AES blocks, so the text needs no padding.
constexpr std::string_view kData = "sixteen byte blob and 16 further";
const std::string kPlain = ToHex(TextBytes(kData));

// Four words make 32 hex digits and the digest 32 more, so the data begins at character 64. The
// digest is fixed and belongs to kData, so any other data should fail it. Three zero bytes follow
// the data.
std::string StoredText(uint32_t cipher, uint32_t length, const std::string& data)
{
    return ToHex(sim::Bytes::Words({1, 35, length, cipher})) + "D5C21F499257426ABA2994261F2E2D6A" + data + "000000";
}

TEST(BlobText, StoredSectionsAreWrittenAndReadAsTheyAlwaysWere)
{
    ProfileRecord profile;
    Util::InitIhvProfile(profile);
    CopyText(profile.Name, "Office");
    CopyText(profile.Ssid, "office-net");
    CopyText(profile.MandatoryAp, "021122334455");
    CopyText(profile.PskPassphrase, "correct horse");
    profile.AuthMode = ProfileAuthMode::Wpa2Psk;
    profile.WepAlgorithm = ProfileCipher::Ccmp;
    profile.PskUserAlgorithm = kKeyGivenAsText;
    IHV_CONN_BLOB connection;
    IHV_SEC_BLOB security;
    Util::MapProfile2ConnectionBlob(profile, connection);
    Util::MapProfile2SecurityBlob(profile, security);
    EXPECT_EQ(Util::BuildConnSection(Util::CreateIhvBlob(AsBytes(connection)).value()), kStoredConnSection);
    EXPECT_EQ(Util::BuildSecSection(Util::CreateIhvBlob(AsBytes(security)).value()), kStoredSecSection);

    sim::Bytes read(412);
    // A security blob needs 1564 bytes, so 412 are too few; the buffer is left untouched rather
    // than filled in part.
    EXPECT_EQ(Util::GetIhvBlob(GetSecBlobFromIHVXmlString(kStoredSecSection).value(), read), BlobResult{0x8004329C});
    EXPECT_TRUE(IsAllZero(read));
    EXPECT_EQ(Util::GetIhvBlob(GetConnBlobFromIHVXmlString(kStoredConnSection).value(), read, true),
              BlobResult{275095});
    EXPECT_EQ(read, sim::Bytes(AsBytes(connection)));
    read.resize(1564);
    EXPECT_EQ(Util::GetIhvBlob(GetSecBlobFromIHVXmlString(kStoredSecSection).value(), read, true), BlobResult::Success);
    EXPECT_EQ(read, sim::Bytes(AsBytes(security)));
}

TEST(BlobText, ReadsTheCiphersThatItNeverWrites)
{
    const std::string data[] = {kPlain, "84EB912C20A8AC80BD2D929B51BC91201E8C2C5C0C30270BAF77B5939EB03795",
                                "18EB4913A2E4727317EDA9B6F1E2C53450E0CD1491D9D88C9E803E026DB8A315",
                                "379755982E593800F5CD7FB7F851E235C44C6EC4FB4D0E5456D81BEF5CD9E88A"};
    // The cipher's number is its index in the table, and number 0 stores the data as it is.
    for (uint32_t cipher = 0; cipher < std::size(data); ++cipher) {
        // Eight bytes more than the data needs, filled with dashes to show that nothing is written
        // beyond the 32.
        sim::Bytes read(40, '-');
        EXPECT_EQ(Util::GetIhvBlob(ToLower(StoredText(cipher, 32, data[cipher])), read, true), BlobResult::Success);
        EXPECT_EQ(read.Text(0), std::string(kData) + "--------") << cipher;
    }
}

TEST(BlobText, MalformedRecordIsRefusedAndNothingCopied)
{
    // The sizes miss by little. The header and digest need 64 digits and get 62. A length of 36
    // asks for one byte more than the 32 of data and the 3 behind them. 0xFFFFFFE8 plus the 32
    // bytes before the data wraps to 8 in 32 bits, which a sum in that width would take for a
    // short record.
    const std::pair<const char*, std::string> cases[] = {
        {"header cut short", StoredText(0, 0, "").substr(0, 62)},
        {"data cut short", StoredText(4, 36, kPlain)},
        {"plain data cut short", StoredText(0, 36, kPlain)},
        {"length that wraps", StoredText(4, 0xFFFFFFE8, kPlain)},
        {"part of an AES block", StoredText(1, 31, kPlain)},
        {"unknown cipher", StoredText(5, 32, kPlain)},
        {"nothing to decrypt", StoredText(4, 0, "")},
        {"terminator inside", StoredText(0, 32, kPlain).replace(70, 1, 1, '\0')},
    };
    for (const auto& [fault, text] : cases) {
        Bytes read(64);
        EXPECT_EQ(Util::GetIhvBlob(text, read), BlobResult{0x80043298}) << fault;
        EXPECT_EQ(Util::VerifyIhvBlob(text).result, BlobResult::Undecodable) << fault;
        EXPECT_TRUE(IsAllZero(read)) << fault;
    }
    // An empty text has a result of its own, apart from that of a broken record.
    Bytes read(64);
    EXPECT_EQ(Util::GetIhvBlob("", read), BlobResult{0x800432B1});
    EXPECT_EQ(Util::VerifyIhvBlob("").result, BlobResult::MissingArgument);
    EXPECT_FALSE(Util::CreateIhvBlob({}));
}

TEST(BlobText, DamagedDataIsNoticedOnlyByTheDigest)
{
    // Each pair of digits is read up to its first bad character: 7x gives 07, x7 gives 00 and 41
    // gives 41. The damage goes unreported unless the caller asks for the digest to be checked.
    const std::string text = StoredText(0, 3, "7xx741");
    Bytes read(3);
    EXPECT_EQ(Util::VerifyIhvBlob(text).result, BlobResult::Success);
    EXPECT_FALSE(Util::VerifyIhvBlob(text).digestMatches);
    EXPECT_EQ(Util::GetIhvBlob(text, read, true), BlobResult::Undecodable);
    EXPECT_EQ(Util::GetIhvBlob(text, read), BlobResult::Success);
    EXPECT_EQ(ToHex(read), "070041");
}

TEST(BlobText, KeyComesFromTheSetting)
{
    const SecretText stored = GetConnBlobFromIHVXmlString(kStoredConnSection).value();
    const BlobKey key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The new key applies to the very next call, so the digest of a blob stored under the former
    // key no longer fits.
    sim::kProductKey.Set("ProfileBlobKey", REG_BINARY, key);
    EXPECT_FALSE(Util::VerifyIhvBlob(stored).digestMatches);
    // Encrypting four zero bytes yields the key stream itself, which begins at digit 64, after the
    // header and the digest.
    EXPECT_EQ(Util::CreateIhvBlob(Bytes(4)).value().substr(64, 8), "9AC7CC9A") << "the key stream of RFC 6229";

    sim::kProductKey.Set("ProfileBlobKey", REG_BINARY, Clip(key, 1));
    EXPECT_TRUE(Util::VerifyIhvBlob(stored).digestMatches) << "a value of another size is no key";
    // Removed so that later tests work with the default key again.
    sim::kProductKey.DeleteValue("ProfileBlobKey");
}

TEST(BlobText, IsFoundOnlyBetweenItsOwnElements)
{
    EXPECT_EQ(GetConnBlobFromIHVXmlString("<IHVConnData>AB</IHVConnData><IHVConnData>CD</IHVConnData>").value(), "AB");
    // In the third text a closing tag comes ahead of a complete element, and it is still refused:
    // the search does not go on to later tags.
    for (const char* section : {"AB</IHVConnData>", "<IHVConnData>AB", "</IHVConnData><IHVConnData>AB</IHVConnData>",
                                "<IHVSecData>AB</IHVSecData>", ""})
        EXPECT_FALSE(GetConnBlobFromIHVXmlString(section)) << section;
}

} // namespace
} // namespace tavrix
