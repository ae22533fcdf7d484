#include "pan/p2p/driver_structures.h"

#include "base/byte_stream.h"
#include "base/lookup.h"
#include "base/trace.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

struct StructureSize {
    DriverStructure structure;
    const char* name;
    ULong used;
    ULong declared;
};

constexpr StructureSize kStructureSizes[] = {
    {DriverStructure::ModifyIes, "PSI_PAN_P2P_MODIFY_IES", 33, 36},
    {DriverStructure::NetworkConfig, "PSI_PAN_P2P_NETWORK_CONFIG", 381, 384},
    {DriverStructure::ActionList, "PSI_PAN_ACTION_LIST_DATA", 21, 24},
    {DriverStructure::GoNegotiation, "PSI_PAN_P2P_GO_NEGOTIATION_DATA", 66, 68},
    {DriverStructure::InvitationRequest, "PSI_PAN_P2P_INVITATION_REQUEST_DATA", 10, 12},
    {DriverStructure::GoNegotiationComplete, "PSI_PAN_P2P_GO_NEGOTIATION_COMPLETE_DATA", 45, 48},
};

#pragma pack(push, 2)
struct PAN_NETWORK_REQUEST {
    uint32_t SsidLength;
    std::array<uint8_t, kMaxGroupSsidLength> Ssid;
    uint32_t Reserved1;
    uint32_t PairCount;
    PAN_SECURITY_PAIR Pairs[kMaxSecurityPairs];
    uint32_t Reserved2;
    uint32_t GroupMode;
    uint16_t Channel;
    uint16_t Reserved3;
    P2pRole Mode;
    uint32_t WithoutTimeout;
    uint8_t Reserved4[8];
    MacAddress Address;
};
#pragma pack(pop)
static_assert(sizeof(PAN_NETWORK_REQUEST) == 334 && offsetof(PAN_NETWORK_REQUEST, GroupMode) == 304);

// From the clients' codes to the driver's. Every other code becomes 0: the first group mode, open authentication, no
// cipher.
constexpr Mapping<uint32_t, uint32_t> kGroupModes[] = {{2, 1}, {3, 2}};
constexpr Mapping<uint32_t, uint32_t> kAuthentications[] = {
    {4, 4}, // WPA-PSK
    {6, 7}, // WPA2-PSK
};
constexpr Mapping<uint32_t, uint32_t> kCiphers[] = {
    {2, 1}, // WEP-40
    {3, 5}, // WEP-104
    {6, 2}, // TKIP
    {7, 4}, // CCMP
};

PSI_PAN_RANGE Append(ByteWriter& data, const char* name, ByteSpan part)
{
    const PSI_PAN_RANGE range{static_cast<uint32_t>(data.Size()), static_cast<uint32_t>(part.size())};
    TRACE_INFO("CPelnoAdapter::PrepareOidBuffer - %s: length %lu, offset %lu\r\n", name, ULong(range.Length),
               ULong(range.Offset));
    data.WriteBytes(part);
    return range;
}

PSI_PAN_P2P_MODIFY_IES AppendElements(ByteWriter& data, const AdvertisedElements& elements)
{
    return {Append(data, "beacon", elements.beacon), Append(data, "probe response", elements.probeResponse),
            Append(data, "probe request", elements.probeRequest), Append(data, "device info", elements.deviceInfo)};
}

Bytes Assemble(DriverStructure structure, ByteSpan fixedPart, ByteSpan data)
{
    return ByteWriter()
        .WriteBytes(fixedPart)
        .WriteBytes(data)
        .WriteZeros(GetSizeOf(structure) - fixedPart.size())
        .ToBytes();
}

} // namespace

size_t GetSizeOf(DriverStructure structure)
{
    const auto size = std::ranges::find(kStructureSizes, structure, &StructureSize::structure);
    if (size == std::end(kStructureSizes)) {
        TRACE_SEVERE("CPelnoAdapter::GetSizeOf - Unexpected struct ID %lu\r\n", ULong(structure));
        return 0;
    }
    TRACE_INFO("CPelnoAdapter::GetSizeOf - %s: %lu, declared %lu\r\n", size->name, size->used, size->declared);
    return size->used;
}

Bytes BuildModifyIes(const AdvertisedElements& elements)
{
    ByteWriter data;
    const PSI_PAN_P2P_MODIFY_IES ranges = AppendElements(data, elements);
    return Assemble(DriverStructure::ModifyIes, AsBytes(ranges), data.Written());
}

Bytes BuildNetworkConfig(PSI_PAN_P2P_NETWORK_CONFIG config, const AdvertisedElements& elements)
{
    ByteWriter data;
    config.Elements = AppendElements(data, elements);
    const PSI_PAN_RANGE name = Append(data, "device name", elements.deviceName);
    config.DeviceNameOffset = name.Offset;
    config.DeviceNameLength = name.Length;
    return Assemble(DriverStructure::NetworkConfig, AsBytes(config), data.Written());
}

std::optional<NetworkRequest> ReadNetworkRequest(ByteSpan data)
{
    const auto request = ReadAt<PAN_NETWORK_REQUEST>(data);
    if (!request || request->SsidLength > kMaxGroupSsidLength || request->PairCount > kMaxSecurityPairs)
        return std::nullopt;

    PSI_PAN_P2P_NETWORK_CONFIG config{};
    config.SsidLength = request->SsidLength;
    CopyBytes(config.Ssid, Clip(request->Ssid, 0, request->SsidLength));
    config.GroupMode = Lookup(kGroupModes, request->GroupMode).value_or(0);
    config.Channel = request->Channel;
    config.PairCount = request->PairCount;
    for (size_t i = 0; i < config.PairCount; ++i) {
        config.Pairs[i] = {Lookup(kAuthentications, request->Pairs[i].Authentication).value_or(0),
                           Lookup(kCiphers, request->Pairs[i].Cipher).value_or(0)};
    }
    config.ElementsFollow = true;
    config.DeviceAddress = config.SecondAddress = request->Address;
    return NetworkRequest{config, request->Mode, request->WithoutTimeout != 0};
}

PSI_PAN_P2P_NETWORK_CONFIG DeviceModeConfig(const MacAddress& address)
{
    PSI_PAN_P2P_NETWORK_CONFIG config{};
    config.SsidLength = static_cast<uint32_t>(CopyBytes(config.Ssid, TextBytes("DIRECT-")));
    config.PairCount = 1;
    config.ElementsFollow = true;
    config.DeviceAddress = address;
    return config;
}

} // namespace tavrix
