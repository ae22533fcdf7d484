#include "pan/p2p/parser.h"

#include "base/text.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

constexpr size_t kMaxAttributeArea = UINT8_MAX - sizeof(Suite);
constexpr uint8_t kWpsVersion = 0x10;
constexpr PAN_DEVICE_TYPE kPrimaryDeviceType = {kComputerCategory, kPcSubCategory, {0x00, 0x50, 0xF2, 0x04}};

// The callers see to it that the lengths fit their fields.
Bytes BuildElement(ElementKind kind, ByteSpan attributes)
{
    ByteWriter element;
    element.Write(ScanElementId::Vendor).WriteU8(static_cast<uint8_t>(sizeof(Suite) + attributes.size()));
    return element.Write(PrefixOf(kind)).WriteBytes(attributes).ToBytes();
}

Bytes BuildAttribute(AttributeType type, ByteSpan body)
{
    const auto length = static_cast<uint16_t>(body.size());
    ByteWriter attribute;
    if (KindOf(type) == ElementKind::P2p)
        attribute.WriteU8(static_cast<uint8_t>(type)).WriteU16Le(length);
    else
        attribute.WriteU16Be(ToNumber(type)).WriteU16Be(length);
    return attribute.WriteBytes(body).ToBytes();
}

Bytes BuildWpsElement(AttributeType type, uint16_t value)
{
    ByteWriter attributes;
    attributes.WriteBytes(BuildAttribute(AttributeType::WpsVersion, AsBytes(kWpsVersion)));
    attributes.WriteBytes(BuildAttribute(type, ByteWriter().WriteU16Be(value).Written()));
    return BuildElement(ElementKind::Wps, attributes.Written());
}

} // namespace

std::optional<Bytes> CPelnoP2PParser::ConstructP2PIE(ByteSpan attributes)
{
    if (attributes.size() > kMaxAttributeArea)
        return std::nullopt;
    Bytes element = BuildElement(ElementKind::P2p, attributes);
    TraceHexDump("CPelnoP2PParser::ConstructP2PIE:", element);
    return element;
}

Bytes CPelnoP2PParser::ConstructP2PIEForDeviceInfo(const PAN_SECONDARY_DEVICE_TYPES& types, const MacAddress& address,
                                                   std::string_view name)
{
    Bytes element = ConstructP2PIE(ConstructP2PDeviceInfoSubElement(types, address, name)).value();
    TraceHexDump("CPelnoP2PParser::ConstructP2PIEForDeviceInfo:", element);
    return element;
}

Bytes CPelnoP2PParser::ConstructP2PDeviceInfoSubElement(const PAN_SECONDARY_DEVICE_TYPES& types,
                                                        const MacAddress& address, std::string_view name)
{
    ByteWriter body;
    body.Write(address).WriteU16Be(kSupportedConfigMethods);
    WriteDeviceType(body, kPrimaryDeviceType);
    body.WriteU8(static_cast<uint8_t>(types.Used().size()));
    for (const PAN_DEVICE_TYPE& type : types.Used())
        WriteDeviceType(body, type);
    body.WriteBytes(BuildAttribute(AttributeType::WpsDeviceName, TextBytes(name.substr(0, kMaxDeviceNameLength))));

    Bytes attribute = BuildAttribute(AttributeType::P2pDeviceInfo, body.Written());
    TraceHexDump("CPelnoP2PParser::ConstructP2PDeviceInfoSubElement:", attribute);
    return attribute;
}

Bytes CPelnoP2PParser::ConstructP2PGroupIDSubElement(const MacAddress& groupOwner, std::string_view ssid)
{
    ByteWriter body;
    body.Write(groupOwner).WriteBytes(TextBytes(ssid.substr(0, kMaxGroupSsidLength)));
    return BuildAttribute(AttributeType::P2pGroupId, body.Written());
}

std::optional<Bytes> CPelnoP2PParser::ConstructWPSAttribute(AttributeType type, ByteSpan body)
{
    if (body.empty() || body.size() > UINT16_MAX)
        return std::nullopt;
    return BuildAttribute(type, body);
}

std::optional<Bytes> CPelnoP2PParser::ConstructWPSDeviceNameSubElement(std::string_view name)
{
    if (name.size() > kMaxDeviceNameLength)
        return std::nullopt;
    return ConstructWPSAttribute(AttributeType::WpsDeviceName, TextBytes(name));
}

Bytes CPelnoP2PParser::ConstructWPSIEForProvisionDiscovery(uint8_t configMethod)
{
    return BuildWpsElement(AttributeType::WpsConfigMethods, configMethod);
}

Bytes CPelnoP2PParser::ConstructWPSIEForGONegotiation(uint8_t passwordId)
{
    return BuildWpsElement(AttributeType::WpsDevicePasswordId, passwordId);
}

} // namespace tavrix
