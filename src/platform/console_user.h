#pragma once

#include "base/win32.h"

#include <wtsapi32.h>

#include "base/handles.h"
#include "base/library.h"

namespace tavrix {

inline constexpr DWORD kNoConsoleSession = 0xFFFFFFFF;

// kNoConsoleSession while nobody is attached to the console; 0 on a system without terminal sessions.
DWORD GetActiveConsoleSessionId();

// Has the system show a message box to whoever is at the console, and returns without waiting for them.
void ShowConsoleMessage(std::string title, std::string text);

// Lets a thread act as the user at the console. One thread at a time may impersonate through an object, and only after
// AllocSlot. Failures are not traced.
class CWtsApi {
public:
    CWtsApi() { LoadWtsApi(); }
    // Shares a slot that another object owns.
    explicit CWtsApi(DWORD slot) : CWtsApi() { SetSlot(slot); }
    CWtsApi(const CWtsApi&) = delete;
    CWtsApi& operator=(const CWtsApi&) = delete;
    ~CWtsApi() { FreeSlot(); }

    void LoadWtsApi();

    bool AllocSlot();
    void FreeSlot();
    DWORD GetSlot() const { return m_Slot; }
    void SetSlot(DWORD slot);

    bool CreateThreadState();
    void DeleteThreadState();

    bool ImpersonateConsoleUser();
    bool Revert();
    // Reverts, and answers false, when the console has passed to another session.
    bool IsImpersonatingConsoleUser();

    bool QueryConsoleUserToken();
    // The token stays this object's, and is valid until the next query.
    HANDLE GetConsoleUserToken();
    DWORD GetShellSessionId() const;

private:
    // Small enough to be the slot's value itself, so a thread that ends leaves nothing to free.
    struct ThreadState {
        uint32_t impersonating;
        DWORD session;
    };

    ThreadState GetThreadState() const;
    bool SetThreadState(ThreadState state);

    DWORD m_Slot = TLS_OUT_OF_INDEXES;
    bool m_OwnsSlot = false;
    UniqueHandle m_UserToken;
    Library m_Library;
    decltype(WTSQueryUserToken)* m_QueryUserToken = nullptr;
    decltype(WTSEnumerateProcessesA)* m_EnumerateProcesses = nullptr;
    decltype(WTSFreeMemory)* m_FreeMemory = nullptr;
};

} // namespace tavrix
