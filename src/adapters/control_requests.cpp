// The maker's programs build and read the vendor sections through these requests, without knowing their format.

#include "adapters/basic_adapter.h"

#include "adapters/control_record.h"
#include "base/system_text.h"
#include "base/text.h"
#include "security/profile/profile_util.h"

namespace tavrix {
namespace {

struct IHV_CONN_FIELDS {
    uint32_t ProfileOptions;
    char MandatoryAp[20];
    wchar_t ConnText[260];
    uint32_t CiscoFeatures;
    uint32_t ConnParam3652;
    uint32_t ConnParam3656;
};
static_assert(sizeof(IHV_CONN_FIELDS) == 556 && offsetof(IHV_CONN_FIELDS, CiscoFeatures) == 544);

struct IHV_SEC_FIELDS {
    uint32_t CiscoFeatures;
    ProfileAuthMode AuthMode;
    ProfileCipher WepAlgorithm;
    uint16_t DefaultWep;
    uint16_t Reserved;
    uint32_t UserAlgorithm;
    char Wep[kWepKeyCount][27];
    uint32_t PskUserAlgorithm;
    char Psk[300];
    char PskPassphrase[300];
};
static_assert(sizeof(IHV_SEC_FIELDS) == 732 && offsetof(IHV_SEC_FIELDS, PskUserAlgorithm) == 128);

enum class AdapterKind : uint32_t { Station = 1, PersonalAreaNetwork = 2 };

// Fields and blobs name their parts alike, so each of these copies in either direction.
void CopyConnectionFields(const auto& from, auto& to)
{
    to.ProfileOptions = from.ProfileOptions;
    CopyText(to.MandatoryAp, TextOf(from.MandatoryAp));
    to.CiscoFeatures = from.CiscoFeatures;
    to.ConnParam3652 = from.ConnParam3652;
    to.ConnParam3656 = from.ConnParam3656;
}

void CopySecurityModes(const auto& from, auto& to)
{
    to.CiscoFeatures = from.CiscoFeatures;
    to.AuthMode = from.AuthMode;
    to.WepAlgorithm = from.WepAlgorithm;
}

void CopyWepKeys(const auto& from, auto& to)
{
    to.DefaultWep = from.DefaultWep;
    to.UserAlgorithm = from.UserAlgorithm;
    for (size_t key = 0; key < kWepKeyCount; ++key)
        CopyText(to.Wep[key], TextOf(from.Wep[key]));
}

void CopyPsk(const auto& from, auto& to)
{
    to.PskUserAlgorithm = from.PskUserAlgorithm;
    CopyText(to.Psk, TextOf(from.Psk));
    CopyText(to.PskPassphrase, TextOf(from.PskPassphrase));
}

// The maker's programs see the blob's text in the code page of the thread that asks.
void Convert(const IHV_CONN_FIELDS& fields, IHV_CONN_BLOB& blob)
{
    CopyConnectionFields(fields, blob);
    CopyText(blob.ConnText, ToNarrow(TextOf(fields.ConnText), CP_THREAD_ACP));
}

void Convert(const IHV_CONN_BLOB& blob, IHV_CONN_FIELDS& fields)
{
    CopyConnectionFields(blob, fields);
    ToWide(TextOf(blob.ConnText), CP_THREAD_ACP).copy(fields.ConnText, std::size(fields.ConnText) - 1);
}

void Convert(const IHV_SEC_FIELDS& fields, IHV_SEC_BLOB& blob)
{
    CopySecurityModes(fields, blob);
    if (UsesWepKeys(fields.WepAlgorithm))
        CopyWepKeys(fields, blob.Wep);
    else if (IsPskMode(fields.AuthMode))
        CopyPsk(fields, blob.Psk);
}

void Convert(const IHV_SEC_BLOB& blob, IHV_SEC_FIELDS& fields)
{
    CopySecurityModes(blob, fields);
    if (UsesWepKeys(blob.WepAlgorithm))
        CopyWepKeys(blob.Wep, fields);
    else if (IsPskMode(blob.AuthMode))
        CopyPsk(blob.Psk, fields);
}

bool Fits(size_t dataSize, ByteSpan output)
{
    return Slice(output, kControlHeaderSize, dataSize).has_value();
}

template <typename Fields, typename Blob>
uint32_t BuildSection(ByteSpan data, MutableByteSpan output)
{
    if (data.size() < sizeof(Fields))
        return WriteControlFailure(output, Status::MissingData);
    Wiped<Blob> blob;
    Convert(*Wiped<Fields>(data), *blob);

    const auto text = CProfileMgrUtil::CreateIhvBlob(AsBytes(*blob));
    if (!text)
        return WriteControlFailure(output, Status::InvalidParameter);
    if (!Fits(text->size(), output))
        return WriteControlFailure(output, Status::OutputTooSmall);
    return WriteControlSuccess(output, TextBytes(*text));
}

template <typename Fields, typename Blob>
uint32_t ReadSection(ByteSpan data, MutableByteSpan output)
{
    if (!Fits(sizeof(Fields), output))
        return WriteControlFailure(output, Status::InvalidParameter);
    if (data.empty())
        return WriteControlFailure(output, Status::MissingData);
    Wiped<Blob> blob;
    if (CProfileMgrUtil::GetIhvBlob(TextOf(data), AsWritableBytes(*blob)) != BlobResult::Success)
        return WriteControlFailure(output, Status::InvalidParameter);

    Wiped<Fields> fields;
    Convert(*blob, *fields);
    return WriteControlSuccess(output, AsBytes(*fields));
}

uint32_t Answer(const ControlRequest& request, AdapterKind kind, MutableByteSpan output)
{
    switch (request.code) {
    case ControlCode::BuildConnectionSection:
        return BuildSection<IHV_CONN_FIELDS, IHV_CONN_BLOB>(request.data, output);
    case ControlCode::ReadConnectionSection:
        return ReadSection<IHV_CONN_FIELDS, IHV_CONN_BLOB>(request.data, output);
    case ControlCode::BuildSecuritySection:
        return BuildSection<IHV_SEC_FIELDS, IHV_SEC_BLOB>(request.data, output);
    case ControlCode::ReadSecuritySection:
        return ReadSection<IHV_SEC_FIELDS, IHV_SEC_BLOB>(request.data, output);
    case ControlCode::GetAdapterKind:
        return WriteControlSuccess(output, Fits(sizeof(kind), output) ? AsBytes(kind) : ByteSpan());
    default:
        return WriteControlSuccess(output, {});
    }
}

} // namespace

DWORD CBasicAdapter::IhvControl(ByteSpan input, MutableByteSpan output, DWORD& bytesReturned)
{
    bytesReturned = 0;
    const auto request = ReadControlRequest(input);
    if (!request || output.size() < kControlHeaderSize)
        return ERROR_INVALID_PARAMETER;
    bytesReturned = Answer(*request, IsPanAdapter() ? AdapterKind::PersonalAreaNetwork : AdapterKind::Station, output);
    return ERROR_SUCCESS;
}

} // namespace tavrix
