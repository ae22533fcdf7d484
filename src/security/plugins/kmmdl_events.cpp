#include "base/byte_stream.h"
#include "platform/ether_types.h"
#include "security/plugins/adapter_entry.h"
#include "security/plugins/kmmdl.h"

namespace tavrix {
namespace {

constexpr size_t kDumpLineSize = 16;

// A key frame is dumped up to its replay counter. What follows lets a reader of the trace guess at the passphrase.
ByteSpan TraceablePart(ByteSpan frame)
{
    constexpr uint8_t kKeyFrame = 3;
    constexpr size_t kEtherTypeToType = 3;
    constexpr size_t kEtherTypeToNonce = 19;

    // A station's frame begins with one address, the access point's with two.
    for (const size_t etherType : {sizeof(MacAddress), 2 * sizeof(MacAddress)}) {
        if (ByteReader(Clip(frame, etherType)).ReadU16Be() == kEtherTypeEapol &&
            ReadAt<uint8_t>(frame, etherType + kEtherTypeToType) == kKeyFrame)
            return Clip(frame, 0, etherType + kEtherTypeToNonce);
    }
    return frame;
}

template <typename Handler>
std::unique_ptr<KmmdlEvtMsgIf> Make(const char* name, KmmdlEvent event, EventKind kind)
{
    return std::make_unique<Handler>(name, event, kind);
}

constexpr EventKind kLinkUp = {EventPriority::Kept, AtSessionEnd::KeepForContext};
// How a session ended.
constexpr EventKind kEnding = {EventPriority::Kept, AtSessionEnd::KeepForLasting};

// Anyone in radio range can send what the copies and frames carry. A client's arrival starts its key exchange as its
// frames do.
constexpr struct {
    const char* name;
    KmmdlEvent event;
    EventKind kind;
    decltype(&Make<KmmdlEvtMsgIf>) make = Make<KmmdlEvtMsgIf>;
} kEvents[] = {
    {kMessageUserInterface, KmmdlEvent::UserInterface, {EventPriority::Kept}, Make<KmmdlEvtLinkUsrIf>},
    {kMessageLinkUp, KmmdlEvent::LinkUp, kLinkUp, Make<KmmdlEvtMsgLinkUP>},
    {kMessageLinkDown, KmmdlEvent::LinkDown, kEnding},
    {kMessageProfileFailure, KmmdlEvent::ProfileFailure, kEnding},
    {kMessageMicFailure, KmmdlEvent::MicFailure, kEnding},
    {kMessageStartDhcpServer, KmmdlEvent::StartDhcpServer, {EventPriority::Kept}},
    {kMessagePacketReceived, KmmdlEvent::PacketReceived, {EventPriority::Frame}, Make<KmmdlEvtMsgReceivePacket>},
    {kMessagePmkidCandidates, KmmdlEvent::PmkidCandidates, {EventPriority::Kept}},
    {kMessageOneXAuthenticated, KmmdlEvent::OneXAuthenticated, {EventPriority::Kept}},
    {kMessageNicNotification, KmmdlEvent::NicNotification, {EventPriority::Copy}},
    {kMessageProbeRequestReceived, KmmdlEvent::ProbeRequestReceived, {EventPriority::Copy}},
    {kMessagePanClientJoined, KmmdlEvent::PanClientJoined, {EventPriority::Frame}},
};

} // namespace

void Kmmdl::InitKmmdlEventMessages()
{
    for (const auto& [name, event, kind, make] : kEvents) {
        if (auto handler = make(name, event, kind); handler->MessageId() != 0)
            m_EventMessages.push_back(std::move(handler));
    }
}

std::optional<UINT> Kmmdl::GetKmmdlMessageIdByName(std::string_view name) const
{
    const auto found = std::ranges::find(m_EventMessages, name, &KmmdlEvtMsgIf::Name);
    return found != m_EventMessages.end() ? std::optional((*found)->MessageId()) : std::nullopt;
}

const KmmdlEvtMsgIf* Kmmdl::FindKmmdlEventMessage(UINT message) const
{
    const auto found = std::ranges::find(m_EventMessages, message, &KmmdlEvtMsgIf::MessageId);
    return found != m_EventMessages.end() ? found->get() : nullptr;
}

HRESULT Kmmdl::PostEvent(const PluginAdapter& adapter, std::string_view name, ByteSpan data,
                         std::optional<EventPriority> priority)
{
    return PostByName(adapter, name, data, {}, priority);
}

HRESULT Kmmdl::PostReceivedFrame(const PluginAdapter& adapter, ByteSpan frame)
{
    return PostByName(adapter, kMessagePacketReceived, {}, frame, std::nullopt);
}

HRESULT Kmmdl::PostByName(const PluginAdapter& adapter, std::string_view name, ByteSpan data, ByteSpan frame,
                          std::optional<EventPriority> priority)
{
    const auto message = GetKmmdlMessageIdByName(name);
    if (!message)
        return E_INVALIDARG;
    try {
        const auto entry = GetAdapterEntry(adapter);
        const uint32_t session = entry ? entry->Session() : 0;
        PostKmmdlEventMessage(*message, {entry, session, ToSecretBytes(data), ToSecretBytes(frame)}, priority);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

bool Kmmdl::PostKmmdlEventMessage(UINT message, KmmdlEventRecord record, std::optional<EventPriority> priority)
{
    const auto run = CurrentRun();
    const KmmdlEvtMsgIf* const handler = FindKmmdlEventMessage(message);
    if (!run || !handler)
        return false;
    EventKind kind = handler->Kind();
    kind.priority = priority.value_or(kind.priority);
    return run->events.Post(message, kind, std::move(record));
}

void Kmmdl::EndSession(const PluginAdapter& adapter)
{
    if (const auto entry = GetAdapterEntry(adapter))
        entry->EndSession();
}

void Kmmdl::DispatchKmmdlEventMessage(UINT message, KmmdlEventRecord record)
try {
    const KmmdlEvtMsgIf* const handler = FindKmmdlEventMessage(message);
    // Its session may have ended after the queue was last swept.
    const auto entry = record.adapter.lock();
    if (entry && !entry->InSession(record.session) && handler->Kind().atSessionEnd == AtSessionEnd::Drop) {
        TRACE_INFO("DispatchKmmdlEventMessage- Dropping an event of an ended session\n");
        return;
    }
    handler->Handle(*this, std::move(record));
} catch (...) {
    // Only this event is lost. Without the host thread no key exchange could ever end again.
    TRACE_FAILURE("DispatchKmmdlEventMessage- Unknown Exception\n");
}

std::shared_ptr<CKmmdlPluginIf> Kmmdl::CallOriginator(const CKmmdlPluginIf* originator) const
{
    for (const auto& entry : Adapters()) {
        for (const KmmdlPluginId id : entry->PluginIds()) {
            if (auto plugin = entry->CallPlugin(id); plugin && plugin.get() == originator)
                return plugin;
        }
    }
    return nullptr;
}

HRESULT Kmmdl::SavePendingPacket(AdapterEntry& entry, uint32_t session, SecretBytes frame)
{
    TRACE_INFO("Kmmdl::SavePendingPacket entered...\r\n");
    if (frame.empty()) {
        TRACE_FAILURE("Kmmdl::SavePendingPacket - pPacket is NULL!\r\n");
        return E_INVALIDARG;
    }
    TRACE_INFO("Kmmdl::SavePendingPacket - packet size: %lu", static_cast<ULONG>(frame.size()));
    const ByteSpan dumped = TraceablePart(frame);
    for (unsigned offset = 0; m_TraceSwitch.IsEnabled() && offset < dumped.size(); offset += kDumpLineSize) {
        const std::string line = ToHex(Clip(dumped, offset, kDumpLineSize), " ");
        TRACE_INFO("[%s] %08X: %s ", m_TraceSwitch.Name().c_str(), offset, line.c_str());
    }
    if (!entry.Packet().Offer(entry, session, std::move(frame))) {
        TRACE_INFO("Kmmdl::SavePendingPacket - the frame's session has ended\r\n");
        return E_FAIL;
    }
    return S_OK;
}

} // namespace tavrix
