#pragma once

#include "sim/bytes.h"
#include "sim/log.h"
#include "sim/parts.h"

#include <functional>
#include <map>

namespace sim {

inline constexpr uint32_t kOidMediaInUse = 0x00010104;
inline constexpr uint32_t kOidEthernetAddress = 0x01010102;
inline constexpr uint32_t kOidTokenRingAddress = 0x02010102;
inline constexpr uint32_t kOidPanInterface = 0xFF10020A;

enum class OidType : uint16_t { Query = 1, Set = 2, Action = 3 };

struct OidRequest {
    uint32_t oid = 0;
    OidType type = OidType::Query;
    // What follows the envelope and, for a vendor OID, its header. A query's answer can be as long as this.
    Bytes data;
    // The vendor header's length field and list marker; 0 for a standard OID.
    uint32_t blockLength = 0;
    uint16_t marker = 0;
    // Everything the driver was handed, from the envelope on.
    Bytes raw;
};

struct OidReply {
    // Written over the request's data and cut to its size. The rest of a query's data is zeroed.
    Bytes data = {};
    // The vendor header's driver status.
    uint32_t status = 0;
    // What the transport returns. Nothing is written when it fails.
    DWORD error = ERROR_SUCCESS;
    // The size to report, and the vendor header's length field, where they are to differ from the request's.
    std::optional<DWORD> returnedSize = {};
    std::optional<uint32_t> blockLength = {};
};

// One adapter's driver. Left alone it stores what is set, per OID, and answers queries from that, else with zeroes.
class Driver {
public:
    using Handler = std::function<OidReply(const OidRequest&)>;
    using IndicationSink = std::function<void(const Bytes&)>;

    Driver(const Mac& mac, IndicationSink sink);

    void Store(uint32_t oid, Bytes data);
    Bytes Stored(uint32_t oid) const;

    // Serves an OID in place of the stored state, on the DLL's thread and under no lock. An empty handler removes it.
    void On(uint32_t oid, Handler handler);
    // What an OID without a handler gets, for handlers that only add to it.
    OidReply ServeFromState(const OidRequest& request);
    // State with handlers of its own, such as a list of networks: a class built from the driver on first use.
    template <class T>
    T& Part()
    {
        return m_Parts.Get<T>(*this);
    }

    // These hold, ahead of any handler, until Heal.
    void FailTransport(uint32_t oid, DWORD error = ERROR_GEN_FAILURE) { Override(oid, {.error = error}); }
    void FailWithStatus(uint32_t oid, uint32_t status = 1) { Override(oid, {.status = status}); }
    void LieAboutSize(uint32_t oid, DWORD size) { Override(oid, {.returnedSize = size}); }
    void Heal(uint32_t oid) { Override(oid, {}); }

    // A NIC-specific notification, delivered on the calling thread.
    void Indicate(uint16_t code, const Bytes& data = {});
    // The same with a header of the caller's making.
    void IndicateRaw(const Bytes& record) { m_Sink(record); }

    std::vector<OidRequest> Requests(uint32_t oid) const;
    // The data of each set of this OID.
    std::vector<Bytes> Sets(uint32_t oid) const;
    std::optional<OidRequest> WaitForRequest(uint32_t oid, size_t nth = 1) const;

    // Logged once served.
    Log<OidRequest> requests;

    // The service's NIC-specific extension.
    DWORD Exchange(const Bytes& input, DWORD* outputSize, void* output);

private:
    void Override(uint32_t oid, const OidReply& fault);
    OidReply Serve(const OidRequest& request);

    const IndicationSink m_Sink;
    mutable std::mutex m_Lock;
    std::map<uint32_t, Bytes> m_State;
    std::map<uint32_t, Handler> m_Handlers;
    std::map<uint32_t, OidReply> m_Faults;
    Parts m_Parts;
};

} // namespace sim
