#include "sim/p2p_frames.h"

namespace sim::p2p {
namespace {

constexpr size_t kMaxAttributeArea = 251;

Bytes DeviceType(uint16_t category, uint16_t subCategory)
{
    return Bytes().AddU16Be(category).Add(Bytes::FromHex("0050F204")).AddU16Be(subCategory);
}

Bytes Description(const Peer& peer)
{
    Bytes bytes = Bytes().AddU16Be(peer.configMethods).Add(DeviceType(peer.category, peer.subCategory));
    bytes.AddU8(peer.secondaryTypes);
    for (uint16_t i = 0; i < peer.secondaryTypes; ++i)
        bytes.Add(DeviceType(1 + i, 101 + i));
    return bytes.Add(WpsAttribute(kDeviceName, Bytes::FromText(peer.name)));
}

Bytes WithFrame(Bytes head, size_t lengthOffset, const Bytes& frame)
{
    return head.PutU32(lengthOffset, frame.size()).Add(frame);
}

} // namespace

Mac PeerAddress(uint8_t number)
{
    return {0x02, 0x50, 0x32, 0x50, 0x00, number};
}

Bytes Attribute(uint8_t id, const Bytes& body)
{
    return Bytes().AddU8(id).AddU16(body.size()).Add(body);
}

Bytes WpsAttribute(uint16_t type, const Bytes& body)
{
    return Bytes().AddU16Be(type).AddU16Be(body.size()).Add(body);
}

Bytes Element(uint8_t type, const Bytes& attributes)
{
    return Bytes::FromHex("DD 00 0050F2").PutU8(1, attributes.size() + 4).AddU8(type).Add(attributes);
}

Bytes Elements(uint8_t type, const Bytes& attributes)
{
    Bytes elements;
    for (size_t at = 0; at < attributes.size(); at += kMaxAttributeArea)
        elements.Add(Element(type, attributes.Slice(at, std::min(kMaxAttributeArea, attributes.size() - at))));
    return elements;
}

Bytes WpsElement(uint16_t type, uint16_t value)
{
    return Element(kWpsType, WpsAttribute(kVersion, {0x10}).Add(WpsAttribute(type, Bytes().AddU16Be(value))));
}

Bytes NamingAttribute(const Mac& adapter)
{
    const Bytes item = WpsAttribute(2, Bytes(adapter).Add(Bytes{1, 2, 3, 4, 5, 6}));
    return WpsAttribute(kVendorExtension, Bytes::FromHex("000D4E 02").Add(item));
}

Bytes DeviceInfoBody(const Peer& peer)
{
    return Bytes(peer.address).Add(Description(peer));
}

Bytes ClientDescriptor(const Peer& client)
{
    Bytes descriptor = Bytes().Put(1, client.address).Put(7, client.address).AddU8(0x25).Add(Description(client));
    return descriptor.PutU8(0, descriptor.size() - 1);
}

Bytes PublicAction(const Bytes& elements)
{
    return Bytes::FromHex("04 09 0050F2 09 00 01").Add(elements);
}

Bytes Beacon(const Bytes& elements)
{
    return Bytes(12).Add(elements);
}

Bytes ProbeResponse(const Peer& peer)
{
    Bytes attributes = Attribute(kCapability, {0x25, !peer.groupSsid.empty()});
    attributes.Add(Attribute(kDeviceInfo, DeviceInfoBody(peer)));
    Bytes clients;
    for (const Peer& client : peer.clients)
        clients.Add(ClientDescriptor(client));
    if (!clients.empty())
        attributes.Add(Attribute(kGroupInfo, clients));
    return Beacon(WpsElement(kConfigMethods, peer.configMethods).Add(Elements(kP2pType, attributes)));
}

Bytes DiscoveryItem(const Mac& address, const Bytes& frame, std::string_view ssid, uint32_t word)
{
    const Bytes head = Bytes().Put(4, address).PutU32(12, ssid.size()).PutText(16, ssid).PutU32(52, word);
    Bytes item = WithFrame(head, 112, frame);
    return item.PutU32(0, item.size());
}

Bytes DiscoveryItem(const Peer& peer, uint32_t word)
{
    return DiscoveryItem(peer.address, ProbeResponse(peer), peer.groupSsid, word);
}

Bytes DiscoveryItems(const std::vector<Bytes>& items)
{
    Bytes list = Bytes().AddU32(items.size());
    for (const Bytes& item : items)
        list.Add(item);
    return list;
}

Bytes ProbeEvent(const Mac& sender, const Bytes& frame, uint32_t word)
{
    return WithFrame(Bytes(sender).PutU32(8, word), 12, frame);
}

Bytes PeerRequestEvent(const Mac& peer, const Bytes& elements)
{
    return WithFrame(peer, 8, PublicAction(elements));
}

Bytes ProvisionResponseEvent(const Mac& peer, uint32_t status, uint32_t word, const Bytes& elements)
{
    return WithFrame(Bytes(peer).PutU32(8, status).PutU32(12, word), 16, PublicAction(elements));
}

Bytes NegotiationCompleteEvent(const Mac& peer, uint32_t status, uint32_t role, const Bytes& elements)
{
    return WithFrame(Bytes().Put(6, peer).PutU32(12, status).PutU32(16, role), 40, PublicAction(elements));
}

} // namespace sim::p2p
