#include "pan/p2p/connect_actions.h"

#include "base/trace.h"
#include "pan/p2p/parser.h"
#include "pan/pan_trace.h"
#include "platform/oid.h"

namespace tavrix {
namespace {

using Parser = CPelnoP2PParser;

constexpr uint32_t kHighestIntent = 15;
constexpr uint32_t kNoIntent = 255;

// The three forms of a client's connect data. The peers' addresses follow each.
struct PAN_CONNECT_DATA {
    struct Provision {
        uint8_t ConfigMethod;
        uint8_t Reserved[79];
        uint32_t PeerCount;
    };

    struct Negotiation {
        char Ssid[kMaxGroupSsidLength];
        uint32_t Reserved;
        uint32_t Intent;
        uint32_t DriverWord;
        PasswordId Method;
        WpsPin Pin;
        uint32_t Option;
        uint32_t PeerCount;
    };

    struct Invitation {
        MacAddress GroupOwner;
        char Ssid[kMaxGroupSsidLength];
        uint16_t Reserved;
        uint32_t PeerCount;
    };
};
static_assert(sizeof(PAN_CONNECT_DATA::Provision) == 84);
static_assert(sizeof(PAN_CONNECT_DATA::Negotiation) == 64 && offsetof(PAN_CONNECT_DATA::Negotiation, Pin) == 48);
static_assert(sizeof(PAN_CONNECT_DATA::Invitation) == 44);

enum class DriverAction : uint32_t { ProvisionDiscovery = 1, Negotiation = 2, Invitation = 3 };

// In the driver's three structures, offsets count from the structure's start.
struct PSI_PAN_ACTION_LIST_DATA {
    DriverAction Action;
    uint32_t ElementsLength;
    uint32_t ElementsOffset;
    uint32_t DataLength;
    uint32_t DataOffset;
};
static_assert(sizeof(PSI_PAN_ACTION_LIST_DATA) == 20);

struct PSI_PAN_P2P_GO_NEGOTIATION_DATA {
    uint32_t SsidLength;
    uint8_t Ssid[kMaxGroupSsidLength];
    uint32_t DriverWord;
    uint32_t Option;
    uint32_t Intent;
    uint32_t PeerCount;
    uint32_t MethodCount;
    uint32_t MethodsOffset;
};
static_assert(sizeof(PSI_PAN_P2P_GO_NEGOTIATION_DATA) == 60);

struct PSI_PAN_P2P_CREDENTIALS_READY_DATA {
    uint32_t Ready;
    uint32_t SsidLength;
    uint8_t Ssid[kMaxGroupSsidLength];
    uint32_t Intent;
    uint32_t DriverWord;
    uint32_t Option;
    uint32_t PeerCount;
    uint32_t ElementLength;
    uint32_t ElementOffset;
    uint32_t MethodCount;
    uint32_t MethodsOffset;
};
static_assert(sizeof(PSI_PAN_P2P_CREDENTIALS_READY_DATA) == 72);

uint32_t Size32(size_t size)
{
    return static_cast<uint32_t>(size);
}

template <Record Data>
std::optional<ByteSpan> PeersOf(const Data& data, ByteSpan connectData)
{
    return Slice(connectData, sizeof(Data), size_t{data.PeerCount} * sizeof(MacAddress));
}

uint32_t PeerCount(ByteSpan peers)
{
    return Size32(peers.size() / sizeof(MacAddress));
}

// The negotiation structures always have room for one address.
Bytes PeerField(ByteSpan peers)
{
    return peers.empty() ? Bytes(sizeof(MacAddress)) : Bytes(peers.begin(), peers.end());
}

Bytes CountedPeers(ByteSpan peers)
{
    return ByteWriter().WriteU32Le(PeerCount(peers)).WriteBytes(peers).ToBytes();
}

// The password ids of a peer that go with ours.
std::vector<uint16_t> MatchingMethods(PasswordId method)
{
    const auto id = [](PasswordId value) { return static_cast<uint16_t>(value); };
    switch (method) {
    case PasswordId::PushButton:
        return {id(PasswordId::PushButton)};
    case PasswordId::UserSpecified:
        return {id(PasswordId::DefaultPin), id(PasswordId::RegistrarSpecified)};
    case PasswordId::RegistrarSpecified:
        return {id(PasswordId::UserSpecified)};
    default:
        return {};
    }
}

bool UsesPin(PasswordId method)
{
    return method == PasswordId::DefaultPin || method == PasswordId::UserSpecified ||
           method == PasswordId::RegistrarSpecified;
}

// The fields that the negotiation request and the credentials have in common.
template <Record Head>
Head NegotiationHead(const NegotiationSettings& settings)
{
    Head head{};
    head.SsidLength = Size32(CopyBytes(head.Ssid, TextBytes(settings.ssid)));
    head.Intent = settings.intent;
    head.DriverWord = settings.driverWord;
    head.Option = settings.option;
    head.PeerCount = PeerCount(settings.peers);
    head.MethodCount = Size32(MatchingMethods(settings.wpsMethod->Method).size());
    return head;
}

void WriteMethods(ByteWriter& writer, const NegotiationSettings& settings)
{
    for (const uint16_t method : MatchingMethods(settings.wpsMethod->Method))
        writer.WriteU16Le(method);
}

Bytes WpsElementFor(const NegotiationSettings& settings)
{
    return Parser::ConstructWPSIEForGONegotiation(static_cast<uint8_t>(settings.wpsMethod->Method));
}

std::optional<Bytes> IfItFits(const ByteWriter& payload)
{
    if (payload.Size() > kMaxOidPayloadSize)
        return std::nullopt;
    return payload.ToBytes();
}

std::optional<Bytes> BuildActionList(DriverAction action, ByteSpan data, ByteSpan elements)
{
    constexpr uint32_t kDataOffset = sizeof(PSI_PAN_ACTION_LIST_DATA);
    const PSI_PAN_ACTION_LIST_DATA header{action, Size32(elements.size()), Size32(kDataOffset + data.size()),
                                          Size32(data.size()), kDataOffset};
    return IfItFits(ByteWriter().Write(header).WriteBytes(data).WriteBytes(elements));
}

} // namespace

std::optional<Bytes> ConstructProvisionDiscoveryAction(ByteSpan connectData)
{
    const auto data = ReadPadded<PAN_CONNECT_DATA::Provision>(connectData);
    const auto peers = PeersOf(data, connectData);
    if (!peers)
        return std::nullopt;
    return BuildActionList(DriverAction::ProvisionDiscovery, CountedPeers(*peers),
                           Parser::ConstructWPSIEForProvisionDiscovery(data.ConfigMethod));
}

std::optional<Bytes> ConstructInvitationAction(ByteSpan connectData)
{
    const auto data = ReadPadded<PAN_CONNECT_DATA::Invitation>(connectData);
    const auto peers = PeersOf(data, connectData);
    if (!peers)
        return std::nullopt;
    const Bytes actionData = CountedPeers(*peers);
    const Bytes element =
        Parser::ConstructP2PIE(Parser::ConstructP2PGroupIDSubElement(data.GroupOwner, TextOf(data.Ssid))).value();
    TraceHexDump("CPelnoAdapter::SetP2pConnectAction - Invitation Action Data", actionData);
    TraceHexDump("CPelnoAdapter::SetP2pConnectAction - Invitation IE Data", element);
    return BuildActionList(DriverAction::Invitation, actionData, element);
}

std::optional<NegotiationSettings> ReadNegotiationSettings(ByteSpan connectData)
{
    const Wiped<PAN_CONNECT_DATA::Negotiation> data(connectData);
    const auto peers = PeersOf(*data, connectData);
    if (!peers)
        return std::nullopt;

    const uint32_t intent = data->Intent <= kHighestIntent ? data->Intent : kNoIntent;
    NegotiationSettings settings{std::string(TextOf(data->Ssid)), intent, data->DriverWord, data->Option, {}, *peers};
    settings.wpsMethod->Method = data->Method;
    if (UsesPin(data->Method))
        settings.wpsMethod->Pin = data->Pin;
    settings.wpsMethod->DestMACAddress = ReadPadded<MacAddress>(*peers);
    return settings;
}

std::optional<Bytes> ConstructGONegotiationActionData(const NegotiationSettings& settings, ByteSpan deviceInfoElement)
{
    if (settings.ssid.empty())
        TRACE_FAILURE("CPelnoAdapter::ConstructGONegotiationActionData - App did not specify an SSID\r\n");
    const Bytes peers = PeerField(settings.peers);
    auto head = NegotiationHead<PSI_PAN_P2P_GO_NEGOTIATION_DATA>(settings);
    head.MethodsOffset = Size32(sizeof(head) + peers.size());

    ByteWriter data;
    WriteMethods(data.Write(head).WriteBytes(peers), settings);
    ByteWriter elements;
    elements.WriteBytes(WpsElementFor(settings)).WriteBytes(deviceInfoElement);
    return BuildActionList(DriverAction::Negotiation, data.Written(), elements.Written());
}

std::optional<Bytes> ConstructCredentialsReadyData(const NegotiationSettings& settings)
{
    if (settings.ssid.empty())
        TRACE_FAILURE("CPelnoAdapter::ConstructCredentialsReadyData - App did not specify an SSID\r\n");
    const Bytes peers = PeerField(settings.peers);
    const Bytes element = WpsElementFor(settings);
    auto head = NegotiationHead<PSI_PAN_P2P_CREDENTIALS_READY_DATA>(settings);
    head.Ready = true;
    head.ElementLength = Size32(element.size());
    head.ElementOffset = Size32(sizeof(head) + peers.size());
    head.MethodsOffset = head.ElementOffset + head.ElementLength;

    ByteWriter data;
    WriteMethods(data.Write(head).WriteBytes(peers).WriteBytes(element), settings);
    return IfItFits(data);
}

} // namespace tavrix
