#include "sim/driver.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kFirstVendorOid = 0xFF000000;

constexpr size_t kTypeOffset = 4;
constexpr size_t kEnvelopeSize = 8;
constexpr size_t kBlockLengthOffset = 8;
constexpr size_t kMarkerOffset = 14;
constexpr size_t kStatusOffset = 16;
constexpr size_t kVendorDataOffset = 20;

bool IsVendor(uint32_t oid)
{
    return oid >= kFirstVendorOid;
}

size_t DataOffset(uint32_t oid)
{
    return IsVendor(oid) ? kVendorDataOffset : kEnvelopeSize;
}

std::optional<OidRequest> Decode(const Bytes& input)
{
    if (input.size() < kEnvelopeSize || input.size() < DataOffset(input.U32(0)))
        return std::nullopt;
    OidRequest request;
    request.oid = input.U32(0);
    request.type = OidType{input.U16(kTypeOffset)};
    request.data = input.From(DataOffset(request.oid));
    request.raw = input;
    if (IsVendor(request.oid)) {
        request.blockLength = input.U32(kBlockLengthOffset);
        request.marker = input.U16(kMarkerOffset);
    }
    return request;
}

Bytes Encode(const OidRequest& request, const OidReply& reply)
{
    Bytes output = request.raw;
    if (request.type == OidType::Query)
        output.Put(DataOffset(request.oid), Bytes(request.data.size()));
    output.Put(DataOffset(request.oid), reply.data).resize(request.raw.size());
    if (IsVendor(request.oid)) {
        output.PutU32(kBlockLengthOffset, reply.blockLength.value_or(request.blockLength));
        output.PutU32(kStatusOffset, reply.status);
    }
    return output;
}

} // namespace

Driver::Driver(const Mac& mac, IndicationSink sink) : m_Sink(std::move(sink))
{
    Store(kOidEthernetAddress, mac);
    Store(kOidTokenRingAddress, mac);
}

void Driver::Store(uint32_t oid, Bytes data)
{
    const std::lock_guard lock(m_Lock);
    m_State[oid] = std::move(data);
}

Bytes Driver::Stored(uint32_t oid) const
{
    const std::lock_guard lock(m_Lock);
    const auto found = m_State.find(oid);
    return found == m_State.end() ? Bytes() : found->second;
}

void Driver::On(uint32_t oid, Handler handler)
{
    const std::lock_guard lock(m_Lock);
    m_Handlers[oid] = std::move(handler);
}

void Driver::Override(uint32_t oid, const OidReply& fault)
{
    const std::lock_guard lock(m_Lock);
    m_Faults[oid] = fault;
}

OidReply Driver::ServeFromState(const OidRequest& request)
{
    if (request.type == OidType::Query)
        return {.data = Stored(request.oid)};
    if (request.type == OidType::Set)
        Store(request.oid, request.data);
    return {};
}

OidReply Driver::Serve(const OidRequest& request)
{
    std::unique_lock lock(m_Lock);
    const OidReply fault = m_Faults[request.oid];
    const Handler handler = m_Handlers[request.oid];
    lock.unlock();

    if (fault.error || fault.status)
        return fault;
    OidReply reply = handler ? handler(request) : ServeFromState(request);
    if (fault.returnedSize)
        reply.returnedSize = fault.returnedSize;
    return reply;
}

DWORD Driver::Exchange(const Bytes& input, DWORD* outputSize, void* output)
{
    const auto request = Decode(input);
    if (!request || !outputSize)
        return ERROR_INVALID_PARAMETER;

    const OidReply reply = Serve(*request);
    const DWORD written = output ? std::min(*outputSize, static_cast<DWORD>(input.size())) : 0;
    if (reply.error == ERROR_SUCCESS && written)
        std::memcpy(output, Encode(*request, reply).data(), written);
    *outputSize = reply.returnedSize.value_or(reply.error == ERROR_SUCCESS ? written : 0);
    requests.Add(*request);
    return reply.error;
}

void Driver::Indicate(uint16_t code, const Bytes& data)
{
    IndicateRaw(Bytes().AddU16(code).AddU16(static_cast<uint16_t>(data.size())).Add(data));
}

std::vector<OidRequest> Driver::Requests(uint32_t oid) const
{
    return requests.Where([oid](const OidRequest& request) { return request.oid == oid; });
}

std::vector<Bytes> Driver::Sets(uint32_t oid) const
{
    std::vector<Bytes> sets;
    for (const OidRequest& request : Requests(oid)) {
        if (request.type == OidType::Set)
            sets.push_back(request.data);
    }
    return sets;
}

std::optional<OidRequest> Driver::WaitForRequest(uint32_t oid, size_t nth) const
{
    return requests.WaitFor([oid](const OidRequest& request) { return request.oid == oid; }, nth);
}

} // namespace sim
