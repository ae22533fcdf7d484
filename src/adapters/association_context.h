#pragma once

#include "base/win32.h"

#include "base/bytes.h"
#include "platform/framework.h"

namespace tavrix {

enum class ConnectionStep { Idle, PreAssociation, PostAssociation, Stopped };

enum class OneXState { NotStarted, Started, Authenticated };

// How a step ends, as the service is told.
struct StepOutcome {
    DWORD result = ERROR_SUCCESS;
    DWORD reason = L2_REASON_CODE_SUCCESS;
};

inline constexpr StepOutcome kPreAssociationCancelled{ERROR_CANCELLED, L2_REASON_CODE_UNKNOWN};
inline constexpr StepOutcome kPostAssociationCancelled{ERROR_CANCELLED, L2_REASON_CODE_SUCCESS};

// The service expects a failure to come with a reason.
constexpr DWORD ReasonFor(DWORD result, DWORD reason)
{
    return result != ERROR_SUCCESS && reason == L2_REASON_CODE_SUCCESS ? L2_REASON_CODE_UNKNOWN : reason;
}

// What the status and state of an 802.1X event mean for the step; ERROR_NOT_FOUND while they decide nothing.
StepOutcome GetMSStatusFrom1XEvent(int status, int state);

// Where an adapter's connection stands with the service.
struct AssociationContext {
    StepOutcome PreAssocOutcome() const { return {PreAssocError, PreAssocReason}; }
    void SetPreAssocOutcome(StepOutcome outcome)
    {
        PreAssocError = outcome.result;
        PreAssocReason = outcome.reason;
    }

    ConnectionStep State = ConnectionStep::Idle;
    HANDLE hConnection = nullptr;
    DWORD PreAssocError = ERROR_SUCCESS;
    DWORD PreAssocReason = L2_REASON_CODE_SUCCESS;
    HANDLE hSecuritySession = nullptr;
    MacAddress PeerMac{};
    bool PostAssocCompleted = false;
};

} // namespace tavrix
