// The P2P and WPS elements of peers, through to the records that clients and the provider get.

#include "adapters/scan/elements.h"
#include "fuzz/harness.h"
#include "pan/p2p/discovery_list.h"
#include "pan/p2p/parser.h"
#include "pan/p2p/probe_request.h"
#include "sim/p2p_frames.h"

namespace tavrix::fuzz {
namespace {

using Parser = CPelnoP2PParser;
using namespace sim::p2p;

// Shared by the paths that yield device records. A text without a terminator would be read on into
// the members behind it, still inside the record.
void CheckDevice(const PAN_P2P_DEVICE_RECORD& device)
{
    Require(AreTerminated(device.DeviceName, device.GroupSsid));
    // A Reserved3 that is not zero shows that the record was not cleared or that something wrote
    // outside its own field.
    Require(device.SecondaryTypes.Count <= kMaxSecondaryDeviceTypes && IsAllZero(device.Reserved3));
}

// The callback that Discover hands to AddDiscoveredDevices. Its result tells whether the element
// names kAdapter.
bool ReadWpsElement(const MacAddress&, ByteSpan element)
{
    WpsDetails details;
    ParseWPSIE(Clip(element, 2), kAdapter, details);
    Require(AreTerminated(details.deviceName));
    return details.namesAdapter;
}

// Takes the list by value, so that each input starts from the same records and leaves none behind
// for the next.
void Discover(DiscoveryList list, ByteSpan driverList, const CFrameCache& responses)
{
    list.AddDiscoveredDevices(driverList, responses, ReadWpsElement);
    Require(list.Records().size() <= DiscoveryList::kMaxRecords);
    std::ranges::for_each(list.Records(), CheckDevice);
    // NextPiece runs at least once, even for an empty list, and then until the copy is over. A
    // copy that never ended would show as a libFuzzer timeout.
    do
        list.NextPiece();
    while (list.IsCopyInProgress());
}

void ReadDiscoveryList(ByteSpan driverList)
{
    Discover({}, driverList, {});
}

// A probe response that the cache holds for a device with nothing else to tell, found when the list is nearly full.
void ReadProbeResponse(ByteSpan frame)
{
    // Built once, as it does not depend on the input. Its address has to be the one under which
    // the frame is put into the cache below, or the response would not belong to the listed
    // device.
    static const sim::Bytes driverList = DiscoveryItems({DiscoveryItem(PeerAddress(1), Beacon({}))});
    // Numbers 2 to kMaxRecords - 1 make kMaxRecords - 2 additions, each with its own address. That
    // leaves two places for the device and whatever its response brings along.
    static const DiscoveryList crowd = [] {
        DiscoveryList list;
        for (uint8_t number = 2; number < DiscoveryList::kMaxRecords; ++number)
            list.Add({.DeviceAddress = PeerAddress(100 + number)});
        return list;
    }();
    CFrameCache responses;
    responses.Put(PeerAddress(1), frame);
    Discover(crowd, driverList, responses);
}

// The naming is optional, so its text is checked only if the request has one.
void ReadProbeRequest(ByteSpan elements)
{
    const ProbeRequest request = ParseWscIE(kAdapter, PeerAddress(1), elements);
    Require(AreTerminated(request.device.name) && (!request.naming || AreTerminated(request.naming->DeviceName)));
}

// The input does not say which event it is. The same payload goes through all five parsers, so
// each also meets payloads that were built for another. The first three are run only for what the
// sanitizer sees; the other two also have an SSID to check.
void ReadDriverEvent(ByteSpan payload)
{
    Parser::ProcessPDResponseData(payload);
    Parser::ProcessPDRequestData(payload);
    Parser::ProcessGONRequestData(payload);
    if (const auto invitation = Parser::ProcessInvitationRequestData(payload))
        Require(AreTerminated(invitation->GroupSsid));
    if (const auto negotiation = Parser::ProcessGONCompleteData(payload))
        Require(AreTerminated(negotiation->GroupSsid));
}

// On its own, an attribute ends where the input does, and no enclosing length has to agree with it.
void ReadDeviceAttribute(ByteSpan attribute)
{
    if (const auto device = Parser::ProcessP2PDeviceInfoSubElement(attribute))
        CheckDevice(*device);
    if (const auto clients = Parser::ProcessP2PGroupInfoSubElement(attribute))
        std::ranges::for_each(*clients, CheckDevice);
}

} // namespace

std::vector<Target> Targets()
{
    const Peer client{.address = PeerAddress(2), .name = "Phone", .secondaryTypes = 1};
    const Peer printer{.address = PeerAddress(3), .name = std::string(32, 'P'), .secondaryTypes = 21};
    const Peer owner{.address = PeerAddress(1), .name = "Set", .groupSsid = "DIRECT-ab", .clients = {client, printer}};

    // Eight bytes in the layout of a WPS device type: category, OUI with its type, subcategory.
    // The loop below gives the same body to the association state and the RF bands, which are no
    // device types.
    const sim::Bytes makerType = sim::Bytes::FromHex("0001 003C5AE0 0001");
    sim::Bytes description = WpsAttribute(kDeviceName, sim::Bytes(32, 'N')).Add(NamingAttribute(kAdapter));
    for (const AttributeType type : {AttributeType::WpsAssociationState, AttributeType::WpsRfBands,
                                     AttributeType::WpsPrimaryDeviceType, AttributeType::WpsSecondaryDeviceTypes})
        description.Add(WpsAttribute(ToNumber(type), makerType));
    const sim::Bytes naming = Element(kWpsType, description);

    const sim::Bytes methods = WpsElement(kConfigMethods, kConfigPushButton);
    const sim::Bytes password = WpsElement(kPasswordId, ToNumber(PasswordId::PushButton));
    // The body is 38 bytes: six of address and 32 of SSID. That is the longest SSID 802.11 allows,
    // with no zero behind it, so the terminator that ReadDriverEvent requires has to come from the
    // parser.
    const sim::Bytes group =
        Element(kP2pType, sim::p2p::Attribute(kGroupId, sim::Bytes(owner.address).Add(sim::Bytes(32, 'G'))));

    // The order matters to saved inputs, whose first byte is an index into this list: 3 means
    // ReadDriverEvent. Inserting a target before others sends old inputs to different parsers, so
    // new ones belong at the end.
    return {
        {ReadDiscoveryList,
         {DiscoveryItems({DiscoveryItem(client)}), DiscoveryItems({DiscoveryItem(owner), DiscoveryItem(client)})}},
        {ReadProbeResponse, {ProbeResponse(owner), ProbeResponse(client).Add(naming)}},
        {ReadProbeRequest, {naming, methods}},
        {ReadDriverEvent,
         {PeerRequestEvent(client.address, methods), PeerRequestEvent(client.address, password),
          PeerRequestEvent(client.address, group), ProvisionResponseEvent(client.address, 0, 0, methods),
          NegotiationCompleteEvent(client.address, 0, ToNumber(P2pRole::Client), password)}},
        {ReadDeviceAttribute,
         {sim::p2p::Attribute(kDeviceInfo, DeviceInfoBody(printer)),
          sim::p2p::Attribute(kGroupInfo, ClientDescriptor(client).Add(ClientDescriptor(printer)))}},
    };
}

} // namespace tavrix::fuzz
