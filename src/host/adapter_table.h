#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "base/lock.h"
#include "platform/adapter_record.h"

namespace tavrix {

// The records of the adapters that the service announced. Safe from any thread: it hands out copies, and a table that
// is not open is merely empty.
class AdapterTable {
public:
    static constexpr size_t kCapacity = 20;

    void Open();
    void Close();
    bool IsOpen() const;

    // Both also find the record that a failed bind left behind, which is not in use and carries the bind error.
    std::optional<ADAPTER_RECORD> FindAdapterByHandle(HANDLE serviceHandle) const;
    std::optional<ADAPTER_RECORD> FindAdapterByMac(const MacAddress& mac) const;

    // Holds the first place that is not in use until Store fills it. Nothing when the table is full.
    std::optional<size_t> Reserve();
    void Store(size_t index, const ADAPTER_RECORD& record);
    void Erase(HANDLE serviceHandle);

private:
    struct Place {
        std::optional<ADAPTER_RECORD> record;
        bool reserved = false;
    };

    std::optional<ADAPTER_RECORD> Find(const std::function<bool(const ADAPTER_RECORD&)>& matches) const;

    mutable CQ17CriticalSection m_Lock;
    std::vector<Place> m_Places;
};

} // namespace tavrix
