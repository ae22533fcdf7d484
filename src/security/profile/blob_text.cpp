// Between a blob and its stored text.

#include "base/byte_stream.h"
#include "base/text.h"
#include "security/ciphers/hex_text.h"
#include "security/ciphers/ssl_encrypter.h"
#include "security/profile/profile_util.h"

namespace tavrix {
namespace {

// The head of a stored blob. The data and a trailer of zeros follow it.
struct IHV_BLOB_RECORD {
    uint32_t Version;
    uint32_t HeaderLength; // Counts the trailer too.
    uint32_t DataLength;
    tavrix::CipherId CipherId;
    ShortDigest Digest; // Of the plain data.
};
static_assert(sizeof(IHV_BLOB_RECORD) == 32 && offsetof(IHV_BLOB_RECORD, Digest) == 16);

constexpr uint32_t kRecordVersion = 1;
constexpr uint32_t kTrailerSize = 3;
constexpr size_t kLongestCipherKey = 24;

constexpr char kNamespaceAttribute[] = " xmlns =\"http://www.tavrix.example/IHV/v1\"";
constexpr char kConnElement[] = "IHVConn";
constexpr char kConnDataElement[] = "IHVConnData";
constexpr char kSecElement[] = "IHVSec";
constexpr char kSecDataElement[] = "IHVSecData";

SecretText Wrap(std::string_view text, const char* element, const char* attribute = "")
{
    SecretText wrapped(Format("<%s%s>", element, attribute));
    wrapped += text;
    wrapped += Format("</%s>", element);
    return wrapped;
}

std::optional<SecretText> Unwrap(std::string_view section, const char* element)
{
    const std::string opening = Format("<%s>", element);
    const size_t start = section.find(opening);
    const size_t end = section.find(Format("</%s>", element));
    if (end == std::string_view::npos || start > end)
        return std::nullopt;
    return SecretText(section.substr(0, end).substr(start + opening.size()));
}

} // namespace

struct CProfileMgrUtil::DecodedBlob {
    SecretBytes data;
    ShortDigest digest;

    bool DigestMatches() const
    {
        ShortDigest actual;
        return CSSLEncrypter::ComputeHash(HashType::eHashSha1, data, actual) && actual == digest;
    }
};

std::optional<CProfileMgrUtil::DecodedBlob> CProfileMgrUtil::DecodeIhvBlob(std::string_view text, const BlobKey& key)
{
    const SecretBytes bytes = ReadHexPairs(TextOf(text));
    ByteReader reader(bytes);
    const auto record = reader.Read<IHV_BLOB_RECORD>();
    const auto data = record ? reader.ReadBytes(record->DataLength) : std::nullopt;
    if (!data)
        return std::nullopt;
    if (record->CipherId == CipherId::Plain)
        return DecodedBlob{ToSecretBytes(*data), record->Digest};

    const Wiped<std::array<uint8_t, kLongestCipherKey>> paddedKey{ByteSpan(key)};
    auto plain = CSSLEncrypter::DecryptMem2Mem(record->CipherId, *paddedKey, *data);
    if (!plain)
        return std::nullopt;
    return DecodedBlob{std::move(*plain), record->Digest};
}

std::optional<SecretText> CProfileMgrUtil::CreateIhvBlob(ByteSpan blob, const BlobKey& key)
try {
    IHV_BLOB_RECORD record{
        kRecordVersion, sizeof(record) + kTrailerSize, static_cast<uint32_t>(blob.size()), CipherId::Rc4_128, {}};
    if (!CSSLEncrypter::ComputeHash(HashType::eHashSha1, blob, record.Digest))
        return std::nullopt;
    const auto data = CSSLEncrypter::EncryptMem2Mem(record.CipherId, key, blob);
    if (!data)
        return std::nullopt;
    return ToSecretHex(ByteWriter().Write(record).WriteBytes(*data).WriteZeros(kTrailerSize).Written());
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

BlobResult CProfileMgrUtil::GetIhvBlob(std::string_view text, MutableByteSpan blob, bool verifyDigest,
                                       const BlobKey& key)
try {
    if (text.empty() || blob.empty())
        return BlobResult::MissingArgument;
    const auto decoded = DecodeIhvBlob(text, key);
    if (!decoded || (verifyDigest && !decoded->DigestMatches()))
        return BlobResult::Undecodable;
    if (decoded->data.size() > blob.size())
        return BlobResult::TooLarge;
    CopyBytes(blob, decoded->data);
    return BlobResult::Success;
} catch (const std::bad_alloc&) {
    return BlobResult::OutOfMemory;
}

CProfileMgrUtil::Verdict CProfileMgrUtil::VerifyIhvBlob(std::string_view text, const BlobKey& key)
try {
    if (text.empty())
        return {BlobResult::MissingArgument};
    const auto decoded = DecodeIhvBlob(text, key);
    if (!decoded)
        return {BlobResult::Undecodable};
    return {BlobResult::Success, decoded->DigestMatches()};
} catch (const std::bad_alloc&) {
    return {BlobResult::OutOfMemory};
}

SecretText CProfileMgrUtil::WrapIhvConnData(std::string_view text)
{
    return Wrap(text, kConnDataElement);
}

SecretText CProfileMgrUtil::WrapIhvSecData(std::string_view text)
{
    return Wrap(text, kSecDataElement);
}

SecretText CProfileMgrUtil::BuildConnSection(std::string_view text)
{
    return Wrap(WrapIhvConnData(text), kConnElement, kNamespaceAttribute);
}

SecretText CProfileMgrUtil::BuildSecSection(std::string_view text)
{
    return Wrap(WrapIhvSecData(text), kSecElement, kNamespaceAttribute);
}

std::optional<SecretText> GetConnBlobFromIHVXmlString(std::string_view section)
{
    return Unwrap(section, kConnDataElement);
}

std::optional<SecretText> GetSecBlobFromIHVXmlString(std::string_view section)
{
    return Unwrap(section, kSecDataElement);
}

} // namespace tavrix
