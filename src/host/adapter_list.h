#pragma once

#include <memory>
#include <vector>

#include "adapters/basic_adapter.h"

namespace tavrix {

using AdapterPtr = std::shared_ptr<CBasicAdapter>;

// The adapter objects in the order of their arrival. Whatever it hands out is shared, so an object outlives its removal
// for as long as anyone is calling into it; and no adapter is called or destroyed under the list lock.
class CAdapterList {
public:
    void Add(const AdapterPtr& adapter);
    // Both give up their objects to the caller.
    AdapterPtr Remove(const ADAPTER_RECORD& record);
    AdapterPtr Remove(const CBasicAdapter& adapter);
    std::vector<AdapterPtr> RemoveAll();

    AdapterPtr FindByRecord(const ADAPTER_RECORD& record) const;
    AdapterPtr FindByHandle(HANDLE serviceHandle) const;
    AdapterPtr FindByMac(const MacAddress& mac) const;
    std::vector<AdapterPtr> All() const;

    size_t Count() const;
    size_t Count(bool pan) const;
    AdapterType TypeOf(const MacAddress& mac) const;

private:
    CQ17CriticalSection& m_Lock = AdapterListLock();
    std::vector<AdapterPtr> m_Adapters;
};

} // namespace tavrix
