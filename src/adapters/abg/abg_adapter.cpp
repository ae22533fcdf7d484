/*
 * Brings a new adapter object in line with its driver, then with its stored settings. Capabilities
 * are queried before the start-up pause, link and power state after it.
 */
#include "adapters/abg/abg_adapter.h"

#include "base/thread.h"
#include "base/trace.h"

namespace tavrix {

CBasicabgAdapter::CBasicabgAdapter(AdapterHost& host, const ADAPTER_RECORD& record) : CBasicAdapter(host, record)
{
    constexpr DWORD kDriverStartMs = 1000;

    QueryCapabilities();
    Pause(kDriverStartMs);
    SetAssociationStatus();
    m_LinkUp = QueryLinkUp();
    // Named with its class because a later generation's override cannot run yet: that part of the
    // object is not constructed.
    CBasicabgAdapter::ProcessPowerSourceEvent();
    RestorePowerState();

    // Lets a request or an event that is under way finish first.
    LockAdapters();
    UnlockAdapters();

    const CBasicabgReg settings = Settings();
    if (auto version = settings.GetDriverVersion())
        m_DriverVersion = std::move(*version);
    else
        TRACE_FAILURE("Failed to get driver version");
    settings.ReadLegacyProfile(*CWifiIHVProfileCrypt(*this, ProfileAccess::Write), false);
    m_ConnectionPriority = settings.GetConnectionPriority().value;
}

} // namespace tavrix
