#include "pan/connected_devices.h"

#include "base/trace.h"
#include "pan/p2p/parser.h"

namespace tavrix {
namespace {

constexpr size_t kMinAssociationRequestSize = 30;

// The driver's entry ends in one byte that stands for the extension, and three of padding.
size_t PaddingAfter(ByteSpan extension)
{
    return extension.empty() ? 4 : 3;
}

} // namespace

std::vector<DriverDevice> SplitConnectedDevices(ByteSpan driverList)
{
    ByteReader reader(driverList);
    const uint32_t count = reader.ReadU32Le().value_or(0);
    std::vector<DriverDevice> devices;
    while (devices.size() < count) {
        const auto entry = reader.Read<PAN_DRIVER_DEVICE_ENTRY>();
        const auto extension = entry ? reader.ReadBytes(entry->ExtensionLength) : std::nullopt;
        if (!extension)
            break;
        devices.push_back({*entry, *extension});
        if (!reader.Skip(PaddingAfter(*extension)))
            break;
    }
    return devices;
}

void TraceWalkedSize(std::span<const DriverDevice> devices)
{
    size_t size = 0;
    for (const auto& [entry, extension] : devices)
        size += sizeof(entry) + extension.size() + PaddingAfter(extension);
    TRACE_INFO("PelnoAdapter: GetDeviceList - Data size received from Driver %d. \n", static_cast<int>(size));
}

bool ProcessAssociationFrames(PAN_CONNECTED_DEVICE_ENTRY& entry, ByteSpan associationRequest)
{
    using Parser = CPelnoP2PParser;
    if (associationRequest.size() < kMinAssociationRequestSize) {
        TRACE_FAILURE("CPelnoAdapter::ProcessAssociationFrames - incoming buffer too small\r\n");
        return false;
    }
    const ElementList elements =
        Parser::ProcessP2PFrameAndFindP2PIEs(associationRequest, FrameKind::AssociationRequest);
    if (elements.empty())
        TRACE_INFO("CPelnoAdapter::ProcessAssociationFrames - No P2P IEs found\r\n");
    const Bytes attributes = Parser::ExtractAttributesFromIes(elements);
    const auto attribute = Parser::LocateSubelement(attributes, AttributeType::P2pDeviceInfo);
    if (!attribute) {
        TRACE_FAILURE("CPelnoAdapter::ProcessAssociationFrames - P2P_ATTR_TYPE_DEVICE_INFO not found\r\n");
        return false;
    }

    const auto device = Parser::ProcessP2PDeviceInfoSubElement(attribute->whole);
    entry.Information = device ? P2pInformation::Read : P2pInformation::Unreadable;
    if (device) {
        entry.DeviceAddress = device->DeviceAddress;
        entry.Category = device->Category;
        entry.SubCategory = device->SubCategory;
        CopyText(entry.DeviceName, TextOf(device->DeviceName));
        entry.ConfigMethods = device->ConfigMethods;
        entry.SecondaryTypes = device->SecondaryTypes;
    }
    return true;
}

} // namespace tavrix
