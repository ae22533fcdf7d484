#include "adapters/basic_adapter.h"

#include <bit>

#include "base/named_objects.h"

namespace tavrix {
namespace {

constexpr uint32_t kRegistered = 2;

} // namespace

CBasicAdapter::CBasicAdapter(AdapterHost& host, const ADAPTER_RECORD& record)
    : m_Host(host), m_Record(record), m_Driver(record.serviceHandle), m_TcpIpMgr(record),
      m_RegCtrlDhcp(record.mac, record.guidText), m_CurrentProfile(record.guidText)
{
}

CBasicAdapter::~CBasicAdapter()
{
    m_Host.UnfinishedSends().Adopt(m_SendsInFlight);
}

void CBasicAdapter::Register(AdapterType type, bool enabled)
{
    m_Type = type;
    m_RegistrationState = kRegistered;
    m_Enabled = enabled;
    OnRegistered();
}

void CBasicAdapter::Retire()
{
    m_Retired.Set();
    OnRetired();
}

void CBasicAdapter::SetAdapterRecord(const ADAPTER_RECORD* record)
{
    if (!record)
        return;
    m_Record = *record;
    m_Driver = DriverChannel(record->serviceHandle);
}

bool CBasicAdapter::IsDiagnosticsEnabled() const
{
    return HasCapability(Capability::Diagnostics1) || HasCapability(Capability::Diagnostics2) ||
           HasCapability(Capability::Diagnostics3) || HasCapability(Capability::Diagnostics4);
}

void CBasicAdapter::PulseGlobalEvent(const char* name, EventBit bit) const
{
    if (IsInEventMask(bit))
        PulseNamedEvent(name);
}

void CBasicAdapter::PulseProviderEvent(ProviderEvent event, ByteSpan data) const
{
    PulseTavrixNelwaEvent(m_Record.mac, event, data);
}

void CBasicAdapter::CountEvent(uint8_t kindBits)
{
    // Only the lowest bit counts, and clients expect the counters in an order of their own.
    constexpr size_t kCounterOfBit[kEventCounterCount] = {6, 0, 1, 3, 4, 5, 2};
    if (const size_t bit = std::countr_zero(kindBits); bit < kEventCounterCount)
        ++m_EventCounters[kCounterOfBit[bit]];
}

void CBasicAdapter::SettleProfileApplication()
{
    m_StatusFlagB = true;
    m_ConnectionPending = false;
    m_ProfileOptionPending = false;
}

} // namespace tavrix
