// A profile's vendor sections, from their text through to the profile record.

#include "fuzz/harness.h"
#include "security/ciphers/hex_text.h"
#include "security/ciphers/ssl_encrypter.h"
#include "security/profile/profile_util.h"
#include "tests/security/profile/stored_sections.h"

namespace tavrix::fuzz {
namespace {

using Util = CProfileMgrUtil;

// Runs once after reading and once after writing back, so it also catches a write-back that
// damages the record.
void CheckRecord(const ProfileRecord& p)
{
    Require(AreTerminated(p.Name, p.Ssid, p.MandatoryAp, p.ConnText, p.Domain, p.Psk, p.PskPassphrase, p.WepKeyText));
    Require(AreTerminated(p.Wep1, p.Wep2, p.Wep3, p.Wep4, p.WepText1, p.WepText2, p.WepText3, p.WepText4));
    Require(AreTerminated(p.Dot1xUsername, p.Dot1xPassword, p.Dot1xServerName, p.Dot1xRoamingUsername, p.Dot1xKindText,
                          p.Dot1xExtText1, p.Dot1xExtText2, p.Dot1xK7Text1, p.Dot1xK7Text2, p.Dot1xK7Text3));
    // The lengths are stored beside fixed arrays. Code that copies a certificate by its length
    // depends on this bound.
    Require(p.Dot1xClientCertLength <= sizeof(p.Dot1xClientCert) && p.Dot1xCACertLength <= sizeof(p.Dot1xCACert));
}

// Reads the text as either blob, and writes the record out again as an editor would.
void ReadBlobText(std::string_view text)
{
    ProfileRecord profile;
    Util::InitIhvProfile(profile);
    // Both start zeroed, because the second half may write into a blob that was never decoded.
    IHV_CONN_BLOB connection{};
    IHV_SEC_BLOB security{};
    // The text is tried as both kinds. A kind that does not decode is not mapped, and the profile
    // keeps what it had: the initial values, or those of the connection blob.
    if (Util::GetIhvBlob(text, AsWritableBytes(connection), true, kDefaultBlobKey) == BlobResult::Success)
        Util::MapConnectionBlob2Profile(connection, profile);
    if (Util::GetIhvBlob(text, AsWritableBytes(security), false, kDefaultBlobKey) == BlobResult::Success)
        Util::MapSecurityBlob2Profile(security, profile);
    CheckRecord(profile);

    // Writes over the blob that was decoded above, so the mapping meets old contents and not just
    // zeroes.
    if (Util::ConnectionBlobRequired(profile))
        Util::MapProfile2ConnectionBlob(profile, connection);
    if (Util::SecurityBlobRequired(profile))
        Util::MapProfile2SecurityBlob(profile, security);
    CheckRecord(profile);
}

// The input does not say which section it is, so both extractors get it. One that finds no blob
// text ends its turn there.
void ReadSection(ByteSpan section)
{
    for (const auto blobText : {GetConnBlobFromIHVXmlString, GetSecBlobFromIHVXmlString}) {
        if (const auto text = blobText(AsText(section)))
            ReadBlobText(*text);
    }
}

// Behind the hex digits: the lengths and the cipher that a stored blob claims.
void ReadStoredBlob(ByteSpan stored)
{
    const SecretText text = ToSecretHex(stored);
    // The result is dropped on purpose of coverage: the text is read next whether or not it
    // verifies.
    Util::VerifyIhvBlob(text, kDefaultBlobKey);
    ReadBlobText(text);
}

// Behind the cipher and the digest, which stop nobody: the key is no secret.
void ReadPlainBlob(ByteSpan blob)
{
    // Encoding the input here gives it a matching digest, so altered bytes still reach the field
    // mappings. Altered in its stored form, a blob would mostly fail before them.
    if (const auto text = Util::CreateIhvBlob(blob, kDefaultBlobKey))
        ReadBlobText(*text);
}

// Eight words make a 32-byte header, followed by 35 bytes of data, 67 in all. The 35 in the header
// is kDataSize + 3 written out, so it has to change along with kDataSize.
sim::Bytes StoredBlob(CipherId cipher)
{
    constexpr uint32_t kDataSize = 32;
    return sim::Bytes::Words({1, 35, kDataSize, ToNumber(cipher), 0, 0, 0, 0}).Add(sim::Bytes(kDataSize + 3));
}

// No text in it has a terminator.
sim::Bytes SecurityBlob(ProfileAuthMode mode, ProfileCipher cipher, EapKind kind)
{
    // Each byte is 0x41, so a four-byte number that is not set below reads 0x41414141, a far too
    // large value for any length. The fields set below choose the branches that the mapping takes.
    auto blob = ReadPadded<IHV_SEC_BLOB>(sim::Bytes(sizeof(IHV_SEC_BLOB), 'A'));
    blob.AuthMode = mode;
    blob.WepAlgorithm = cipher;
    blob.Dot1xAlgorithm = kind;
    blob.Dot1xCertSource = kCertSourceExtended;
    blob.Wep.UserAlgorithm = kKeyGivenAsText;
    return AsBytes(blob);
}

} // namespace

std::vector<Target> Targets()
{
    return {
        {ReadSection, {sim::Bytes::FromText(kStoredConnSection), sim::Bytes::FromText(kStoredSecSection)}},
        {ReadStoredBlob, {StoredBlob(CipherId::Plain), StoredBlob(CipherId::Aes128), StoredBlob(CipherId::Rc4_40)}},
        {ReadPlainBlob,
         {sim::Bytes(sizeof(IHV_CONN_BLOB), 'A'),
          SecurityBlob(ProfileAuthMode::Open, ProfileCipher::Wep104, EapKind::Kind6),
          SecurityBlob(ProfileAuthMode::Wpa2Psk, ProfileCipher::Ccmp, EapKind::Kind7),
          SecurityBlob(ProfileAuthMode::Wpa2, ProfileCipher::Ccmp, EapKind::Certificate),
          SecurityBlob(ProfileAuthMode::Wpa, ProfileCipher::Tkip, EapKind::SystemTunnel)}},
    };
}

} // namespace tavrix::fuzz
