#pragma once

#include "base/win32.h"

#include <memory>
#include <string_view>

#include "security/plugins/event_queue.h"
#include "security/plugins/kmmdl_plugin.h"

namespace tavrix {

class Kmmdl;

// One kind of event: its registered message, and what the host's thread does with it. Unless a subclass says otherwise,
// the event goes to every plug-in of its adapter.
class KmmdlEvtMsgIf {
public:
    KmmdlEvtMsgIf(const char* name, KmmdlEvent event, EventKind kind);
    virtual ~KmmdlEvtMsgIf() = default;

    virtual HRESULT Handle(Kmmdl& host, KmmdlEventRecord record) const;

    std::string_view Name() const { return m_Name; }
    KmmdlEvent EventId() const { return m_Event; }
    EventKind Kind() const { return m_Kind; }
    // 0 when the system would not register the name.
    UINT MessageId() const { return m_Message; }

protected:
    struct EventInfo {
        std::shared_ptr<AdapterEntry> entry; // Null once the adapter is gone.
        ByteSpan data;                       // Still the record's.
        uint32_t session;
    };

    static EventInfo ExtractEventInfo(const KmmdlEventRecord& record);
    // The last plug-in's answer; E_FAIL when none was told.
    HRESULT FwdEventToPlugin(const EventInfo& info) const;

private:
    bool MayHear(const EventInfo& info, KmmdlPluginId id) const;

    const char* const m_Name;
    const KmmdlEvent m_Event;
    const EventKind m_Kind;
    const UINT m_Message;
};

// Marks the link as up before the plug-ins hear of it.
class KmmdlEvtMsgLinkUP final : public KmmdlEvtMsgIf {
public:
    using KmmdlEvtMsgIf::KmmdlEvtMsgIf;
    HRESULT Handle(Kmmdl& host, KmmdlEventRecord record) const override;
};

// Tells the plug-in that asked for a user interface, and no other, that it is done.
class KmmdlEvtLinkUsrIf final : public KmmdlEvtMsgIf {
public:
    using KmmdlEvtMsgIf::KmmdlEvtMsgIf;
    HRESULT Handle(Kmmdl& host, KmmdlEventRecord record) const override;
};

// Offers a received frame to the adapter's active plug-in for a short while.
class KmmdlEvtMsgReceivePacket final : public KmmdlEvtMsgIf {
public:
    using KmmdlEvtMsgIf::KmmdlEvtMsgIf;
    HRESULT Handle(Kmmdl& host, KmmdlEventRecord record) const override;
};

} // namespace tavrix
