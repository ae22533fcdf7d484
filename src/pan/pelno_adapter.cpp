#include "pan/pelno_adapter.h"

#include "base/trace.h"

namespace tavrix {

CPelnoAdapter::CPelnoAdapter(AdapterHost& host, const ADAPTER_RECORD& record) : CCyrrelAdapter(host, record)
{
    InitializeP2p();
}

Reply CPelnoAdapter::HandleRequest(const Request& request)
{
    if (auto reply = ServeP2pRequest(request))
        return std::move(*reply);
    return CCyrrelAdapter::HandleRequest(request);
}

void CPelnoAdapter::ProcessAdapterSpecificEvent(const AdapterEvent& event)
{
    if (ProcessP2pEvent(event))
        return;
    TRACE_INFO("Received unexpected event: %04X\r\n", ToNumber(event.code));
    CBasicabgAdapter::ProcessAdapterSpecificEvent(event);
}

} // namespace tavrix
