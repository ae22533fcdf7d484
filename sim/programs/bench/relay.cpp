#include "sim/programs/bench/relay.h"

#include "sim/programs/bench/bench.h"

namespace sim {
namespace {

constexpr char kClassName[] = "BenchRelay";
// Its lParam is the event to set.
constexpr UINT kRequestMessage = WM_APP;

Handle NewEvent()
{
    return Handle(CreateEventA(nullptr, FALSE, FALSE, nullptr));
}

} // namespace

Relay::Relay() : m_Stop(NewEvent()), m_Reply(NewEvent())
{
    std::ranges::generate(m_Requests, NewEvent);
    std::promise<HWND> created;
    std::future<HWND> window = created.get_future();
    m_WindowThread = std::jthread(PumpMessages, std::move(created));
    m_WaitThread = std::jthread(&Relay::PostRequests, this, window.get());
}

Relay::~Relay()
{
    SetEvent(m_Stop.get());
}

void Relay::RoundTrip() const
{
    SetEvent(m_Requests.front().get());
    Require(WaitForSingleObject(m_Reply.get(), kPatienceMs) == WAIT_OBJECT_0, "the relay did not answer");
}

LRESULT CALLBACK Relay::Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kRequestMessage)
        return DefWindowProcA(window, message, wParam, lParam);
    SetEvent(reinterpret_cast<HANDLE>(lParam));
    return 0;
}

void Relay::PumpMessages(std::promise<HWND> created)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Answer;
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    const HWND window =
        CreateWindowExA(0, kClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    created.set_value(window);

    for (MSG message; window && GetMessageA(&message, nullptr, 0, 0) > 0;) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DestroyWindow(window);
}

void Relay::PostRequests(HWND window) const
{
    std::array<HANDLE, 1 + kSlotCount> events = {m_Stop.get()};
    std::ranges::transform(m_Requests, events.begin() + 1, &Handle::get);
    while (WaitForMultipleObjects(events.size(), events.data(), FALSE, INFINITE) != WAIT_OBJECT_0)
        PostMessageA(window, kRequestMessage, 0, reinterpret_cast<LPARAM>(m_Reply.get()));
    PostMessageA(window, WM_QUIT, 0, 0);
}

} // namespace sim
