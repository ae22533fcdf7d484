#include "host/app_window.h"

#include "base/library.h"
#include "base/trace.h"

namespace tavrix {
namespace {

constexpr char kClassName[] = "NelwaClass";
constexpr char kWindowName[] = "NelwaWindow";
constexpr WORD kIconResource = 102;
constexpr WORD kMenuResource = 110;

// Not kept in the window's user data, which other processes can write.
AppWindow* g_Instance = nullptr;

void RegisterAppClass(WNDPROC procedure)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_VREDRAW | CS_HREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ThisModule();
    windowClass.hIcon = LoadIconA(ThisModule(), MAKEINTRESOURCEA(kIconResource));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEA(kMenuResource);
    windowClass.lpszClassName = kClassName;
    // The class is still there when the thread of an earlier start has not ended yet.
    RegisterClassExA(&windowClass);
}

void UnregisterAppClass()
{
    if (!UnregisterClassA(kClassName, ThisModule()))
        TRACE_FAILURE("Dot11ExtDeInitService: UnregisterClass failed");
}

} // namespace

void AppWindow::DestroyAppWindow(HWND window)
{
    HWND current = window;
    g_Instance->m_Window.compare_exchange_strong(current, nullptr);
    DestroyWindow(window);
    UnregisterAppClass();
}

AppWindow::AppWindow(CMsgQueue& queue, Listener listener) : m_Queue(queue), m_Listener(std::move(listener))
{
    g_Instance = this;
}

Status AppWindow::CreateAppWindow(UniqueWindow& window)
{
    RegisterAppClass(AppWndProc);
    window.Reset(CreateWindowExA(0, kClassName, kWindowName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, ThisModule(), nullptr));
    if (!window) {
        UnregisterAppClass();
        return Status::CreateWindowFailed;
    }
    m_Window = window.Get();

    m_PipeMessage = RegisterWindowMessageA("Q17PipeMessage");
    m_RegMessage = RegisterWindowMessageA("Q17RegMessage");
    return m_PipeMessage != 0 && m_RegMessage != 0 ? Status::Success : Status::RegisterWindowMessageFailed;
}

void AppWindow::PumpMessages(const CNelwaThread::Control& control)
{
    // WM_QUIT alone could wait behind a flood of requests, or find no room in the queue.
    MSG message;
    while (!control.StopRequested() && GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool AppWindow::PostAppMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    m_Queue.Add(message, wParam, lParam);
    if (Post(message, wParam, lParam))
        return true;
    TakeAppMessage(message, wParam, lParam);
    return false;
}

bool AppWindow::TakeAppMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return m_Queue.FindAndRemove(message, wParam, lParam);
}

bool AppWindow::PostClientRequest(size_t slot) const
{
    // A message that is still waiting serves this request too. Otherwise a client that keeps setting its event could
    // fill the window's queue, and a failed post ends the client request thread.
    const auto lParam = static_cast<LPARAM>(slot);
    return m_Queue.FindAndRemove(m_PipeMessage, 0, lParam, false) || PostAppMessage(m_PipeMessage, 0, lParam);
}

void AppWindow::PostQuit() const
{
    Post(WM_QUIT, 0, 0);
}

bool AppWindow::Post(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Without a window the message would land in the caller's own queue.
    const HWND window = m_Window;
    return window && PostMessageA(window, message, wParam, lParam);
}

LRESULT CALLBACK AppWindow::AppWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return g_Instance->Handle(window, message, wParam, lParam);
    } catch (...) {
        TRACE_FAILURE("AppWndProc() - Unknown Exception");
        return 0;
    }
}

LRESULT AppWindow::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (TakeAppMessage(message, wParam, lParam)) {
        if (message == m_PipeMessage)
            m_Listener.onClientRequest(static_cast<size_t>(lParam));
        else if (message == m_RegMessage)
            m_Listener.onAdapterEvent(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        return 0;
    }

    switch (message) {
    case WM_NCCREATE:
    case WM_DESTROY:
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_POWERBROADCAST:
        m_Listener.onPowerBroadcast(wParam);
        break;
    }
    return 0;
}

} // namespace tavrix
