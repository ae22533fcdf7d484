#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "base/bytes.h"
#include "base/lock.h"
#include "base/named_objects.h"

namespace tavrix {

// Hands the driver's measurements to the voice tools, through shared sections that each have a data-ready and a
// data-copied event. What an event lacks of its record reads as zeros. The sections are only ever written.
class VowSections {
public:
    void CreateVowSharedMemory();
    void ReleaseVowSharedMemory();

    // The data is dropped unless the consumer has set the copied event since the last time.
    void ProcessVOWNMPRStats(const MacAddress& adapter, ByteSpan data);
    void ProcessVOWNMPRClockStats(const MacAddress& adapter, ByteSpan data);
    void ProcessVOWSnifferStats(const MacAddress& adapter, ByteSpan data);

    // Each has a section for just this event, which a consumer has half a second to take, also one that opens the
    // events only once they exist. That wait runs on a thread of its own, one per kind at a time: an event of the kind
    // that comes meanwhile is dropped.
    void ProcessVOWDLS_Request_Confirm(const MacAddress& adapter, ByteSpan data);
    void ProcessVOWDLS_Teardown_Confirm(const MacAddress& adapter, ByteSpan data);
    void ProcessVOWDLS_Direct(const MacAddress& adapter, ByteSpan data);

private:
    struct Names;
    struct Measurement;
    struct DlsKind;
    class DlsOffer;

    struct Channel {
        static Channel Create(const Names& names, size_t size);

        SharedSection section;
        Event ready;
        Event copied;
    };

    void Offer(const Channel& channel, const Measurement& measurement, ByteSpan record);
    void Deliver(const DlsKind& kind, const MacAddress& adapter, ByteSpan data);

    CQ17CriticalSection m_Lock; // Shut-down may overtake an event.
    Channel m_Nmpr;
    Channel m_Clock;
    Channel m_Sniffer;
    // Set for a DLS kind while an event of it is on offer; shared with the thread that waits for the consumer, which
    // may outlive this object. By record type.
    using DlsOffers = std::array<std::atomic<bool>, 3>;
    const std::shared_ptr<DlsOffers> m_DlsOffered = std::make_shared<DlsOffers>();
};

} // namespace tavrix
