#include "platform/driver_channel.h"

#include "base/trace.h"
#include "platform/framework.h"

namespace tavrix {
namespace {

constexpr size_t kMinimumBlockSize = 16;
constexpr DWORD kNoFrameworkFunction = ERROR_PROC_NOT_FOUND;

SecretBytes BuildDataBlock(const OidRequest& request)
{
    size_t size = sizeof(OID_DATA_HEADER) + std::max(request.payloadSize, request.payload.size());
    if (!request.exactLength)
        size = std::max(size, kMinimumBlockSize);

    SecretBytes block(size);
    WriteAt(block, 0, OID_DATA_HEADER{static_cast<uint32_t>(size), request.type, request.ordinalList, 0});
    CopyBytes(MutableByteSpan(block).subspan(sizeof(OID_DATA_HEADER)), request.payload);
    return block;
}

const char* TypeName(OidType type)
{
    return type == OidType::Set ? "Set" : "Get";
}

} // namespace

OidResult DriverChannel::DeviceIoCtrlQ17NDIS(const OidRequest& request) const
{
    const SecretBytes block = BuildDataBlock(request);
    if (IsVendorOid(request.oid))
        return SendVendorOid(request.oid, request.type, block);
    const size_t start = request.type == OidType::Set ? sizeof(OID_DATA_HEADER) : 0;
    return SendOidToDriver(request.oid, request.type, block.size(), Clip(block, start));
}

OidResult DriverChannel::SendOidToDriver(Oid oid, OidType type, size_t size, ByteSpan data) const
{
    const int dataSize = static_cast<int>(size);
    DebugPrint("NelwaSvc: OID : 0x%x Type: %s Buffer Size:%d Data Size:%d\n", ToNumber(oid), TypeName(type),
               static_cast<int>(size + sizeof(OID_ENVELOPE)), dataSize);

    OidResult result = Exchange(oid, type == OidType::Set ? OidType::Set : OidType::Query, size, data);
    if (result && type != OidType::Set) {
        DebugPrint("NelwaSvc: 0x%x Returned Buffer Size:%d Data Size:%d\n", ToNumber(oid),
                   static_cast<int>(result.ReturnedSize()), dataSize);
    }
    // The list of networks fails as a matter of course while a scan is running.
    if (!result && oid != Oid::BssList && g_Dot11ExtAPIs.Dot11ExtNicSpecificExtension) {
        TraceDebugString("NelwaSvc: (1) Failed to send OID 0x%x to driver. Error - %d\n", ToNumber(oid),
                         static_cast<int>(result.Error()));
    }
    return result;
}

OidResult DriverChannel::SendVendorOid(Oid oid, OidType type, ByteSpan block) const
{
    DebugPrint("DeviceIoCtrlQ17NDIS: OID : 0x%x Type: %s Buffer Size:%d Data Size:%d\n", ToNumber(oid), TypeName(type),
               static_cast<int>(block.size() + sizeof(OID_ENVELOPE)), static_cast<int>(block.size()));

    OidResult result = Exchange(oid, type, block.size(), block);
    const uint32_t driverStatus = result.As<OID_DATA_HEADER>().DriverStatus;
    result.m_DataOffset += sizeof(OID_DATA_HEADER);

    if (!g_Dot11ExtAPIs.Dot11ExtNicSpecificExtension) {
        TraceDebugString("DeviceIoCtrlQ17NDIS - g_Dot11ExtAPIs.Dot11ExtNicSpecificExtension is NULL\r\n");
    } else if (!result) {
        TraceDebugString("DeviceIoCtrlQ17NDIS: (2) Failed to send OID 0x%x to driver. Error - %d\n", ToNumber(oid),
                         static_cast<int>(result.Error()));
        TraceDebugString("DeviceIoCtrlQ17NDIS - Dot11ExtNicSpecificExtension failed (%lu)\r\n", result.Error());
    } else if (driverStatus != 0) {
        result.m_Error = driverStatus;
        TraceDebugString("DeviceIoCtrlQ17NDIS - Unexpected failure (%lu)\r\n", result.Error());
    }
    return result;
}

OidResult DriverChannel::Exchange(Oid oid, OidType type, size_t size, ByteSpan data) const
{
    OidResult result;
    SecretBytes& buffer = result.m_Buffer;
    buffer.resize(sizeof(OID_ENVELOPE) + size);
    result.m_DataOffset = sizeof(OID_ENVELOPE);
    WriteAt(buffer, 0, OID_ENVELOPE{oid, type, 0});
    CopyBytes(MutableByteSpan(buffer).subspan(sizeof(OID_ENVELOPE)), data);

    const auto send = g_Dot11ExtAPIs.Dot11ExtNicSpecificExtension;
    const auto bufferSize = static_cast<DWORD>(buffer.size());
    DWORD returned = bufferSize;
    result.m_Error =
        send ? send(m_ServiceHandle, bufferSize, buffer.data(), &returned, buffer.data()) : kNoFrameworkFunction;
    result.m_ReturnedSize = result ? std::min(returned, bufferSize) : 0;
    return result;
}

} // namespace tavrix
