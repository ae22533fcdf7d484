/*
 * Builds well-formed sample payloads for request and event codes, and fills a simulated driver
 * with data that fits them. ValidRequests and ValidEvents each switch on a code and return
 * finished byte records, or an empty list for a code they have no sample for. Both draw on the
 * same three constant peers, so a device named in a request can also turn up in an event or in the
 * driver's lists. PeerElements writes the caller's adapter address into the elements that several
 * events and FurnishDriver use, so those samples have to be built anew for another adapter.
 */
#include "tests/robustness/valid_inputs.h"

#include "sim/p2p_peers.h"
#include "sim/pan_clients.h"
#include "sim/visible_networks.h"
#include "sim/voice.h"

namespace sim {
namespace {

using namespace p2p;

// Two indications carry this value in different forms: kDelTsIndication holds it shifted left by
// one bit, 8 << 1 = 16, and kStatisticsIndication holds it as a plain 32-bit word.
constexpr uint8_t kFirstTsid = 8;

const Peer kPhone = {.address = PeerAddress(1), .name = "Phone", .secondaryTypes = 3};
// 32 characters is the longest device name that WPS allows, so this peer exercises a full name
// field.
const Peer kCamera = {.address = PeerAddress(2), .name = std::string(32, 'c'), .secondaryTypes = 12};
// This copy of the other two peers is made during static initialisation, which follows the order
// of definition within a file, so it has to stay below kCamera and kPhone.
const Peer kTv = {.address = PeerAddress(3), .name = "TV", .groupSsid = "DIRECT-tv", .clients = {kCamera, kPhone}};

// The record always has 3660 bytes, and the Put calls overwrite fields at absolute offsets within
// it. Only the words at 152 and 160 differ between samples.
Bytes Profile(uint32_t authentication, uint32_t cipher)
{
    Bytes profile = Bytes(3660).PutText(4, "Home").PutText(68, "Harbour").PutText(101, "02:A9:00:00:00:01");
    profile.PutU32(144, 2).PutU32(152, authentication).PutU32(160, cipher).PutU16(164, 1).PutU32(2420, 1);
    return profile.PutText(956, "low tide").PutText(2856, "0102030405");
}

std::vector<Bytes> ConnectionEvents()
{
    std::vector<Bytes> events;
    // PutU32 overwrites within the first 20 bytes while AddU32 and Add append, so each of the
    // eleven events has 20 + 4 + 56 = 80 bytes and differs only in its first word.
    for (uint32_t kind = 0; kind <= 10; ++kind)
        events.push_back(Bytes(20).PutU32(0, kind).AddU32(2).Add(Bytes(56, 'n')));
    return events;
}

} // namespace

// Only the kAddNetwork samples contain the adapter's address. The others are the same for every
// adapter.
std::vector<Bytes> ValidRequests(uint32_t code, const Mac& adapter)
{
    const std::vector peers = {kPhone.address, kTv.address};
    const voice::Stream call = {.mask = 0x0F};
    switch (code) {
    case 838:
    case 839:
        return {Bytes(52).PutText(0, "Harbour").PutU32(36, 1)};
    case voice::kAddStream:
        return {call.AddRequest(), voice::Stream{.name = "video", .profile = 2, .codec = 1}.AddRequest()};
    case voice::kDeleteStream:
        // The name is that of the first kAddStream sample, so a delete sent after that request
        // names a stream that was asked for.
        return {Bytes::FromText(call.name)};
    case voice::kAddRawStream:
        // The fill value equals the number of 43-byte parts behind the 110-byte head: 110 + 2 * 43
        // = 196 bytes of 2, then 110 + 43 = 153 bytes of 1.
        return {Bytes(110 + 2 * 43, 2), Bytes(110 + 43, 1)};
    case voice::kRenegotiateStream:
        return {call.RenegotiateRequest(1), call.RenegotiateRequest(2)};
    case 880:
    case 972:
    case 1140:
        return {Profile(1, 2), Profile(6, 7)};
    case kAddNetwork:
        return {NetworkRequest(kDeviceMode, "DIRECT-", adapter), NetworkRequest(kGroupOwnerMode, "Desk", adapter),
                NetworkRequest(kClientMode, "DIRECT-tv", adapter)};
    case 1125:
        return {Bytes(68).PutText(0, "10.1.1.1").PutText(32, "10.1.1.2").PutText(48, "10.1.1.9")};
    case 1143:
    case 1144:
        return {Bytes::Words({1, 8, 0, 7, 7})};
    case 1162:
        return {Bytes(164, 1).PutU32(0, 3)};
    case kConnect:
        // One code takes three kinds of request, so there is a sample of each. All three are given
        // the same two peers.
        return {ProvisionRequest(0x80, peers), NegotiationRequest("DIRECT-desk", 15, kPushButton, peers),
                InvitationRequest(kTv.address, "DIRECT-tv", peers)};
    case 1169:
        return {Bytes::Words({1}).AddText("Local Area Connection").AddU8(0)};
    default:
        return {};
    }
}

std::vector<Bytes> ValidEvents(uint16_t code, const Mac& adapter)
{
    // A lambda, so that the elements are built only in the cases that call it.
    const auto elements = [&] { return PeerElements(adapter); };
    switch (code) {
    case 16:
        // The text fills bytes 12 to 43 completely, and the number follows at once at 44.
        return {Bytes(48).PutText(12, std::string(32, 'x')).PutU32(44, 0x80020000)};
    case 39:
        // The two words are the offset and length of the text: 44 + 4 + 4 = 52, and "elements" has
        // 8 characters. Both must be changed together with the text.
        return {Bytes(44).AddU32(52).AddU32(8).AddText("elements")};
    case 40:
        // Two offset and length pairs: "request" starts at 16 + 16 = 32 with 7 characters, and
        // "response" follows at 32 + 7 = 39 with 8.
        return {Bytes(16).Add(Bytes::Words({32, 7, 39, 8})).AddText("requestresponse")};
    case 53:
        return ConnectionEvents();
    case kEventProbeRequest:
        // The first sample has 24 bytes, the length of an 802.11 management header, in front of
        // its elements. The second starts with the elements, so both layouts are covered.
        return {ProbeEvent(kPhone.address, Bytes(24).Add(elements())), ProbeEvent(kPhone.address, elements())};
    case pan::kEventClientJoined:
    case pan::kEventClientLeft:
        return {Bytes(adapter).Add(kPhone.address), Bytes(adapter).Add(kCamera.address)};
    case kEventProvisionResponse:
        return {ProvisionResponseEvent(kPhone.address, 0, 1, elements())};
    case kEventProvisionRequest:
    case kEventNegotiationRequest:
    case kEventInvitationRequest:
        return {PeerRequestEvent(kPhone.address, elements())};
    case kEventNegotiationComplete:
        return {NegotiationCompleteEvent(kPhone.address, 0, kGroupOwnerMode, elements()),
                NegotiationCompleteEvent(kPhone.address, 0, kClientMode, elements())};
    case kEventProbeResponse:
        // The TV owns a group with clients and the camera has none, so the two responses differ in
        // structure as well as in names.
        return {ProbeEvent(kTv.address, ProbeResponse(kTv)), ProbeEvent(kCamera.address, ProbeResponse(kCamera))};
    case voice::kAddTsIndication:
        return {voice::AddTsAnswer(1), voice::AddTsAnswer(2), voice::AddTsAnswer(1, 3)};
    case voice::kDelTsIndication:
        return {Bytes{kFirstTsid << 1, 0, 0}};
    case voice::kStatisticsIndication:
        return {Bytes(48, 1).PutU32(0, kFirstTsid)};
    default:
        return {};
    }
}

std::vector<uint16_t> LiveEventCodes()
{
    std::vector<uint16_t> codes = {0x200, 0x400, 0x800};
    // Both ends are included. One pair has to name its type, because a bare {96, 118} gives the
    // compiler nothing to deduce from. The four ranges give 56 + 23 + 13 + 5 = 97 codes, and with
    // the single ones the list has 109, none of them twice.
    for (const auto& [first, last] : {std::pair{0, 55}, {96, 118}, {0x100, 0x10C}, {0xFA02, 0xFA06}}) {
        for (int code = first; code <= last; ++code)
            codes.push_back(code);
    }
    for (int code = 0x1000; code <= 0x9000; code += 0x1000)
        codes.push_back(code);
    return codes;
}

Bytes PeerElements(const Mac& adapter)
{
    // The association state, the bands, and the primary and secondary device types.
    const Bytes description =
        Bytes::FromHex("1002 0002 0001  103C 0001 03  1054 0008 000A0050F2040005  1055 0008 0001003C5AE00001");
    // Each WPS attribute is a two-byte type, a two-byte length and the value, as in 1002 0002 0001
    // above. NamingAttribute is the only part that depends on the adapter; the rest describes the
    // phone.
    const Bytes wps = WpsAttribute(kVersion, {0x10})
                          .Add(WpsAttribute(kConfigMethods, {0x01, 0x88}))
                          .Add(WpsAttribute(kPasswordId, {0, kPushButton}))
                          .Add(WpsAttribute(kDeviceName, Bytes::FromText(kPhone.name)))
                          .Add(description)
                          .Add(NamingAttribute(adapter));
    const Bytes attributes = Attribute(kCapability, {0x21, 0x01})
                                 .Add(Attribute(kDeviceInfo, DeviceInfoBody(kPhone)))
                                 .Add(Attribute(kGroupId, Bytes(kPhone.address).AddText("DIRECT-xy")))
                                 .Add(Attribute(kGroupInfo, ClientDescriptor(kCamera)));
    return Elements(kWpsType, wps).Add(Elements(kP2pType, attributes));
}

Bytes RichElements()
{
    // The second element is written whole, with its own id 0x30 and length 0x18. That length is 2
    // + 4 + 2 + 4 + 2 + 4 + 4 + 2 = 24 and must be corrected by hand when a suite is added or
    // removed.
    return InformationElement(0, Bytes::FromText("Harbour"))
        .Add(Bytes::FromHex("30 18 0100 000FAC04 0100 000FAC04 0200 000FAC01 00409600 0000"))
        .Add(WpaElement(kSuiteTkip, kSuitePsk))
        .Add(InformationElement(45, Bytes(26)))
        .Add(InformationElement(133, Bytes(30, 0x18)))
        .Add(InformationElement(221, Bytes::FromHex("004096 03 05")))
        .Add(InformationElement(221, Bytes::FromHex("004096 01 0100")))
        .Add(InformationElement(221, Bytes::FromHex("003C5A 01")))
        .Add(InformationElement(221, Bytes::FromHex("0050F2 05 02 02  01 00000000 02 6162  00 00000000 01 63")))
        .Add(InformationElement(3, {6}));
}

void FurnishDriver(Adapter& adapter)
{
    constexpr uint32_t kOidCapabilities = 0xFF10001F;
    constexpr uint32_t kOidExcludeList = 0xFF100111;
    Driver& driver = adapter.driver;

    Bytes capabilities;
    for (int entry = 0; entry < 64; ++entry)
        capabilities.AddU32(1);
    driver.Store(kOidCapabilities, capabilities);
    driver.Store(kOidExcludeList, Bytes::Words({2}).Add(Bytes(104, 'x')));

    std::vector<VisibleNetwork> networks = CrowdOfNetworks(3);
    // The rich network comes last, behind the three plain ones, so a reader of the list has to get
    // through those entries to reach it.
    networks.push_back({.elements = RichElements()});
    driver.Part<VisibleNetworks>().Set(networks);

    // Both clients present the same association request but differ in security: the phone is
    // listed with WPA2-PSK and CCMP, the camera as open without a cipher.
    const Bytes request = pan::AssociationRequest(PeerElements(adapter.mac));
    driver.Store(pan::kOidDeviceList, pan::DeviceList({{kPhone.address, pan::kWpa2Psk, pan::kCcmp, request},
                                                       {kCamera.address, pan::kOpen, pan::kNoCipher, request}}));
    driver.Store(kOidDiscoveredDevices, DiscoveryItems({DiscoveryItem(kPhone), DiscoveryItem(kTv)}));
}

} // namespace sim
