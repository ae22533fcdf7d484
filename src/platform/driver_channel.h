#pragma once

#include "base/win32.h"

#include "base/bytes.h"
#include "base/wipe.h"
#include "platform/oid.h"

namespace tavrix {

enum class OidType : uint16_t { Query = 1, Set = 2, Action = 3, Method = 7 };

// What every request to the driver begins with.
struct OID_ENVELOPE {
    Oid Id;
    OidType Type;
    uint16_t Reserved;
};
static_assert(sizeof(OID_ENVELOPE) == 8);

// Follows the envelope of a vendor OID, ahead of the payload.
struct OID_DATA_HEADER {
    uint32_t Length; // Of this header and the payload.
    OidType Type;
    uint16_t ListMarker;
    uint32_t DriverStatus;
};
static_assert(sizeof(OID_DATA_HEADER) == 12 && offsetof(OID_DATA_HEADER, DriverStatus) == 8);

struct OidRequest {
    Oid oid;
    OidType type;
    ByteSpan payload = {};
    size_t payloadSize = 0; // When larger than the payload, zeros fill the rest: room for an answer.
    bool ordinalList = false;
    bool exactLength = false; // Do not raise a block shorter than 16 bytes to that size.
};

// The outcome of one exchange, with the buffer that it used.
class OidResult {
public:
    explicit operator bool() const { return m_Error == ERROR_SUCCESS; }
    // The framework's error or, when that was 0, the status that the driver gave a vendor OID.
    DWORD Error() const { return m_Error; }

    // The whole payload area that the request offered, as the driver left it.
    ByteSpan Data() const { return Clip(m_Buffer, m_DataOffset); }
    // As much of it as the driver says it returned: what a list may be walked in.
    ByteSpan Received() const { return Clip(Clip(m_Buffer, 0, m_ReturnedSize), m_DataOffset); }
    // Counts the envelope and the header, and never exceeds the buffer.
    size_t ReturnedSize() const { return m_ReturnedSize; }
    // The length word of a vendor OID's header, as the driver left it.
    uint32_t BlockLength() const { return ReadPadded<OID_DATA_HEADER>(m_Buffer, sizeof(OID_ENVELOPE)).Length; }

    template <Record T>
    T As(size_t offset = 0) const
    {
        return ReadPadded<T>(Data(), offset);
    }

private:
    friend class DriverChannel;
    OidResult() = default;

    SecretBytes m_Buffer;
    size_t m_DataOffset = 0;
    size_t m_ReturnedSize = 0;
    DWORD m_Error = ERROR_SUCCESS;
};

// The way to one adapter's driver. Each exchange has a buffer of its own, so any thread may use it without a lock.
class DriverChannel {
public:
    explicit DriverChannel(HANDLE serviceHandle) : m_ServiceHandle(serviceHandle) {}

    // Sends a data block: header and payload. A standard OID's set goes without the header but keeps its length, and
    // its query is answered from the start of the block.
    OidResult DeviceIoCtrlQ17NDIS(const OidRequest& request) const;
    // The plain path of standard OIDs: the data follows the envelope directly.
    OidResult SendOidToDriver(Oid oid, OidType type, size_t size, ByteSpan data = {}) const;

    OidResult Query(Oid oid, size_t payloadSize, ByteSpan preset = {}) const
    {
        return DeviceIoCtrlQ17NDIS({oid, OidType::Query, preset, payloadSize});
    }

    OidResult SetBytes(Oid oid, ByteSpan payload) const { return DeviceIoCtrlQ17NDIS({oid, OidType::Set, payload}); }

    template <Record T>
    OidResult Set(Oid oid, const T& payload) const
    {
        return SetBytes(oid, AsBytes(payload));
    }

private:
    OidResult SendVendorOid(Oid oid, OidType type, ByteSpan block) const;
    OidResult Exchange(Oid oid, OidType type, size_t size, ByteSpan data) const;

    HANDLE m_ServiceHandle;
};

} // namespace tavrix
