#include "host/adapter_table.h"

#include "base/trace.h"

namespace tavrix {

void AdapterTable::Open()
{
    CAutoLock lock(m_Lock);
    m_Places.assign(kCapacity, {});
}

void AdapterTable::Close()
{
    CAutoLock lock(m_Lock);
    for (const Place& place : std::exchange(m_Places, {})) {
        if (place.record)
            place.record->handleGate.Close();
    }
}

bool AdapterTable::IsOpen() const
{
    CAutoLock lock(m_Lock);
    return !m_Places.empty();
}

AdapterTable::RecordPtr AdapterTable::FindAdapterByHandle(HANDLE serviceHandle) const
{
    return Find([&](const ADAPTER_RECORD& record) { return record.serviceHandle == serviceHandle; });
}

AdapterTable::RecordPtr AdapterTable::FindAdapterByMac(const MacAddress& mac) const
{
    return Find([&](const ADAPTER_RECORD& record) { return record.mac == mac; });
}

std::optional<size_t> AdapterTable::Reserve()
{
    CAutoLock lock(m_Lock);
    for (size_t index = 0; index < m_Places.size(); ++index) {
        TRACE_INFO("NelwaSvc: AddIHVAdapter (%d)", static_cast<int>(index));
        Place& place = m_Places[index];
        if (!place.reserved && !(place.record && place.record->inUse)) {
            place = {nullptr, true};
            return index;
        }
    }
    return std::nullopt;
}

void AdapterTable::Store(size_t index, RecordPtr record)
{
    CAutoLock lock(m_Lock);
    if (index < m_Places.size() && m_Places[index].reserved)
        m_Places[index] = {std::move(record), false};
}

void AdapterTable::Erase(HANDLE serviceHandle)
{
    CAutoLock lock(m_Lock);
    for (Place& place : m_Places) {
        if (place.record && place.record->serviceHandle == serviceHandle)
            place.record.reset();
    }
}

AdapterTable::RecordPtr AdapterTable::Find(const std::function<bool(const ADAPTER_RECORD&)>& matches) const
{
    CAutoLock lock(m_Lock);
    for (const Place& place : m_Places) {
        if (place.record && matches(*place.record))
            return place.record;
    }
    return nullptr;
}

} // namespace tavrix
