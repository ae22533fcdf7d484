#include "adapters/basic_adapter.h"

#include "adapters/key_values.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr size_t kFirstProbeLength = 2048;
constexpr size_t kMaxProbeLength = 1024 * 1024;
constexpr uint32_t kProbeMargin = 16;

std::optional<OidType> OidTypeOf(KmmdlOidRequest request)
{
    switch (request) {
    case KmmdlOidRequest::Query:
        return OidType::Query;
    case KmmdlOidRequest::Set:
        return OidType::Set;
    case KmmdlOidRequest::Method:
        return OidType::Method;
    }
    return std::nullopt;
}

} // namespace

// Keys go through the service, which has to know them. Nothing for any other OID.
std::optional<DWORD> CBasicAdapter::SetKeyThroughService(Oid oid, ByteSpan input) const
{
    SecretBytes value = ToSecretBytes(input);
    switch (oid) {
    case Oid::CipherDefaultKeyId:
        TRACE_INFO("Handling OID_DOT11_CIPHER_DEFAULT_KEY_ID");
        if (value.size() != sizeof(ULONG))
            return ERROR_BAD_LENGTH;
        return CallService(g_Dot11ExtAPIs.Dot11ExtSetDefaultKeyId, ReadPadded<ULONG>(value));
    case Oid::CipherDefaultKey:
        TRACE_INFO("Handling OID_DOT11_CIPHER_DEFAULT_KEY");
        if (!HoldsWholeKey<DOT11_CIPHER_DEFAULT_KEY_VALUE>(value))
            return ERROR_BAD_LENGTH;
        return CallService(g_Dot11ExtAPIs.Dot11ExtSetDefaultKey,
                           reinterpret_cast<DOT11_CIPHER_DEFAULT_KEY_VALUE*>(value.data()), DOT11_DIR_BOTH);
    case Oid::CipherKeyMappingKey:
        TRACE_INFO("Handling OID_DOT11_CIPHER_KEY_MAPPING_KEY");
        if (!HoldsWholeKey<DOT11_CIPHER_KEY_MAPPING_KEY_VALUE>(value))
            return ERROR_BAD_LENGTH;
        return CallService(g_Dot11ExtAPIs.Dot11ExtSetKeyMappingKey,
                           reinterpret_cast<DOT11_CIPHER_KEY_MAPPING_KEY_VALUE*>(value.data()));
    default:
        return std::nullopt;
    }
}

// Input and output may be the same bytes. The count changes only when the driver returned data.
DWORD CBasicAdapter::ExchangeForPlugin(Oid oid, OidType type, ByteSpan input, MutableByteSpan output,
                                       uint32_t& count) const
{
    const bool isPrivate = IsPrivateOid(oid);
    const size_t headSize = sizeof(OID_ENVELOPE) + (isPrivate ? sizeof(OID_DATA_HEADER) : 0);
    const size_t dataSize = std::max(input.size(), output.size());
    if (dataSize > MAXDWORD - headSize)
        return ERROR_BAD_LENGTH;

    SecretBytes block(headSize + dataSize);
    WriteAt(block, 0, OID_ENVELOPE{oid, type, 0});
    if (isPrivate) {
        const auto length = static_cast<uint32_t>(sizeof(OID_DATA_HEADER) + dataSize);
        WriteAt(block, sizeof(OID_ENVELOPE), OID_DATA_HEADER{length, type, 0, 0});
    }
    CopyBytes(MutableByteSpan(block).subspan(headSize), input);

    const auto inSize = static_cast<DWORD>(headSize + (type == OidType::Query ? output.size() : input.size()));
    auto outSize = static_cast<DWORD>(headSize + (type == OidType::Set ? input.size() : output.size()));
    if (const DWORD error =
            CallService(g_Dot11ExtAPIs.Dot11ExtNicSpecificExtension, inSize, block.data(), &outSize, block.data()))
        return error;
    if (isPrivate && ReadPadded<OID_DATA_HEADER>(block, sizeof(OID_ENVELOPE)).DriverStatus != 0)
        return ERROR_GEN_FAILURE;

    if (outSize > headSize)
        count = static_cast<uint32_t>(CopyBytes(output, Clip(block, headSize, outSize - headSize)));
    return ERROR_SUCCESS;
}

DWORD CBasicAdapter::SetCipherKey(KmmdlOidRequest request, uint32_t oidNumber, MutableByteSpan buffer,
                                  uint32_t inputLength, uint32_t outputLength, uint32_t& count)
{
    const auto oid = static_cast<Oid>(oidNumber);
    const auto type = OidTypeOf(request);
    if (!type)
        return ERROR_INVALID_PARAMETER;

    const ByteSpan input = *type == OidType::Query ? ByteSpan() : Clip(buffer, 0, inputLength);
    if (*type != OidType::Set)
        return ExchangeForPlugin(oid, *type, input, buffer.first(std::min<size_t>(outputLength, buffer.size())), count);

    const auto keyResult = SetKeyThroughService(oid, input);
    const DWORD error = keyResult ? *keyResult : ExchangeForPlugin(oid, *type, input, {}, count);
    count = error == ERROR_SUCCESS ? static_cast<uint32_t>(input.size()) : 0;
    return error;
}

DWORD CBasicAdapter::QueryOidAutoSize(KmmdlOidRequest request, uint32_t oid, MutableByteSpan buffer,
                                      uint32_t inputLength, uint32_t outputLength, uint32_t& count)
{
    if (!buffer.data())
        return ERROR_INVALID_PARAMETER;
    DWORD error = SetCipherKey(request, oid, buffer, inputLength, outputLength, count);
    if (request == KmmdlOidRequest::Set || error != ERROR_MORE_DATA)
        return error;

    // The driver does not say how much it needs, so try larger buffers until one is enough.
    TRACE_INFO("Got ERROR_MORE_DATA with OutBufferLen = %lu - need to figure-out BytesNeeded", DWORD{outputLength});
    const ByteSpan input = request == KmmdlOidRequest::Method ? Clip(buffer, 0, inputLength) : ByteSpan();
    size_t length = std::max({2 * input.size(), 2 * size_t{outputLength}, kFirstProbeLength});
    for (; error == ERROR_MORE_DATA && length <= kMaxProbeLength; length *= 2) {
        SecretBytes probe(length);
        CopyBytes(probe, input);
        TRACE_INFO("Trying TestBufferLen = %lu", static_cast<DWORD>(length));
        error = SetCipherKey(request, oid, probe, inputLength, static_cast<uint32_t>(length), count);
    }
    if (error != ERROR_SUCCESS)
        return error;

    count += kProbeMargin;
    TRACE_INFO("Detected BytesNeeded = %lu", DWORD{count});
    return ERROR_INSUFFICIENT_BUFFER;
}

} // namespace tavrix
