#pragma once

#include "base/win32.h"

#include <atomic>
#include <functional>

#include "base/queues.h"
#include "base/thread.h"
#include "platform/status.h"

// winuser.h keeps this name for a function of 16-bit Windows.
#undef PostAppMessage

namespace tavrix {

// The hidden window through which client requests and power events reach the message-handler thread. There is one such
// object in the module; any thread may post to it.
class AppWindow {
    static void DestroyAppWindow(HWND window);

public:
    // Only the thread that created a window can destroy it, so its owner lives on that thread's stack.
    using UniqueWindow = Owner<HWND, &DestroyAppWindow>;

    // What the window's thread is told.
    struct Listener {
        std::function<void(size_t slot)> onClientRequest;
        std::function<void(uint32_t macHigh, uint32_t macLowAndCode)> onAdapterEvent;
        std::function<void(WPARAM broadcast)> onPowerBroadcast;
    };

    AppWindow(CMsgQueue& queue, Listener listener);
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Also registers the window's two messages.
    Status CreateAppWindow(UniqueWindow& window);
    static void PumpMessages(const CNelwaThread::Control& control);

    bool PostAppMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    bool TakeAppMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    bool PostClientRequest(size_t slot) const;
    void PostQuit() const;

private:
    static LRESULT CALLBACK AppWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) const;

    CMsgQueue& m_Queue;
    const Listener m_Listener;
    std::atomic<HWND> m_Window = nullptr;
    std::atomic<UINT> m_PipeMessage = 0;
    std::atomic<UINT> m_RegMessage = 0;
};

} // namespace tavrix
