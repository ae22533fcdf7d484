#include "pan/p2p/parser.h"

#include "base/lookup.h"
#include "base/scope_exit.h"
#include "base/trace.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

using Parser = CPelnoP2PParser;

// The heads of the driver's payloads. The frame follows each; the smallest payload has room for the start of one.
struct PSI_PAN_P2P_PEER_REQUEST_DATA {
    static constexpr size_t kMinimumPayload = 16;
    MacAddress Peer;
    uint16_t Reserved;
    uint32_t FrameLength;
};
static_assert(sizeof(PSI_PAN_P2P_PEER_REQUEST_DATA) == 12);

struct PSI_PAN_P2P_PROVISION_RESPONSE_DATA {
    static constexpr size_t kMinimumPayload = 24;
    MacAddress Peer;
    uint16_t Reserved;
    uint32_t DriverStatus;
    uint32_t PeerWord;
    uint32_t FrameLength;
};
static_assert(sizeof(PSI_PAN_P2P_PROVISION_RESPONSE_DATA) == 20);

struct PSI_PAN_P2P_GO_NEGOTIATION_COMPLETE_DATA {
    static constexpr size_t kMinimumPayload = 45;
    uint8_t Reserved1[6];
    MacAddress Peer;
    uint32_t DriverStatus;
    uint32_t Role;
    uint16_t DriverWord;
    uint16_t Reserved2;
    uint32_t Option;
    uint32_t Reserved3;
    std::array<uint8_t, 8> DriverBytes;
    uint32_t FrameLength;
};
static_assert(sizeof(PSI_PAN_P2P_GO_NEGOTIATION_COMPLETE_DATA) == 44);
static_assert(offsetof(PSI_PAN_P2P_GO_NEGOTIATION_COMPLETE_DATA, DriverBytes) == 32);

template <Record Head>
struct Payload {
    Head head;
    ByteSpan frame; // No more of it than was received.
};

template <Record Head>
std::optional<Payload<Head>> ReadPayload(ByteSpan payload)
{
    if (payload.size() < Head::kMinimumPayload)
        return std::nullopt;
    const auto head = ReadPadded<Head>(payload);
    return Payload<Head>{head, Clip(payload, sizeof(Head), head.FrameLength)};
}

P2pOutcome OutcomeOf(uint32_t driverStatus)
{
    return driverStatus == 0 ? P2pOutcome::Success : P2pOutcome::Failure;
}

// The number that directly follows the version at the start of the frame's first WPS element, else 0.
uint16_t ReadNumberBehindVersion(ByteSpan frame, AttributeType type)
{
    const ElementList elements = Parser::ProcessP2PFrameAndFindWPSIEs(frame, FrameKind::PublicAction);
    if (elements.empty())
        return 0;
    ByteReader cursor(AttributeArea(elements.front()));
    if (!Parser::ProcessAttributeFixed(AttributeType::WpsVersion, sizeof(uint8_t), cursor))
        return 0;
    return BigEndianU16(Parser::ProcessAttributeFixed(type, sizeof(uint16_t), cursor).value_or(ByteSpan()));
}

// The body of the element's first usable group id: an address and an SSID.
std::optional<ByteSpan> FindGroupId(ByteSpan element)
{
    ByteReader reader(AttributeArea(element));
    while (const auto attribute = ReadAttribute(reader, ElementKind::P2p)) {
        if (attribute->type != AttributeType::P2pGroupId)
            continue;
        ByteReader cursor(attribute->whole);
        const auto body =
            Parser::ProcessAttributeVar(attribute->type, sizeof(MacAddress) + kMaxGroupSsidLength, cursor);
        return body && body->size() >= sizeof(MacAddress) ? body : std::nullopt;
    }
    return std::nullopt;
}

// Every other id means the keypad.
constexpr Mapping<PasswordId, PairingMethod> kNegotiatedMethods[] = {
    {PasswordId::MachineSpecified, PairingMethod::Display},
    {PasswordId::RegistrarSpecified, PairingMethod::Display},
    {PasswordId::PushButton, PairingMethod::PushButton},
};

PairingMethod ReadNegotiatedMethod(ByteSpan frame)
{
    const ElementList elements = Parser::ProcessP2PFrameAndFindWPSIEs(frame, FrameKind::PublicAction);
    if (elements.empty()) {
        TRACE_SEVERE("CPelnoP2PParser::ProcessGONCompleteData - ProcessP2PFrameAndFindWPSIEs failed.\r\n");
        TraceHexDump("CPelnoP2PParser::ProcessGONCompleteData - Frame data:", frame);
        return PairingMethod::None;
    }
    const auto attribute = Parser::LocateWpsSubelement(elements, AttributeType::WpsDevicePasswordId);
    if (!attribute) {
        TRACE_SEVERE("CPelnoP2PParser::ProcessGONCompleteData - LocateWpsSubelement failed.\r\n");
        return PairingMethod::None;
    }
    ByteReader cursor(attribute->whole);
    const auto body = Parser::ProcessAttributeFixed(attribute->type, sizeof(uint16_t), cursor);
    if (!body) {
        TRACE_SEVERE("CPelnoP2PParser::ProcessGONCompleteData - ProcessAttributeFixed failed.\r\n");
        return PairingMethod::None;
    }
    return Lookup(kNegotiatedMethods, PasswordId(BigEndianU16(*body))).value_or(PairingMethod::Keypad);
}

} // namespace

std::optional<PAN_PROVISION_RESPONSE_RECORD> CPelnoP2PParser::ProcessPDResponseData(ByteSpan payload)
{
    const auto data = ReadPayload<PSI_PAN_P2P_PROVISION_RESPONSE_DATA>(payload);
    if (!data)
        return std::nullopt;
    PAN_PROVISION_RESPONSE_RECORD record{};
    record.Peer = data->head.Peer;
    record.Outcome = OutcomeOf(data->head.DriverStatus);
    record.PeerWord = data->head.PeerWord;
    record.ConfigMethods = ReadNumberBehindVersion(data->frame, AttributeType::WpsConfigMethods);
    return record;
}

std::optional<ProvisionRequest> CPelnoP2PParser::ProcessPDRequestData(ByteSpan payload)
{
    const auto data = ReadPayload<PSI_PAN_P2P_PEER_REQUEST_DATA>(payload);
    if (!data)
        return std::nullopt;
    return ProvisionRequest{data->head.Peer, ReadNumberBehindVersion(data->frame, AttributeType::WpsConfigMethods)};
}

std::optional<NegotiationRequest> CPelnoP2PParser::ProcessGONRequestData(ByteSpan payload)
{
    const auto data = ReadPayload<PSI_PAN_P2P_PEER_REQUEST_DATA>(payload);
    if (!data)
        return std::nullopt;
    const auto id = PasswordId(ReadNumberBehindVersion(data->frame, AttributeType::WpsDevicePasswordId));
    return NegotiationRequest{data->head.Peer, id <= PasswordId::RegistrarSpecified ? id : PasswordId::DefaultPin};
}

std::optional<PAN_INVITATION_RECORD> CPelnoP2PParser::ProcessInvitationRequestData(ByteSpan payload)
{
    const auto data = ReadPayload<PSI_PAN_P2P_PEER_REQUEST_DATA>(payload);
    if (!data)
        return std::nullopt;
    PAN_INVITATION_RECORD record{};
    record.Peer = data->head.Peer;
    for (const ByteSpan element : ProcessP2PFrameAndFindP2PIEs(data->frame, FrameKind::PublicAction)) {
        if (const auto groupId = FindGroupId(element)) {
            record.GroupOwnerAddress = ReadPadded<MacAddress>(*groupId);
            CopyText(record.GroupSsid, Clip(*groupId, sizeof(MacAddress)));
            break;
        }
    }
    return record;
}

std::optional<PAN_GO_NEGOTIATION_COMPLETE_RECORD> CPelnoP2PParser::ProcessGONCompleteData(ByteSpan payload)
{
    TRACE_INFO("CPelnoP2PParser::ProcessGONCompleteData - Entered...\r\n");
    const ScopeExit leaving([] { TRACE_INFO("CPelnoP2PParser::ProcessGONCompleteData - Leaving...\r\n"); });

    const auto data = ReadPayload<PSI_PAN_P2P_GO_NEGOTIATION_COMPLETE_DATA>(payload);
    if (!data) {
        TRACE_SEVERE("CPelnoP2PParser::ProcessGONCompleteData - Invalid input buffer.\r\n");
        return std::nullopt;
    }
    PAN_GO_NEGOTIATION_COMPLETE_RECORD record{};
    record.Peer = data->head.Peer;
    record.Role = ToP2pRole(data->head.Role);
    record.DriverWord = data->head.DriverWord;
    record.Option = data->head.Option;
    record.DriverBytes = data->head.DriverBytes;
    record.Method = ReadNegotiatedMethod(data->frame);
    record.Outcome = OutcomeOf(data->head.DriverStatus);
    return record;
}

} // namespace tavrix
