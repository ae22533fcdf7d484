#pragma once

#include <list>

#include "base/lock.h"
#include "base/named_objects.h"
#include "base/wipe.h"

namespace tavrix {

// The service may use the frame and the event until it signals that.
struct FrameSend {
    SecretBytes frame;
    Event hSendComplete{ResetMode::Manual};
};

using FrameSends = std::list<FrameSend>;

inline void DropCompleted(FrameSends& sends)
{
    sends.remove_if([](const FrameSend& send) { return send.hSendComplete.IsSet(); });
}

// The sends that the service had not completed when their adapter went. Safe from any thread.
class OrphanedSends {
public:
    void Adopt(FrameSends& sends)
    {
        CAutoLock lock(m_Lock);
        m_Sends.splice(m_Sends.end(), sends);
        DropCompleted(m_Sends);
    }

    // Only when the service will call no more.
    void Clear()
    {
        CAutoLock lock(m_Lock);
        m_Sends.clear();
    }

private:
    CQ17CriticalSection m_Lock;
    FrameSends m_Sends;
};

} // namespace tavrix
