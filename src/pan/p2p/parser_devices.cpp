#include "pan/p2p/parser.h"

#include "base/trace.h"

namespace tavrix {
namespace {

constexpr size_t kMaxDeviceInfoLength = 256;
// Config methods, primary type and the number of secondary types.
constexpr size_t kDescriptionSize = sizeof(uint16_t) + sizeof(PAN_DEVICE_TYPE) + sizeof(uint8_t);
// Device address, interface address and device capability.
constexpr size_t kClientHeadSize = 2 * sizeof(MacAddress) + sizeof(uint8_t);
constexpr unsigned kInvalidData = 13;

// What a device-info attribute and a client descriptor both end with. False when the name could not be read.
bool ReadDescription(ByteSpan description, PAN_P2P_DEVICE_RECORD& record)
{
    if (description.size() < kDescriptionSize)
        return false;
    ByteReader reader(description);
    record.ConfigMethods = *reader.ReadU16Be();
    const PAN_DEVICE_TYPE primary = *ReadDeviceType(reader);
    record.Category = primary.Category;
    record.SubCategory = primary.SubCategory;

    PAN_SECONDARY_DEVICE_TYPES& secondary = record.SecondaryTypes;
    for (unsigned left = *reader.ReadU8(); left > 0; --left) {
        const auto type = ReadDeviceType(reader);
        if (!type)
            return false;
        if (secondary.Count < kMaxSecondaryDeviceTypes)
            secondary.Types[secondary.Count++] = *type;
    }

    const auto name = CPelnoP2PParser::ProcessAttributeVar(AttributeType::WpsDeviceName, kMaxDeviceNameLength, reader);
    if (name)
        CopyText(record.DeviceName, *name);
    return name.has_value();
}

// Nothing for one that is cut short or has no room for its fixed fields.
std::optional<ByteSpan> ReadClientDescriptor(ByteReader& reader)
{
    const auto length = reader.ReadU8();
    return length >= kClientHeadSize + kDescriptionSize ? reader.ReadBytes(*length) : std::nullopt;
}

} // namespace

std::optional<PAN_P2P_DEVICE_RECORD> CPelnoP2PParser::ProcessP2PDeviceInfoSubElement(ByteSpan attribute)
{
    ByteReader cursor(attribute);
    const auto body = ProcessAttributeVar(AttributeType::P2pDeviceInfo, kMaxDeviceInfoLength, cursor);
    PAN_P2P_DEVICE_RECORD record{};
    if (!body || !ReadDescription(Clip(*body, sizeof(MacAddress)), record))
        return std::nullopt;
    record.DeviceAddress = ReadPadded<MacAddress>(*body);
    record.Role = P2pRole::Device;
    return record;
}

std::optional<std::vector<PAN_P2P_DEVICE_RECORD>> CPelnoP2PParser::ProcessP2PGroupInfoSubElement(ByteSpan attribute)
{
    if (attribute.empty()) {
        TRACE_SEVERE("ProcessP2PGroupInfoSubElement input error- pInBuffer %08x uiInBufferLength %lu pOutBuffer %08x",
                     0u, 0ul, 0u);
        return std::nullopt;
    }
    ByteReader cursor(attribute);
    ByteReader reader(ProcessAttributeVar(AttributeType::P2pGroupInfo, UINT16_MAX, cursor).value_or(ByteSpan()));

    std::vector<PAN_P2P_DEVICE_RECORD> clients;
    bool named = true;
    while (clients.size() < kMaxGroupClients) {
        const auto descriptor = ReadClientDescriptor(reader);
        if (!descriptor)
            break;
        PAN_P2P_DEVICE_RECORD& client = clients.emplace_back();
        client.DeviceAddress = ReadPadded<MacAddress>(*descriptor);
        client.Role = P2pRole::Client;
        named = ReadDescription(Clip(*descriptor, kClientHeadSize), client);
        if (!named)
            TRACE_SEVERE("ProcessP2PGroupInfoSubElement - ProcessAttributeVar failed with %08x", kInvalidData);
    }
    if (!named)
        return std::nullopt;
    return clients;
}

} // namespace tavrix
