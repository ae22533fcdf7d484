#include "host/adapter_table.h"

#include <algorithm>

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

bool AdapterTable::Place::Lists(HANDLE serviceHandle) const
{
    return (arriving && arriving->serviceHandle == serviceHandle) ||
           (record && record->inUse && record->serviceHandle == serviceHandle);
}

bool AdapterTable::IsListed(HANDLE serviceHandle) const
{
    CAutoLock lock(m_Lock);
    return IsListedLocked(serviceHandle);
}

bool AdapterTable::IsListedLocked(HANDLE serviceHandle) const
{
    return std::ranges::any_of(m_Places, [&](const Place& place) { return place.Lists(serviceHandle); });
}

AdapterTable::Reservation AdapterTable::Reserve(const RecordPtr& record)
{
    CAutoLock lock(m_Lock);
    if (IsListedLocked(record->serviceHandle))
        return {Reservation::Outcome::Listed};
    for (size_t index = 0; index < m_Places.size(); ++index) {
        TRACE_INFO("NelwaSvc: AddIHVAdapter (%d)", static_cast<int>(index));
        Place& place = m_Places[index];
        if (place.IsFree()) {
            place = {nullptr, record};
            return {Reservation::Outcome::Reserved, index};
        }
    }
    return {Reservation::Outcome::Full};
}

bool AdapterTable::Store(size_t index, RecordPtr record)
{
    CAutoLock lock(m_Lock);
    if (index >= m_Places.size() || m_Places[index].arriving != record)
        return false;
    m_Places[index] = {std::move(record), nullptr};
    return true;
}

void AdapterTable::Erase(HANDLE serviceHandle)
{
    CAutoLock lock(m_Lock);
    for (Place& place : m_Places) {
        if (place.record && place.record->serviceHandle == serviceHandle)
            place.record.reset();
        if (place.arriving && place.arriving->serviceHandle == serviceHandle)
            place.arriving.reset();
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
