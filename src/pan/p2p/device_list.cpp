#include "pan/p2p/device_list.h"

#include "base/thread.h"
#include "platform/provider.h"

namespace tavrix {

struct CDeviceList::State : std::enable_shared_from_this<State> {
    State(uint32_t staleAfter, uint32_t agingPeriod) : staleAfterMs(staleAfter), agingPeriodMs(agingPeriod) {}

    template <typename Predicate>
    bool RemoveFirst(Predicate matches)
    {
        CAutoLock guard(lock);
        const auto found = std::ranges::find_if(devices, matches);
        if (found == devices.end())
            return false;
        devices.erase(found);
        return true;
    }

    void Append(const Device& device)
    {
        CAutoLock guard(lock);
        if (devices.size() == kMaxDevices)
            devices.erase(devices.begin());
        devices.push_back(device);
    }

    void RemoveStale()
    {
        const uint64_t now = GetTickCount64();
        RemoveFirst([&](const Device& device) { return now > device.lastSeenMs + staleAfterMs; });
    }

    void ArmTimer(uint64_t delayMs)
    {
        timer.Start(static_cast<DWORD>(delayMs), Timer::Repeat::Once,
                    [list = weak_from_this()] { OnAgingTimer(list); });
    }

    const uint32_t staleAfterMs;
    const uint32_t agingPeriodMs;
    CQ17CriticalSection lock;
    std::vector<Device> devices;
    uint64_t agingDueMs = 0;
    Timer timer;
};

CDeviceList::CDeviceList(uint32_t staleAfterMs, uint32_t agingPeriodMs)
    : m_State(std::make_shared<State>(staleAfterMs, agingPeriodMs))
{
}

void CDeviceList::AddDevice(const MacAddress& adapter, ByteSpan payload)
{
    const auto event = ReadAt<PAN_PROBE_EVENT>(payload);
    if (!event)
        return;
    ProbeRequest request = ParseWscIE(adapter, event->Sender, Clip(payload, sizeof(*event), event->FrameLength));
    if (request.naming)
        PulseTavrixNelwaEvent(adapter, ProviderEvent::WpsPeerNamesAdapter, AsBytes(*request.naming));

    CAutoLock lock(m_State->lock);
    RemoveDevice(event->Sender);
    RemoveStaleDevices();
    request.device.lastSeenMs = GetTickCount64();
    request.device.driverWord = event->DriverWord;
    if (request.isMakerDevice)
        m_State->Append(request.device);

    // Probe requests come in floods, so each only moves the due time and leaves a running timer as it is.
    m_State->agingDueMs = request.device.lastSeenMs + m_State->agingPeriodMs;
    if (!m_State->timer.IsStarted())
        m_State->ArmTimer(m_State->agingPeriodMs);
}

bool CDeviceList::RemoveDevice(const MacAddress& address)
{
    return m_State->RemoveFirst([&](const Device& device) { return device.address == address; });
}

void CDeviceList::RemoveStaleDevices()
{
    m_State->RemoveStale();
}

std::vector<CDeviceList::Device> CDeviceList::Devices() const
{
    CAutoLock lock(m_State->lock);
    return m_State->devices;
}

void CDeviceList::OnAgingTimer(const std::weak_ptr<State>& list)
{
    const auto state = list.lock();
    if (!state)
        return;
    CAutoLock lock(state->lock);
    const uint64_t now = GetTickCount64();
    if (now >= state->agingDueMs) {
        state->RemoveStale();
        state->agingDueMs = now + state->agingPeriodMs;
    }
    if (state->devices.empty())
        state->timer.Stop();
    else
        state->ArmTimer(state->agingDueMs - now);
}

} // namespace tavrix
