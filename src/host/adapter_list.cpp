#include "host/adapter_list.h"

#include "base/trace.h"

namespace tavrix {
namespace {

void Notice(const char* text)
{
    EvTraceString(TraceLevel::LogInformation, kNoticeMessageId, text);
}

// Two adapters can report one address, and the calls for one must never reach the other's object.
auto Serves(const ADAPTER_RECORD& record)
{
    return [&record](const AdapterPtr& adapter) {
        const ADAPTER_RECORD& own = adapter->GetAdapterRecord();
        return own.mac == record.mac && own.serviceHandle == record.serviceHandle;
    };
}

} // namespace

void CAdapterList::Add(const AdapterPtr& adapter)
{
    CAutoLock lock(m_Lock);
    Notice("Adding adapters.");
    if (adapter)
        m_Adapters.push_back(adapter);
    Notice(adapter ? "Success: Adding adapters." : "Failure: Adding adapters.");
}

AdapterPtr CAdapterList::Remove(const ADAPTER_RECORD& record)
{
    CAutoLock lock(m_Lock);
    Notice("Removing adapters.");
    if (m_Adapters.empty())
        Notice("Failure adapters.");
    const auto found = std::ranges::find_if(m_Adapters, Serves(record));
    if (found == m_Adapters.end())
        return nullptr;
    AdapterPtr adapter = std::move(*found);
    m_Adapters.erase(found);
    Notice("Success:Removing adapters.");
    return adapter;
}

AdapterPtr CAdapterList::Remove(const CBasicAdapter& adapter)
{
    CAutoLock lock(m_Lock);
    Notice("Removing basic adapters.");
    const auto found = std::ranges::find(m_Adapters, &adapter, &AdapterPtr::get);
    if (found == m_Adapters.end()) {
        Notice("FAILURE:Removing basic adapters.");
        return nullptr;
    }
    AdapterPtr removed = std::move(*found);
    m_Adapters.erase(found);
    Notice("SUCCESS:Removing basic adapters.");
    return removed;
}

std::vector<AdapterPtr> CAdapterList::RemoveAll()
{
    CAutoLock lock(m_Lock);
    Notice("Removing all adapters.");
    auto adapters = std::exchange(m_Adapters, {});
    Notice("Success:Removing all adapters.");
    return adapters;
}

AdapterPtr CAdapterList::FindByRecord(const ADAPTER_RECORD& record) const
{
    CAutoLock lock(m_Lock);
    const auto found = std::ranges::find_if(m_Adapters, Serves(record));
    return found != m_Adapters.end() ? *found : nullptr;
}

AdapterPtr CAdapterList::FindByHandle(HANDLE serviceHandle) const
{
    CAutoLock lock(m_Lock);
    const auto found = std::ranges::find_if(m_Adapters, [&](const AdapterPtr& adapter) {
        return adapter->GetAdapterRecord().serviceHandle == serviceHandle;
    });
    return found != m_Adapters.end() ? *found : nullptr;
}

AdapterPtr CAdapterList::FindByMac(const MacAddress& mac) const
{
    CAutoLock lock(m_Lock);
    const auto found = std::ranges::find_if(
        m_Adapters, [&](const AdapterPtr& adapter) { return adapter->GetAdapterRecord().mac == mac; });
    return found != m_Adapters.end() ? *found : nullptr;
}

std::vector<AdapterPtr> CAdapterList::All() const
{
    CAutoLock lock(m_Lock);
    return m_Adapters;
}

size_t CAdapterList::Count() const
{
    CAutoLock lock(m_Lock);
    return m_Adapters.size();
}

size_t CAdapterList::Count(bool pan) const
{
    CAutoLock lock(m_Lock);
    return std::ranges::count(m_Adapters, pan, &CBasicAdapter::IsPanAdapter);
}

AdapterType CAdapterList::TypeOf(const MacAddress& mac) const
{
    const AdapterPtr adapter = FindByMac(mac);
    return adapter ? adapter->GetAdapterType() : AdapterType::Unsupported;
}

} // namespace tavrix
