#include "security/plugins/event_handlers.h"

#include "security/plugins/adapter_entry.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

constexpr DWORD kPacketFetchTimeoutMs = 150;

// They are not stopped when a connection ends, and so still hear how it ended.
bool OutlivesSessions(KmmdlPluginId id)
{
    return id == KmmdlPluginId::eKmmdlStatus || id == KmmdlPluginId::eKmmdlWsc;
}

} // namespace

KmmdlEvtMsgIf::KmmdlEvtMsgIf(const char* name, KmmdlEvent event, EventKind kind)
    : m_Name(name), m_Event(event), m_Kind(kind), m_Message(RegisterWindowMessageA(name))
{
}

HRESULT KmmdlEvtMsgIf::Handle(Kmmdl&, KmmdlEventRecord record) const
{
    const EventInfo info = ExtractEventInfo(record);
    if (info.entry && m_Event == KmmdlEvent::LinkDown)
        info.entry->SetLinkUp(false);
    return FwdEventToPlugin(info);
}

KmmdlEvtMsgIf::EventInfo KmmdlEvtMsgIf::ExtractEventInfo(const KmmdlEventRecord& record)
{
    return {record.adapter.lock(), record.data.empty() ? ByteSpan() : record.data, record.session};
}

HRESULT KmmdlEvtMsgIf::FwdEventToPlugin(const EventInfo& info) const
{
    if (!info.entry) {
        TRACE_FAILURE("EvtMsgHdlr - No Adapter Context\n");
        return E_FAIL;
    }
    HRESULT result = E_FAIL;
    for (const KmmdlPluginId id : info.entry->PluginIds()) {
        // A plug-in may take its time, and the session end meanwhile.
        if (const auto plugin = info.entry->CallPlugin(id); plugin && MayHear(info, id))
            result = plugin->OnEvent(m_Event, info.data.data(), static_cast<uint32_t>(info.data.size()));
    }
    return result;
}

bool KmmdlEvtMsgIf::MayHear(const EventInfo& info, KmmdlPluginId id) const
{
    return info.entry->InSession(info.session) ||
           (m_Kind.atSessionEnd == AtSessionEnd::KeepForLasting && OutlivesSessions(id));
}

HRESULT KmmdlEvtMsgLinkUP::Handle(Kmmdl&, KmmdlEventRecord record) const
{
    const EventInfo info = ExtractEventInfo(record);
    if (!info.entry) {
        TRACE_FAILURE("KmmdlEvtMsgLinkUP- Unable to get adapter context.");
        return E_FAIL;
    }
    info.entry->SetLinkUp(true);
    return FwdEventToPlugin(info);
}

HRESULT KmmdlEvtLinkUsrIf::Handle(Kmmdl& host, KmmdlEventRecord record) const
{
    if (const auto plugin = host.CallOriginator(record.originator)) {
        TRACE_INFO("WM_CC_MESSAGE- Received a UI completion event for [%p]", static_cast<void*>(plugin.get()));
        plugin->OnEvent(EventId(), nullptr, 0);
    } else {
        TRACE_FAILURE("WM_CC_MESSAGE- Warning! Originator plugin was not found, ignoring event");
    }
    return S_OK;
}

HRESULT KmmdlEvtMsgReceivePacket::Handle(Kmmdl& host, KmmdlEventRecord record) const
{
    const auto entry = ExtractEventInfo(record).entry;
    const auto plugin = entry ? entry->CallActivePlugin() : nullptr;
    if (!plugin || FAILED(host.SavePendingPacket(*entry, record.session, std::move(record.frame))))
        return S_OK;
    plugin->OnEvent(EventId(), nullptr, 0);
    if (!entry->Packet().AwaitFetch(kPacketFetchTimeoutMs))
        TRACE_FAILURE("EvtMsgHdlr: Warning! TIMEOUT! Plugin did not receive packet, DROPPING it");
    return S_OK;
}

} // namespace tavrix
