// Sharing the radio with another system. The mode is one for the whole service.

#include "adapters/generations.h"

#include "adapters/abg/driver_event_codes.h"
#include "adapters/route.h"
#include "adapters/settings/generation_reg.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr uint32_t kDefaultMode = 0;
constexpr uint32_t kXorMode = 1;

constexpr EventCode kCoexModeSwitched{80};

} // namespace

Reply CCyrrelAdapter::HandleRequest(const Request& request)
{
    static constexpr Route<CCyrrelAdapter> kRoutes[] = {
        {RequestCode::GetCoexSystemMode, &CCyrrelAdapter::GetCoexSystemMode},
    };

    auto reply = Serve(*this, kRoutes, request);
    return reply ? std::move(*reply) : CHarvoAdapter::HandleRequest(request);
}

// A driver that was left in XOR mode stays in it for a while, so that the program which chose that mode can say so
// again.
void CCyrrelAdapter::OnRegistered()
{
    CHarvoAdapter::OnRegistered();
    CAutoLock lock(m_Host.MainLock());
    const CCyrrelReg settings(m_Record);
    if (m_Host.CoexSystemMode() != kDefaultMode || settings.GetCoexistenceSystemMode().value_or(0) != kXorMode) {
        SetCoexSystemMode(m_Host.CoexSystemMode());
        return;
    }

    const uint32_t timeoutMs = settings.GetWifiCoExFallbackTimeout().value_or(CCyrrelReg::kDefaultFallbackTimeoutMs);
    if (timeoutMs == 0)
        return;
    m_FallbackTimer.Start(timeoutMs, Timer::Repeat::Once, [weak = WeakAs<CCyrrelAdapter>()] {
        if (const auto adapter = weak.lock())
            adapter->FallBackToDefaultMode();
    });
}

void CCyrrelAdapter::OnRetired()
{
    m_FallbackTimer.Stop();
    CHarvoAdapter::OnRetired();
}

void CCyrrelAdapter::FallBackToDefaultMode()
{
    CAutoLock lock(m_Host.MainLock());
    if (!IsRetired() && m_FallbackTimer.IsStarted())
        SetCoexSystemMode(kDefaultMode);
}

bool CCyrrelAdapter::SetCoexSystemMode(uint32_t mode)
{
    m_FallbackTimer.Stop();
    if (!m_Driver.Set(Oid::CoexSystemMode, mode))
        return false;
    CCyrrelReg(m_Record).SetCoexistenceSystemMode(mode);
    m_Host.RememberCoexSystemMode(mode);
    return true;
}

Reply CCyrrelAdapter::GetCoexSystemMode(const Request&)
{
    return DriverAnswer(m_Driver.Query(Oid::CoexSystemMode, sizeof(uint32_t)), sizeof(uint32_t));
}

void CCyrrelAdapter::ProcessAdapterSpecificEvent(const AdapterEvent& event)
{
    if (event.code == kCoexModeSwitched) {
        const uint32_t isXorMode = ReadPadded<uint8_t>(event.data) == kXorMode;
        if (isXorMode)
            TRACE_INFO("Nelwa - Got WIFI_EVENT_COEX_SWITCH_SYSTEM_MODE event = XOR Mode\n");
        PulseProviderEvent(ProviderEvent::CoexSystemMode, AsBytes(isXorMode));
    } else if (event.code == kRadioToggleEvent) {
        if (!event.data.empty())
            Settings().SetRadioEnable(event.data[0]);
        SettleProfileApplication();
        PulseProviderEvent(ProviderEvent::RadioToggle, event.data);
    } else {
        CHarvoAdapter::ProcessAdapterSpecificEvent(event);
    }
}

} // namespace tavrix
