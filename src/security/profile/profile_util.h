#pragma once

#include <optional>
#include <string_view>

#include "base/wipe.h"
#include "security/profile/blob_key.h"
#include "security/profile/blobs.h"
#include "security/profile/profile_record.h"

namespace tavrix {

enum class BlobResult : uint32_t {
    Success = 275095,
    Undecodable = 0x80043298,
    TooLarge = 0x8004329C,
    MissingArgument = 0x800432B1,
    OutOfMemory = 0x800432B4,
};

// The operations on the profile record and on its stored form: record <-> blob <-> hex text <-> section text.
// Given a key, none of them needs Windows.
class CProfileMgrUtil {
public:
    static void InitIhvProfile(ProfileRecord& profile);
    // Between WepText1 to WepText4 and Wep1 to Wep4, cutting what does not fit.
    static void WepTextToHex(ProfileRecord& profile);
    static void WepHexToText(ProfileRecord& profile);

    static bool SecurityBlobRequired(const ProfileRecord& profile);
    static bool ConnectionBlobRequired(const ProfileRecord& profile);
    // As above, without looking at the band or at a vendor security type.
    static bool ConnectionBlobRequiredIgnoringBandAndType(const ProfileRecord& profile);
    static bool MSMNodeRequired(const ProfileRecord& profile);
    // Whether the system can express the profile without a vendor section.
    static bool IsMSProfile(const ProfileRecord& profile);
    // As above, by the settings alone and not by the profile type.
    static bool IsMSProfileIgnoringType(const ProfileRecord& profile);

    static bool UsesCckm(const ProfileRecord& profile);
    static bool HasEapMethod(const ProfileRecord& profile);
    // A certificate method, itself or inside a tunnel: the record's certificate part applies.
    static bool UsesCertificate(const ProfileRecord& profile);
    // The same, with the extended certificate-credential part.
    static bool UsesExtendedCertificate(const ProfileRecord& profile);

    // Reading a blob changes only the fields that it carries, and terminates their texts.
    static void MapProfile2ConnectionBlob(const ProfileRecord& profile, IHV_CONN_BLOB& blob);
    static void MapConnectionBlob2Profile(const IHV_CONN_BLOB& blob, ProfileRecord& profile);
    // First brings the record's hex WEP keys up to date when they are given as text.
    static void MapProfile2SecurityBlob(ProfileRecord& profile, IHV_SEC_BLOB& blob, bool includeCredentials = true);
    static void MapSecurityBlob2Profile(const IHV_SEC_BLOB& blob, ProfileRecord& profile);

    // The hex text of the encrypted blob.
    static std::optional<SecretText> CreateIhvBlob(ByteSpan blob, const BlobKey& key = *ReadBlobKey());
    // Copies the blob to the start of the output, which a failure leaves alone. The text ends at a NUL, if it has one.
    static BlobResult GetIhvBlob(std::string_view text, MutableByteSpan blob, bool verifyDigest = false,
                                 const BlobKey& key = *ReadBlobKey());

    struct Verdict {
        BlobResult result;
        bool digestMatches = false;
    };
    static Verdict VerifyIhvBlob(std::string_view text, const BlobKey& key = *ReadBlobKey());

    // The hex text inside its inner element.
    static SecretText WrapIhvConnData(std::string_view text);
    static SecretText WrapIhvSecData(std::string_view text);
    // The hex text inside both elements: a whole section.
    static SecretText BuildConnSection(std::string_view text);
    static SecretText BuildSecSection(std::string_view text);

private:
    struct DecodedBlob;
    static std::optional<DecodedBlob> DecodeIhvBlob(std::string_view text, const BlobKey& key);
};

// The hex text of a section; nothing when the section lacks the inner element.
std::optional<SecretText> GetConnBlobFromIHVXmlString(std::string_view section);
std::optional<SecretText> GetSecBlobFromIHVXmlString(std::string_view section);

} // namespace tavrix
