#include "host/dispatcher.h"

#include "base/lookup.h"
#include "base/system_text.h"
#include "base/trace.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

constexpr Mapping<EventCode, Dot1xEventType> kDot1xEventTypes[] = {
    {EventCode::LinkUp, Dot1xEventType::LinkUp},
    {EventCode::AssociationStart, Dot1xEventType::AssociationStart},
    {EventCode::ConnectionSuccess, Dot1xEventType::ConnectionSuccess},
    {EventCode::ConnectionAttemptFailed, Dot1xEventType::Failure},
    {EventCode::LinkDown, Dot1xEventType::Failure},
};

bool NamesAnAdapter(const MacAddress& mac)
{
    constexpr size_t kSignificantBytes = 4;
    return !IsAllZero(ByteSpan(mac).first(kSignificantBytes));
}

// When one adapter fails, the other adapters and the other processes still hear of the event.
void Process(CBasicAdapter& adapter, const AdapterEvent& event)
try {
    adapter.ProcessEvent(event);
} catch (...) {
    TRACE_FAILURE("NelwaSvc: SignalAdapterEvent() - Unknown Exception");
}

} // namespace

// Who outside the module is to hear of an event.
struct CTavrixAdapters::Audience {
    bool waiters = true;
    bool provider = true;
};

void CTavrixAdapters::SignalAdapterEvent(const MacAddress& mac, const AdapterEvent& event)
try {
    const bool namesAdapter = NamesAnAdapter(mac);
    Audience audience;
    if (namesAdapter)
        audience = DeliverToAdapter(mac, event);
    else
        DeliverToAllAdapters(event);

    if (!audience.waiters)
        return;
    const auto providerEvent = m_StatusEvents.Pulse(event.code);
    if (providerEvent && audience.provider)
        PulseTavrixNelwaEvent(namesAdapter ? mac : MacAddress{}, *providerEvent, event.data);
} catch (...) {
    TRACE_FAILURE("NelwaSvc: SignalAdapterEvent() - Unknown Exception");
}

void CTavrixAdapters::SignalAdapterEvent(const ADAPTER_RECORD& record, const AdapterEvent& event)
{
    if (NamesAnAdapter(record.mac))
        SignalAdapterEvent(record.mac, event);
}

void CTavrixAdapters::SignalAdapterEvent(uint32_t macHigh, uint32_t macLowAndCode)
{
    ByteWriter words;
    words.WriteU32Be(macHigh).WriteU32Be(macLowAndCode);
    SignalAdapterEvent(ReadPadded<MacAddress>(words.Written()),
                       AdapterEvent{static_cast<EventCode>(LOWORD(macLowAndCode))});
}

CTavrixAdapters::Audience CTavrixAdapters::DeliverToAdapter(const MacAddress& mac, const AdapterEvent& event)
{
    CAutoLock lock(m_MainLock);
    const AdapterPtr adapter = m_Adapters.FindByMac(mac);
    if (!adapter)
        return {};

    const bool isLinkUp = event.code == EventCode::LinkUp;
    const bool isOldNews = isLinkUp && adapter->IsLinkUp();
    Process(*adapter, event);
    const bool allowed = adapter->IsEventAllowed(event.code);
    SendDot1xProviderEvent(mac, event.code);
    return {.waiters = allowed && !isOldNews, .provider = !(isLinkUp && adapter->IsPanAdapter())};
}

void CTavrixAdapters::DeliverToAllAdapters(const AdapterEvent& event)
{
    CAutoLock lock(m_MainLock);
    for (const AdapterPtr& adapter : m_Adapters.All())
        Process(*adapter, event);
}

// The provider hears of the 802.1X progress of only those connections that did not pass through pre-association.
void CTavrixAdapters::SendDot1xProviderEvent(const MacAddress& mac, EventCode code)
{
    if (!m_PreAssociatedBy)
        SendDot1xEvent(mac, code);
    else if (Lookup(kDot1xEventTypes, code) == Dot1xEventType::Failure)
        m_PreAssociatedBy = nullptr;
}

void CTavrixAdapters::SendDot1xEvent(const MacAddress& mac, EventCode code)
{
    if (const auto type = Lookup(kDot1xEventTypes, code))
        PulseTavrixDot1xEvent(mac, *type);
}

HRESULT CTavrixAdapters::HandleThePacket(const MacAddress& mac, ByteSpan frame)
try {
    const AdapterPtr adapter = m_Adapters.FindByMac(mac);
    if (!adapter)
        return E_INVALIDARG;
    TRACE_INFO("CTavrixAdapters::HandleThePacket - 1x Packet received.");
    return PluginHost().PostReceivedFrame(*adapter, frame);
} catch (...) {
    return E_FAIL;
}

void CTavrixAdapters::HandleTheEvent(const GUID& interfaceGuid, const AdapterEvent& event)
try {
    const std::string guidText = GuidToString(interfaceGuid);
    TRACE_INFO_TEXT(guidText.c_str());
    for (const AdapterPtr& adapter : m_Adapters.All()) {
        const ADAPTER_RECORD& record = adapter->GetAdapterRecord();
        TRACE_INFO_TEXT(record.guidText.c_str());
        if (record.guidText == guidText) {
            SignalAdapterEvent(record, event);
            return;
        }
    }
} catch (...) {
    TRACE_FAILURE("NelwaSvc: HandleTheEvent() - Unknown Exception");
}

} // namespace tavrix
