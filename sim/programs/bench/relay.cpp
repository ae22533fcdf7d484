/*
 * Carries a block from the calling thread to a window procedure and back, through a shared section
 * and events. RoundTrip signals the first slot, the wait thread turns the signal into a window
 * message, and Serve on the window thread writes the answer and wakes the caller. The section and
 * the reply event are shared by all calls, so round trips must follow one another and not overlap.
 */
#include "sim/programs/bench/relay.h"

#include "sim/programs/bench/bench.h"

#include <cstring>

// Declared by hand under its export name; it is documented as RtlDecryptMemory. It decrypts in
// place.
extern "C" __declspec(dllimport) LONG WINAPI SystemFunction041(void* data, ULONG length, ULONG option);

namespace sim {
namespace {

constexpr char kClassName[] = "BenchRelay";
// Its lParam is the relay whose slot is to be served.
constexpr UINT kRequestMessage = WM_APP;

constexpr uint32_t kSucceededFlag = 1;
constexpr uint32_t kSuccessStatus = 0;

// Auto-reset and not signalled at first. The wait in RoundTrip therefore clears the reply event
// itself, and Serve finds it clear next time.
Handle NewEvent()
{
    return Handle(CreateEventA(nullptr, FALSE, FALSE, nullptr));
}

// The section handle closes on return, but the mapped view keeps the section alive. Null means
// that either call failed, which the constructor checks.
uint8_t* MapSlot()
{
    const Handle section(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, Client::kSlotSize, nullptr));
    return section ? static_cast<uint8_t*>(MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
}

void PutWord(uint8_t* block, size_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

} // namespace

// The threads start last because they use the section and the events. The wait thread needs the
// window as its target, so window.get() blocks until the window thread has created it.
Relay::Relay() : m_Section(MapSlot()), m_RequestBlock(Client::kBlockSize), m_Stop(NewEvent()), m_Reply(NewEvent())
{
    Require(m_Section != nullptr, "the relay has no section");
    std::ranges::generate(m_Requests, NewEvent);
    std::promise<HWND> created;
    std::future<HWND> window = created.get_future();
    m_WindowThread = std::jthread(PumpMessages, std::move(created));
    m_WaitThread = std::jthread(&Relay::PostRequests, this, window.get());
}

Relay::~Relay()
{
    // The wait thread wakes, posts WM_QUIT and ends, which lets the window thread end too. Members
    // go in reverse order, so both threads are joined before the events and the section are
    // released.
    SetEvent(m_Stop.get());
}

Bytes Relay::RoundTrip() const
{
    std::memcpy(RequestArea(), m_RequestBlock.data(), m_RequestBlock.size());
    SetEvent(m_Requests.front().get());
    Require(WaitForSingleObject(m_Reply.get(), kPatienceMs) == WAIT_OBJECT_0, "the relay did not answer");
    return Bytes::Copy(ReplyArea(), Client::kBlockSize);
}

uint8_t* Relay::RequestArea() const
{
    return m_Section.get() + Client::kRequestOffset;
}

uint8_t* Relay::ReplyArea() const
{
    return m_Section.get() + Client::kReplyOffset;
}

LRESULT CALLBACK Relay::Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kRequestMessage)
        return DefWindowProcA(window, message, wParam, lParam);
    reinterpret_cast<const Relay*>(lParam)->Serve();
    return 0;
}

void Relay::Serve() const
{
    // A private copy, so that the section can be zeroed at once and the decryption works outside
    // shared memory.
    std::array<uint8_t, Client::kBlockSize> block;
    std::memcpy(block.data(), RequestArea(), block.size());
    std::memset(RequestArea(), 0, block.size());
    SystemFunction041(block.data() + Client::kDataOffset, kDecryptedSize, Client::kCrossProcess);
    // A signal that came again for this request asks for nothing more.
    ResetEvent(m_Requests.front().get());
    // The service must not write over a reply that its client has not taken yet.
    if (WaitForSingleObject(m_Reply.get(), 0) == WAIT_OBJECT_0)
        return;
    // The three header words replace those of the request in the private copy. The event is set
    // last, so the client wakes to a complete reply.
    PutWord(block.data(), Client::kFlagOffset, kSucceededFlag);
    PutWord(block.data(), Client::kStatusOffset, kSuccessStatus);
    PutWord(block.data(), Client::kLengthOffset, kAnswerSize);
    std::memcpy(ReplyArea(), block.data(), kReplySize);
    SetEvent(m_Reply.get());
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

    // GetMessageA returns 0 for WM_QUIT and -1 for an error; the test against 0 ends the loop on
    // both.
    for (MSG message; window && GetMessageA(&message, nullptr, 0, 0) > 0;) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // A window can be destroyed only by the thread that created it, hence here and not in the
    // destructor.
    DestroyWindow(window);
}

void Relay::PostRequests(HWND window) const
{
    // The stop event comes first because the wait reports the lowest signalled index: when a
    // request is signalled as well, stopping wins. The array has 1 + 10 = 11 handles.
    std::array<HANDLE, 1 + kSlotCount> events = {m_Stop.get()};
    std::ranges::transform(m_Requests, events.begin() + 1, &Handle::get);
    while (WaitForMultipleObjects(events.size(), events.data(), FALSE, INFINITE) != WAIT_OBJECT_0)
        PostMessageA(window, kRequestMessage, 0, reinterpret_cast<LPARAM>(this));
    PostMessageA(window, WM_QUIT, 0, 0);
}

} // namespace sim
