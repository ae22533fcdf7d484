#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/lock.h"
#include "platform/adapter_record.h"

namespace tavrix {

// The records of the adapters that the service announced. Safe from any thread: a stored record never changes, and a
// table that is not open is merely empty. Storing and finding take no memory, so a removal cannot fail for lack of it.
class AdapterTable {
public:
    using RecordPtr = std::shared_ptr<const ADAPTER_RECORD>;

    static constexpr size_t kCapacity = 20;

    void Open();
    void Close();
    bool IsOpen() const;

    // Both also find the record that a failed bind left behind, which is not in use and carries the bind error.
    RecordPtr FindAdapterByHandle(HANDLE serviceHandle) const;
    RecordPtr FindAdapterByMac(const MacAddress& mac) const;

    // In use, or held for an arrival under way. A record that a failed bind left behind is not.
    bool IsListed(HANDLE serviceHandle) const;

    struct Reservation {
        enum class Outcome { Reserved, Full, Listed };

        Outcome outcome;
        size_t index = 0;
    };

    // Holds the first place that is not in use for the record's arrival until Store fills it. Refused when the table is
    // full, and when the handle is listed already: the service announces an adapter once until it removes it.
    Reservation Reserve(const RecordPtr& record);
    // False when the arrival lost its place meanwhile, to a removal of its handle or to the table's close.
    bool Store(size_t index, RecordPtr record);
    // Also ends an arrival of the handle that is still being bound.
    void Erase(HANDLE serviceHandle);

private:
    struct Place {
        RecordPtr record;
        // The record of the arrival that holds the place while it is being bound.
        RecordPtr arriving;

        bool IsFree() const { return !arriving && !(record && record->inUse); }
        bool Lists(HANDLE serviceHandle) const;
    };

    bool IsListedLocked(HANDLE serviceHandle) const;

    RecordPtr Find(const std::function<bool(const ADAPTER_RECORD&)>& matches) const;

    mutable CQ17CriticalSection m_Lock;
    std::vector<Place> m_Places;
};

} // namespace tavrix
