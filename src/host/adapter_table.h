#pragma once

#include <functional>
#include <memory>
#include <optional>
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

    // Holds the first place that is not in use until Store fills it. Nothing when the table is full.
    std::optional<size_t> Reserve();
    void Store(size_t index, RecordPtr record);
    void Erase(HANDLE serviceHandle);

private:
    struct Place {
        RecordPtr record;
        bool reserved = false;
    };

    RecordPtr Find(const std::function<bool(const ADAPTER_RECORD&)>& matches) const;

    mutable CQ17CriticalSection m_Lock;
    std::vector<Place> m_Places;
};

} // namespace tavrix
