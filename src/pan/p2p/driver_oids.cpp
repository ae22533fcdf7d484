#include "pan/pelno_adapter.h"

#include "base/trace.h"
#include "pan/p2p/driver_structures.h"
#include "pan/pan_trace.h"

namespace tavrix {
namespace {

constexpr size_t kNoCredentialsSize = 80;
constexpr size_t kDiscoveredListSize = 65000;

void TraceDataLength(const char* operation, size_t payloadSize)
{
    TRACE_INFO("CPelnoAdapter::%s - OID data length %lu\r\n", operation, ULong(sizeof(OID_DATA_HEADER) + payloadSize));
}

} // namespace

Status CPelnoAdapter::P2pOidStatus(const char* operation, const OidResult& result) const
{
    if (result)
        return Status::Success;
    const Status status = GetLastErrorStatus(result);
    TRACE_SEVERE("CPelnoAdapter::%s - Error %lu(%08x)\r\n", operation, ULong(status), ToNumber(status));
    return status;
}

Status CPelnoAdapter::SetP2pOid(const char* operation, Oid oid, ByteSpan payload) const
{
    TraceDataLength(operation, payload.size());
    return P2pOidStatus(operation, m_Driver.SetBytes(oid, payload));
}

// Whatever the driver says to the abort, the credentials are withdrawn.
Status CPelnoAdapter::OidP2pAbortGroupFormation()
{
    SetP2pOid("OidP2pAbortGroupFormation", Oid::P2pAbortGroupFormation);
    return OidP2pCredentialsReady(Bytes(kNoCredentialsSize));
}

Status CPelnoAdapter::OidP2pActivateP2pDevice()
{
    return SetP2pOid("OidP2pActivateP2pDevice", Oid::P2pActivateDevice);
}

Status CPelnoAdapter::OidP2pCredentialsReady(ByteSpan data)
{
    return SetP2pOid("OidP2pCredentialsReady", Oid::P2pCredentialsReady, data);
}

Status CPelnoAdapter::OidP2pStartDevice()
{
    return SetP2pOid("OidP2pStartDevice", Oid::P2pStartDevice);
}

Status CPelnoAdapter::OidP2pModifyP2pIes(ByteSpan structure)
{
    const auto ranges = ReadPadded<PSI_PAN_P2P_MODIFY_IES>(structure);
    return SetP2pOid("OidP2pModifyP2pIes", Oid::P2pModifyElements,
                     Clip(structure, 0, sizeof(ranges) + ranges.DataLength()));
}

Status CPelnoAdapter::OidP2pOpMode(OidType type, P2pRole& mode)
{
    if (type == OidType::Set)
        return SetP2pOid("OidP2pOpMode SET", Oid::P2pOpMode, AsBytes(mode));
    TraceDataLength("OidP2pOpMode QUERY", sizeof(mode));
    const OidResult result = m_Driver.Query(Oid::P2pOpMode, sizeof(mode));
    if (result)
        mode = result.As<P2pRole>();
    return P2pOidStatus("OidP2pOpMode QUERY", result);
}

Status CPelnoAdapter::OidP2pSetActionList(ByteSpan data)
{
    return SetP2pOid("OidP2pSetActionList", Oid::P2pActionList, data);
}

Status CPelnoAdapter::OidP2pSetNetworkConfig(ByteSpan structure)
{
    const auto config = ReadPadded<PSI_PAN_P2P_NETWORK_CONFIG>(structure);
    const ByteSpan data = Clip(structure, sizeof(config));
    const std::pair<const char*, PSI_PAN_RANGE> parts[] = {
        {"  beacon:", config.Elements.Beacon},
        {"response:", config.Elements.ProbeResponse},
        {" request:", config.Elements.ProbeRequest},
        {"  device:", {config.DeviceNameOffset, config.DeviceNameLength}},
    };
    for (const auto& [label, range] : parts)
        TraceHexDump(label, Clip(data, range.Offset, range.Length));
    return SetP2pOid("OidP2pSetNetworkConfig", Oid::P2pNetworkConfig,
                     Clip(structure, 0, sizeof(config) + config.Elements.DataLength() + config.DeviceNameLength));
}

Status CPelnoAdapter::OidP2pWpsSupportedConfigMethods(uint32_t methods)
{
    return SetP2pOid("OidP2pWpsSupportedConfigMethods", Oid::P2pSupportedConfigMethods, AsBytes(methods));
}

Status CPelnoAdapter::OidQueryDeviceList(Bytes& list)
{
    list.clear();
    TraceDataLength("OidQueryDeviceList", kDeviceListQuerySize);
    const OidResult result = m_Driver.Query(Oid::PanDeviceList, kDeviceListQuerySize);
    if (!result)
        return P2pOidStatus("OidQueryDeviceList", result);
    if (result.BlockLength() == 0) {
        TRACE_INFO("CPelnoAdapter::OidQueryDeviceList - successful return, but no data\r\n");
        list.resize(sizeof(uint32_t));
        return Status::Success;
    }
    const ByteSpan answer = Clip(result.Received(), 0, result.BlockLength());
    if (ReadPadded<uint32_t>(answer) > 0 && IsAllZero(Clip(answer, sizeof(uint32_t), sizeof(MacAddress)))) {
        TRACE_SEVERE("CPelnoAdapter::OidQueryDeviceList Wrong pDeviceList\r\n");
        return Status::DriverDataOutOfRange;
    }
    list.assign(answer.begin(), answer.end());
    return Status::Success;
}

Status CPelnoAdapter::OidP2pQueryDeviceList(Bytes& list)
try {
    list.clear();
    TraceDataLength("OidP2pQueryDeviceList", kDiscoveredListSize);
    const OidResult result = m_Driver.Query(Oid::P2pDeviceList, kDiscoveredListSize);
    if (!result)
        return P2pOidStatus("OidP2pQueryDeviceList", result);

    const std::vector<ByteSpan> items = SplitDiscoveryItems(result.Received());
    ByteWriter copy;
    copy.WriteU32Le(static_cast<uint32_t>(items.size()));
    for (const ByteSpan item : items)
        copy.WriteBytes(item);
    list = copy.ToBytes();
    TRACE_INFO("CPelnoAdapter::OidP2pQueryDeviceList - NumberOfItems %lu, dwSize %lu\r\n", ULong(items.size()),
               ULong(list.size()));
    return Status::Success;
} catch (const std::bad_alloc&) {
    TRACE_SEVERE("CPelnoAdapter::OidP2pQueryDeviceList - ERROR allocating m_pLargeOidBuffer failed.\r\n");
    return Status::BufferNotAllocated;
}

} // namespace tavrix
