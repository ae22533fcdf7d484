#pragma once

#include "sim/handle.h"

#include <array>
#include <future>
#include <thread>

namespace sim {

// The road of a client's request with nothing on it: an event wakes a thread that waits on ten slots and a stop event,
// that thread posts a window message, and the window's procedure sets the reply event.
class Relay {
public:
    Relay();
    ~Relay();

    void RoundTrip() const;

private:
    static constexpr size_t kSlotCount = 10;

    static LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void PumpMessages(std::promise<HWND> created);
    void PostRequests(HWND window) const;

    Handle m_Stop;
    std::array<Handle, kSlotCount> m_Requests;
    Handle m_Reply;
    std::jthread m_WindowThread;
    std::jthread m_WaitThread;
};

} // namespace sim
