#include "security/plugins/event_queue.h"

#include <gtest/gtest.h>

#include "sim/bytes.h"
#include "tests/support/own_import.h"

namespace tavrix {
namespace {

// An event that the queue has no memory for is lost alone: nothing gives way for it, and its bytes are not counted.
TEST(EventQueueOutOfMemory, EventThatCannotBeQueuedTakesNothingWithIt)
{
    enum Message : UINT { kCopy = WM_APP, kFrame };
    constexpr size_t kFrames = 16;
    const auto realMalloc = reinterpret_cast<void* (*)(size_t)>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "malloc")));
    const DWORD self = GetCurrentThreadId();
    std::atomic<int64_t> untilRefusal = 0;
    const auto hook = sim::HookOwnImport("malloc", [&untilRefusal, realMalloc, self](size_t size) {
        return GetCurrentThreadId() == self && --untilRefusal == 0 ? nullptr : realMalloc(size);
    });
    const auto record = [](size_t size) { return KmmdlEventRecord{{}, 0, ToSecretBytes(sim::Bytes(size, 0xA5))}; };

    EventQueue queue;
    queue.Open();
    for (size_t posted = 0; posted < kMaxQueuedEvents; ++posted)
        ASSERT_TRUE(queue.Post(kCopy, {EventPriority::Copy}, record(16)));
    // Frames into the full queue, each allocation of their posts refused in turn; each frame that is queued makes one
    // copy give way.
    size_t framesQueued = 0;
    for (int64_t nth = 1;; ++nth) {
        KmmdlEventRecord frames[kFrames];
        for (KmmdlEventRecord& frame : frames)
            frame = record(32);
        untilRefusal = nth;
        for (KmmdlEventRecord& frame : frames) {
            try {
                framesQueued += queue.Post(kFrame, {EventPriority::Frame}, std::move(frame));
            } catch (const std::bad_alloc&) {
            }
        }
        if (untilRefusal.exchange(0) > 0)
            break;
    }

    size_t copies = 0;
    size_t frames = 0;
    for (std::optional<EventQueue::Entry> event; (event = queue.TakeUpTo(LPARAM{MAXLONG_PTR}));)
        ++(event->message == kCopy ? copies : frames);
    EXPECT_EQ(frames, framesQueued);
    EXPECT_EQ(copies + frames, kMaxQueuedEvents);
    // The empty queue has room for its whole bound again.
    EXPECT_TRUE(queue.Post(kFrame, {EventPriority::Frame}, record(kMaxQueuedBytes)));
    queue.Close();
    MSG message;
    while (PeekMessageA(&message, nullptr, kCopy, kFrame, PM_REMOVE)) {
    }
}

} // namespace
} // namespace tavrix
