#include "adapters/basic_adapter.h"

namespace tavrix {

void CBasicAdapter::ProcessEvent(const AdapterEvent& event)
{
    switch (event.code) {
    case EventCode::ConnectionAttemptFailed:
    case EventCode::ProfileFailed2:
    case EventCode::ProfileFailed4:
    case EventCode::RadioToggle:
        SettleProfileApplication();
        break;
    case EventCode::MicFailure:
        if (event.fromDriver)
            ProcessAdapterSpecificEvent(event);
        else
            SendEventMsgToKmmdl(kMessageMicFailure, event.data);
        break;
    case EventCode::PmkidCandidates:
        SendEventMsgToKmmdl(kMessagePmkidCandidates, event.data);
        break;
    case EventCode::ConnectionEventLog:
        LogConnectionEvent(event.data);
        break;
    case EventCode::LinkUp:
        ProcessLinkUpEvent();
        SendEventMsgToKmmdl(kMessageLinkUp, event.data);
        EnableReceiver(true);
        break;
    case EventCode::LinkDown:
        ProcessLinkDownEvent();
        m_LinkUp = false;
        EnableReceiver(false);
        SendEventMsgToKmmdl(kMessageLinkDown, event.data);
        break;
    case EventCode::Resume:
        ProcessResumeEvent();
        m_RadioState = true;
        break;
    case EventCode::Suspend:
        break;
    case EventCode::PowerSourceChanged:
        ProcessPowerSourceEvent();
        break;
    default:
        ProcessAdapterSpecificEvent(event);
    }
}

void CBasicAdapter::LogConnectionEvent(ByteSpan data)
{
    constexpr uint8_t kConnectionFailureBit = 0x2;
    if (m_ConnectionLog.Write(data) == ConnectionEventKind::ConnectFailed)
        CountEvent(kConnectionFailureBit);
}

} // namespace tavrix
