#include "pan/p2p/probe_request.h"

#include "base/text.h"
#include "pan/p2p/attributes.h"

namespace tavrix {
namespace {

constexpr PAN_DEVICE_TYPE kMakerDeviceType = {1, 1, {0x00, 0x3C, 0x5A, 0xE0}};
constexpr size_t kItemScanStep = 4;
constexpr uint16_t kAssociationSucceeded = 1;

struct NamingItem {
    uint8_t header[4];
    MacAddress adapter;
    std::array<uint8_t, 4> value;
    std::array<uint8_t, 2> tail;
};
static_assert(sizeof(NamingItem) == 16);

// An item is looked for at every fourth byte, whatever the length of the one before it.
std::optional<NamingItem> FindNamingItem(ByteSpan extension, const MacAddress& adapter)
{
    if (ReadAt<Suite>(extension) != kMakersWpsExtension)
        return std::nullopt;
    const ByteSpan items = Clip(extension, sizeof(kMakersWpsExtension));
    for (size_t offset = 0; const auto item = ReadAt<NamingItem>(items, offset); offset += kItemScanStep) {
        const AttributeHeader header = PeekAttributeHeader(item->header, ElementKind::Wps);
        if (offset + header.length > extension.size())
            break;
        if (header.type == kNamesAdapterItem && item->adapter == adapter)
            return item;
    }
    return std::nullopt;
}

bool ListsMakerDeviceType(ByteSpan types)
{
    ByteReader reader(types);
    while (const auto type = ReadDeviceType(reader)) {
        if (*type == kMakerDeviceType)
            return true;
    }
    return false;
}

void Apply(const Attribute& attribute, const MacAddress& adapter, ProbeRequest& request)
{
    _TAVRIX_PAN_DISCOVERY_DEVICE_DATA& device = request.device;
    switch (attribute.type) {
    case AttributeType::WpsAssociationState:
        device.associated = BigEndianU16(attribute.body) == kAssociationSucceeded;
        break;
    case AttributeType::WpsConfigMethods:
        device.configMethods = BigEndianU16(attribute.body);
        break;
    case AttributeType::WpsDeviceName:
        CopyText(device.name, attribute.body);
        break;
    case AttributeType::WpsRfBands:
        device.rfBands = ReadPadded<uint8_t>(attribute.body);
        break;
    case AttributeType::WpsVendorExtension:
        if (const auto item = FindNamingItem(attribute.body, adapter)) {
            request.naming.emplace();
            request.naming->ItemValue = item->value;
            request.naming->ItemTail = item->tail;
        }
        break;
    case AttributeType::WpsPrimaryDeviceType:
        if (ByteReader reader(attribute.body); const auto type = ReadDeviceType(reader)) {
            device.category = type->Category;
            device.subCategory = type->SubCategory;
        }
        break;
    case AttributeType::WpsSecondaryDeviceTypes:
        request.isMakerDevice = request.isMakerDevice || ListsMakerDeviceType(attribute.body);
        break;
    default:
        break;
    }
}

} // namespace

ProbeRequest ParseWscIE(const MacAddress& adapter, const MacAddress& sender, ByteSpan elements)
{
    ProbeRequest request;
    request.device.address = sender;
    for (const ByteSpan element : FindVendorElements(elements, ElementKind::Wps)) {
        request.device.speaksWps = true;
        ByteReader reader(AttributeArea(element));
        while (const auto attribute = ReadAttribute(reader, ElementKind::Wps))
            Apply(*attribute, adapter, request);
    }
    if (request.naming) {
        request.naming->Peer = sender;
        CopyText(request.naming->DeviceName, TextOf(request.device.name));
    }
    return request;
}

} // namespace tavrix
