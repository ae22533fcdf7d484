#include "security/plugins/adapter_entry.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

constexpr DWORD kPacketFetchTimeoutMs = 150;
constexpr size_t kDumpLineSize = 16;

constexpr std::pair<const char*, KmmdlEvent> kEvents[] = {
    {kMessageUserInterface, KmmdlEvent::UserInterface},
    {kMessageLinkUp, KmmdlEvent::LinkUp},
    {kMessageLinkDown, KmmdlEvent::LinkDown},
    {kMessageProfileFailure, KmmdlEvent::ProfileFailure},
    {kMessageMicFailure, KmmdlEvent::MicFailure},
    {kMessageStartDhcpServer, KmmdlEvent::StartDhcpServer},
    {kMessagePacketReceived, KmmdlEvent::PacketReceived},
    {kMessagePmkidCandidates, KmmdlEvent::PmkidCandidates},
    {kMessageOneXAuthenticated, KmmdlEvent::OneXAuthenticated},
    {kMessageNicNotification, KmmdlEvent::NicNotification},
    {kMessageProbeRequestReceived, KmmdlEvent::ProbeRequestReceived},
    {kMessagePanClientJoined, KmmdlEvent::PanClientJoined},
};

void FwdEventToPlugin(AdapterEntry& entry, KmmdlEvent event, ByteSpan data)
{
    if (event == KmmdlEvent::LinkUp || event == KmmdlEvent::LinkDown)
        entry.SetLinkUp(event == KmmdlEvent::LinkUp);
    for (const KmmdlPluginId id : entry.PluginIds()) {
        if (const auto plugin = entry.CallPlugin(id))
            plugin->OnEvent(event, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
    }
}

void TraceMissingAdapter(KmmdlEvent event)
{
    if (event == KmmdlEvent::LinkUp)
        TRACE_FAILURE("KmmdlEvtMsgLinkUP- Unable to get adapter context.");
    else if (event != KmmdlEvent::PacketReceived)
        TRACE_FAILURE("EvtMsgHdlr - No Adapter Context\n");
}

} // namespace

void Kmmdl::InitKmmdlEventMessages()
{
    for (const auto& [name, event] : kEvents) {
        if (const UINT id = RegisterWindowMessageA(name))
            m_EventMessages.push_back({name, event, id});
    }
}

std::optional<UINT> Kmmdl::GetKmmdlMessageIdByName(std::string_view name) const
{
    const auto found = std::ranges::find(m_EventMessages, name, &EventMessage::name);
    return found != m_EventMessages.end() ? std::optional(found->id) : std::nullopt;
}

const Kmmdl::EventMessage* Kmmdl::FindKmmdlEventMessage(UINT message) const
{
    const auto found = std::ranges::find(m_EventMessages, message, &EventMessage::id);
    return found != m_EventMessages.end() ? &*found : nullptr;
}

HRESULT Kmmdl::PostEvent(const PluginAdapter& adapter, std::string_view name, ByteSpan data)
{
    return PostByName(adapter, name, data, {});
}

HRESULT Kmmdl::PostReceivedFrame(const PluginAdapter& adapter, ByteSpan frame)
{
    return PostByName(adapter, kMessagePacketReceived, {}, frame);
}

HRESULT Kmmdl::PostByName(const PluginAdapter& adapter, std::string_view name, ByteSpan data, ByteSpan frame)
{
    const auto message = GetKmmdlMessageIdByName(name);
    if (!message)
        return E_INVALIDARG;
    try {
        PostKmmdlEventMessage(*message, {GetAdapterEntry(adapter), ToSecretBytes(data), ToSecretBytes(frame)});
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

bool Kmmdl::PostKmmdlEventMessage(UINT message, KmmdlEventRecord record)
{
    const auto run = CurrentRun();
    return run && FindKmmdlEventMessage(message) && run->events.Post(message, std::move(record));
}

void Kmmdl::DispatchKmmdlEventMessage(UINT message, KmmdlEventRecord record)
{
    const KmmdlEvent event = FindKmmdlEventMessage(message)->event;
    const auto entry = record.adapter.lock();
    if (event == KmmdlEvent::UserInterface)
        CompleteUserInterface(record.originator);
    else if (!entry)
        TraceMissingAdapter(event);
    else if (event == KmmdlEvent::PacketReceived)
        DeliverPacket(*entry, std::move(record.frame));
    else
        FwdEventToPlugin(*entry, event, record.data);
}

void Kmmdl::CompleteUserInterface(const CKmmdlPluginIf* originator)
{
    for (const auto& entry : Adapters()) {
        for (const KmmdlPluginId id : entry->PluginIds()) {
            if (const auto plugin = entry->CallPlugin(id); plugin && plugin.get() == originator) {
                TRACE_INFO("WM_CC_MESSAGE- Received a UI completion event for [%p]", static_cast<void*>(plugin.get()));
                plugin->OnEvent(KmmdlEvent::UserInterface, nullptr, 0);
                return;
            }
        }
    }
    TRACE_FAILURE("WM_CC_MESSAGE- Warning! Originator plugin was not found, ignoring event");
}

void Kmmdl::DeliverPacket(AdapterEntry& entry, SecretBytes frame)
{
    const auto plugin = entry.CallPlugin(entry.ActivePlugin());
    if (!plugin)
        return;
    if (frame.empty()) {
        TRACE_FAILURE("Kmmdl::SavePendingPacket - pPacket is NULL!\r\n");
        return;
    }
    SavePendingPacket(entry, std::move(frame));
    plugin->OnEvent(KmmdlEvent::PacketReceived, nullptr, 0);
    if (!entry.Packet().Withdraw(kPacketFetchTimeoutMs))
        TRACE_FAILURE("EvtMsgHdlr: Warning! TIMEOUT! Plugin did not receive packet, DROPPING it");
}

void Kmmdl::SavePendingPacket(AdapterEntry& entry, SecretBytes frame)
{
    TRACE_INFO("Kmmdl::SavePendingPacket entered...\r\n");
    TRACE_INFO("Kmmdl::SavePendingPacket - packet size: %lu", static_cast<ULONG>(frame.size()));
    for (unsigned offset = 0; m_TraceSwitch.IsEnabled() && offset < frame.size(); offset += kDumpLineSize) {
        const std::string line = ToHex(Clip(frame, offset, kDumpLineSize), " ");
        TRACE_INFO("[%s] %08X: %s ", m_TraceSwitch.Name().c_str(), offset, line.c_str());
    }
    entry.Packet().Offer(entry, std::move(frame));
}

} // namespace tavrix
