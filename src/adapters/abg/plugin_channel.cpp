// Between the plug-ins and the driver: their OID codes one way, its association events the other.

#include "adapters/abg/abg_adapter.h"

#include "adapters/abg/driver_event_codes.h"
#include "adapters/key_values.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr uint32_t kSetAssociationInfoCode = 0xFF000003;
constexpr uint32_t kTransmitBufferCountCode = 0xFF00001B;
constexpr uint32_t kLinkParameterCode = 0x0D010320;
constexpr uint32_t kSendPacketCode = 0xFFFFFF01;

constexpr uint32_t kTransmitBufferCount = 16;
constexpr uint32_t kLinkParameter = 7;
constexpr DWORD kSendConfirmationTimeoutMs = 300;
constexpr uint32_t kSendNotConfirmed = 2;
constexpr uint32_t kKeyMappingValueSize = sizeof(DOT11_CIPHER_KEY_MAPPING_KEY_VALUE);

struct Translation {
    uint32_t code;
    Oid oid;
    const char* trace;
};

constexpr Translation kTranslations[] = {
    {0xFF000004, Oid::RadioMeasurementRequest, "Sending OID_WIFI_CCX_SDK_RM_REQUEST"},
    {0xFF000005, Oid::NeighborList, "Sending OID_WIFI_CCX_SDK_NEIGHBOR_LIST"},
    {0xFF000006, Oid::DirectedRoam, "Sending OID_WIFI_CCX_SDK_DIRECTED_ROAM"},
    {0xFF000008, Oid::KeepAliveRefresh, "Sending OID_WIFI_CCX_SDK_KEEP_ALIVE_REFRESH"},
    {0xFF00000A, Oid::StationStatistics, "Sending OID_WIFI_CCX_SDK_STA_STATISTICS_2"},
    {0xFF00000B, Oid::FirmwareVersion, "Sending OID_WIFI_CCX_SDK_FW_VERSION"},
    {0xFF000017, Oid::LastBeaconTime, "Sending OID_WIFI_CCX_SDK_LAST_BCN_TIME"},
    {0xFF000018, Oid::FrameLoggingMode, "Sending OID_WIFI_CCX_SDK_FRAME_LOGGING_MODE"},
    {0xFF000019, Oid::Tsf, "Sending OID_WIFI_CCX_SDK_TSF"},
    {0xFF00001A, Oid::DiagnosticMode, "Sending OID_WIFI_CCX_SDK_DIAGNOSTIC_MODE"},
};

// A run of bytes inside the record that holds this reference.
struct BYTE_RANGE {
    uint32_t Offset;
    uint32_t Length;

    std::optional<ByteSpan> In(ByteSpan record) const { return Slice(record, Offset, Length); }
};

struct PLUGIN_ASSOCIATION_INFO {
    uint32_t Size;
    uint32_t Value4;
    uint16_t Value8;
    uint16_t Padding;
    uint32_t Value12;
    BYTE_RANGE Elements;
};
static_assert(sizeof(PLUGIN_ASSOCIATION_INFO) == 24);

// The elements follow.
struct DRIVER_ASSOCIATION_INFO {
    uint32_t Size;
    uint32_t Value4;
    uint16_t Value8;
    uint16_t Padding;
    uint32_t Value12;
    uint32_t ElementsLength;
};
static_assert(sizeof(DRIVER_ASSOCIATION_INFO) == 20);

#pragma pack(push, 4)
// The packet follows each of these two.
struct PLUGIN_PACKET {
    uint64_t Token;
    uint32_t Kind;
    uint32_t Unused;
    uint32_t Length;
};
#pragma pack(pop)

struct DRIVER_PACKET {
    uint32_t Slot;
    uint32_t Kind;
    uint32_t Length;
};
static_assert(sizeof(PLUGIN_PACKET) == 20 && sizeof(DRIVER_PACKET) == 12);

// From the driver, with the slot in place of the token, and on to the plug-ins.
struct SEND_COMPLETE_EVENT {
    uint64_t Token;
    uint32_t Outcome;
    uint8_t Details[36];
};
static_assert(sizeof(SEND_COMPLETE_EVENT) == 48);

struct ASSOCIATION_START_EVENT {
    uint8_t Unused[44];
    BYTE_RANGE Elements;
};
static_assert(sizeof(ASSOCIATION_START_EVENT) == 52);

struct ASSOCIATION_COMPLETE_EVENT {
    uint32_t Value0;
    uint16_t Value4;
    uint16_t Padding6;
    uint32_t Value8;
    uint8_t Value12;
    uint8_t Value13;
    uint16_t Padding14;
    BYTE_RANGE Part1;
    BYTE_RANGE Part2;
};

// The plug-ins' form also has the elements of the association's start. The three parts follow.
struct ASSOCIATION_INFO_EVENT {
    ASSOCIATION_COMPLETE_EVENT Completion;
    BYTE_RANGE Part3;
};
static_assert(sizeof(ASSOCIATION_COMPLETE_EVENT) == 32 && sizeof(ASSOCIATION_INFO_EVENT) == 40);

SecretBytes BuildAssociationInfo(const ASSOCIATION_COMPLETE_EVENT& completion, ByteSpan part1, ByteSpan part2,
                                 ByteSpan part3)
{
    uint32_t end = sizeof(ASSOCIATION_INFO_EVENT);
    const auto place = [&](ByteSpan part) {
        const auto length = static_cast<uint32_t>(part.size());
        return BYTE_RANGE{std::exchange(end, end + length), length};
    };

    ASSOCIATION_INFO_EVENT info{completion, {}};
    info.Completion.Padding6 = info.Completion.Padding14 = 0;
    info.Completion.Part1 = place(part1);
    info.Completion.Part2 = place(part2);
    info.Part3 = place(part3);
    return ToSecretBytes(ByteWriter().Write(info).WriteBytes(part1).WriteBytes(part2).WriteBytes(part3).Written());
}

DWORD AnswerWithNumber(KmmdlOidRequest request, uint32_t number, MutableByteSpan buffer, uint32_t capacity,
                       uint32_t& count)
{
    if (request != KmmdlOidRequest::Query)
        return ERROR_INVALID_FUNCTION;
    count = sizeof(number);
    return capacity >= sizeof(number) && WriteAt(buffer, 0, number) ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER;
}

} // namespace

bool CBasicabgAdapter::IsPrivateOid(Oid oid) const
{
    constexpr uint16_t kPrivateOidGroup = 0xFF10;
    return HIWORD(ToNumber(oid)) == kPrivateOidGroup;
}

HRESULT CBasicabgAdapter::KmmdlRequest(KmmdlRequestCode code, ByteSpan input, MutableByteSpan output,
                                       uint32_t& outputLength)
{
    return code == KmmdlRequestCode::NoOperation ? S_OK
                                                 : CBasicAdapter::KmmdlRequest(code, input, output, outputLength);
}

DWORD CBasicabgAdapter::QueryOidAutoSize(KmmdlOidRequest request, uint32_t code, MutableByteSpan buffer,
                                         uint32_t inputLength, uint32_t outputLength, uint32_t& count)
{
    const bool isSet = request == KmmdlOidRequest::Set;
    const ByteSpan input = Clip(buffer, 0, inputLength);
    switch (code) {
    case kSetAssociationInfoCode:
        TRACE_INFO("Sending OID_WIFI_APP_SET_ASSOC_INFO");
        return isSet ? SetAssociationInfo(input, count) : ERROR_INVALID_FUNCTION;
    case kSendPacketCode:
        TRACE_INFO("Sending OID_WIFI_CCX_SDK_SEND_PACKET");
        return isSet ? SendIappPacket(input, count) : ERROR_INVALID_FUNCTION;
    case kTransmitBufferCountCode:
        TRACE_INFO("Handling OID_CCX_NUM_TX_BUFFER");
        return AnswerWithNumber(request, kTransmitBufferCount, buffer, outputLength, count);
    case kLinkParameterCode:
        return AnswerWithNumber(request, kLinkParameter, buffer, outputLength, count);
    case ToNumber(Oid::CipherKeyMappingKey):
        if (const auto result = DeferKeyMappingKey(isSet, input, count))
            return *result;
        TRACE_INFO("Sending OID_DOT11_CIPHER_KEY_MAPPING_KEY");
        break;
    default:
        if (const auto row = std::ranges::find(kTranslations, code, &Translation::code);
            row != std::end(kTranslations)) {
            TRACE_INFO_TEXT(row->trace);
            code = ToNumber(row->oid);
        }
    }
    return CBasicAdapter::QueryOidAutoSize(request, code, buffer, inputLength, outputLength, count);
}

DWORD CBasicabgAdapter::SetForPlugin(Oid oid, ByteSpan record, uint32_t& count)
{
    SecretBytes buffer = ToSecretBytes(record);
    return CBasicAdapter::QueryOidAutoSize(KmmdlOidRequest::Set, ToNumber(oid), buffer,
                                           static_cast<uint32_t>(buffer.size()), 0, count);
}

DWORD CBasicabgAdapter::SetAssociationInfo(ByteSpan input, uint32_t& count)
{
    const auto info = ReadAt<PLUGIN_ASSOCIATION_INFO>(input);
    const auto elements = info && info->Size == input.size() ? info->Elements.In(input) : std::nullopt;
    if (!elements)
        return ERROR_BAD_LENGTH;

    const uint32_t length = info->Elements.Length;
    const DRIVER_ASSOCIATION_INFO head{
        uint32_t{sizeof(head)} + length, info->Value4, info->Value8, 0, info->Value12, length};
    return SetForPlugin(Oid::SetAssociationInfo, ByteWriter().Write(head).WriteBytes(*elements).Written(), count);
}

DWORD CBasicabgAdapter::SendIappPacket(ByteSpan input, uint32_t& count)
{
    constexpr size_t kSpareBytes = 4;

    const auto head = ReadPadded<PLUGIN_PACKET>(input);
    const auto packet = Slice(input, sizeof(head), head.Length);
    if (!packet)
        return ERROR_BAD_LENGTH;
    const auto send = m_IappTokens.AddIappToken(head.Token);
    if (!send)
        return ERROR_NOT_READY;

    ByteWriter record;
    record.Write(DRIVER_PACKET{send->slot, head.Kind, head.Length}).WriteBytes(*packet).WriteZeros(kSpareBytes);
    const DWORD error = SetForPlugin(Oid::SendIappPacket, record.Written(), count);
    if (error == ERROR_SUCCESS) {
        const DWORD wait = WaitForSingleObject(send->confirmed.Get(), kSendConfirmationTimeoutMs);
        if (wait == WAIT_OBJECT_0)
            TRACE_INFO("Success! Successfully send CCX IAPP packet to driver");
        else if (wait == WAIT_TIMEOUT)
            TRACE_FAILURE("Warning! Did'nt Received WIFI_EVENT_CCX_SDK_SEND_PACKET_COMPLETE from driver in 300 msec");
        else
            TRACE_SEVERE("ERROR : In sending OID_TAVRIX_CCX_SEND_IAPP_PACKET");
    }
    if (m_IappTokens.Withdraw(*send))
        ForwardAs<kPluginSendComplete>(AsBytes(SEND_COMPLETE_EVENT{send->token, kSendNotConfirmed, {}}));
    return error;
}

void CBasicabgAdapter::OnSendPacketComplete(ByteSpan data)
{
    if (auto completion = ReadAt<SEND_COMPLETE_EVENT>(data)) {
        completion->Token = m_IappTokens.TakeIappToken(static_cast<uint32_t>(completion->Token));
        ForwardAs<kPluginSendComplete>(AsBytes(*completion));
    }
}

// During a fast roam the plug-in has the new key before the driver has left the old access point. Nothing when the key
// is not to be held back.
std::optional<DWORD> CBasicabgAdapter::DeferKeyMappingKey(bool isSet, ByteSpan value, uint32_t& count)
{
    CAutoLock lock(m_csDeferredKey);
    if (!m_bDeferredKeyMapKeyEnabled)
        return std::nullopt;
    if (!isSet)
        return ERROR_INVALID_PARAMETER;
    if (!HoldsWholeKey<DOT11_CIPHER_KEY_MAPPING_KEY_VALUE>(value))
        return ERROR_BAD_LENGTH;

    TRACE_INFO("Deferring OID_DOT11_CIPHER_KEY_MAPPING_KEY until WIFI_EVENT_APP_ASSOCIATION_COMPLETE");
    m_DeferredKey = ToSecretBytes(value);
    count = kKeyMappingValueSize;
    return ERROR_SUCCESS;
}

void CBasicabgAdapter::SendDeferredKey()
{
    CAutoLock lock(m_csDeferredKey);
    if (!std::exchange(m_bDeferredKeyMapKeyEnabled, false) || m_DeferredKey.empty())
        return;
    TRACE_INFO("Sending deferred OID_DOT11_CIPHER_KEY_MAPPING_KEY");
    uint32_t count = 0;
    const DWORD result = SetForPlugin(Oid::CipherKeyMappingKey, std::exchange(m_DeferredKey, {}), count);
    TRACE_INFO("Completed deferred OID_DOT11_CIPHER_KEY_MAPPING_KEY (result = %lx)", result);
}

// A held key belongs to the roam that held it back, so whatever begins here drops it.
void CBasicabgAdapter::EnableDeferredKey(bool enable)
{
    CAutoLock lock(m_csDeferredKey);
    m_bDeferredKeyMapKeyEnabled = enable;
    m_DeferredKey = SecretBytes();
}

void CBasicabgAdapter::ForgetAssociation()
{
    EnableDeferredKey(false);
    m_AssociationStartElements = Bytes();
}

DWORD CBasicabgAdapter::AdapterReset()
{
    ForgetAssociation();
    return CBasicAdapter::AdapterReset();
}

// A roam that held a key back may never have reached its association's completion.
void CBasicabgAdapter::EndLastConnection()
{
    ForgetAssociation();
    CBasicAdapter::EndLastConnection();
}

void CBasicabgAdapter::OnRoamStart(ByteSpan data)
{
    const bool cachesKeys = CWifiIHVProfileCrypt(*this)->CiscoFeatures & kCiscoCckm;
    EnableDeferredKey(cachesKeys);
    NoteNewAssociation();
    TRACE_INFO(" m_bDeferredKeyMapKeyEnabled set to %d", cachesKeys);
    ForwardStep<kPluginRoamStart>(data);
}

// A start too broken to forward still ends the last one: its elements must not reach this association's completion.
void CBasicabgAdapter::OnAssociationStart(ByteSpan data)
{
    const auto start = ReadAt<ASSOCIATION_START_EVENT>(data);
    const auto elements = start ? start->Elements.In(data) : std::nullopt;
    m_AssociationStartElements = elements ? Bytes(elements->begin(), elements->end()) : Bytes();
    NoteNewAssociation();
    if (elements)
        ForwardStep<kPluginAssociationStart>(data);
}

void CBasicabgAdapter::OnAssociationComplete(ByteSpan data)
{
    // The key held back during the association goes out even when the event is too broken to forward.
    SendDeferredKey();
    const auto completion = ReadAt<ASSOCIATION_COMPLETE_EVENT>(data);
    const auto part1 = completion ? completion->Part1.In(data) : std::nullopt;
    const auto part2 = completion ? completion->Part2.In(data) : std::nullopt;
    if (!part1 || !part2)
        return;
    ForwardStep<kPluginAssociationComplete>(
        BuildAssociationInfo(*completion, *part1, *part2, m_AssociationStartElements.Get()));
}

} // namespace tavrix
