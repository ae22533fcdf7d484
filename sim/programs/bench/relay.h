#pragma once

#include "sim/bytes.h"
#include "sim/client.h"
#include "sim/handle.h"

#include <array>
#include <future>
#include <memory>
#include <thread>

namespace sim {

// The road of a client's request with the steps that both ends must take on it, and no handling of the request.
// The client copies its block into a section and sets the request event. A thread that waits on ten slots and a stop
// event posts a window message, and the window's procedure serves the slot as the service must: it copies the block
// out and zeroes it in the section, decrypts the data, resets the request event, tests the reply event without
// waiting, copies a one-word reply into the section and sets the reply event. The client then copies the reply out.
class Relay {
public:
    Relay();
    ~Relay();

    // The reply block as the client copied it out.
    Bytes RoundTrip() const;

    // What the two ends copy and decrypt. A request carries at least one word of data.
    static constexpr ULONG kRequestDataSize = sizeof(uint32_t);
    static constexpr ULONG kDecryptedSize = Client::EncryptedSize(kRequestDataSize);
    // The header and a one-word answer.
    static constexpr size_t kAnswerSize = sizeof(uint32_t);
    static constexpr size_t kReplySize = Client::kDataOffset + kAnswerSize;

private:
    static constexpr size_t kSlotCount = 10;

    struct Unmapper {
        void operator()(uint8_t* view) const { UnmapViewOfFile(view); }
    };

    static LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void PumpMessages(std::promise<HWND> created);
    void PostRequests(HWND window) const;
    void Serve() const;

    uint8_t* RequestArea() const;
    uint8_t* ReplyArea() const;

    std::unique_ptr<uint8_t, Unmapper> m_Section;
    const Bytes m_RequestBlock;
    Handle m_Stop;
    std::array<Handle, kSlotCount> m_Requests;
    Handle m_Reply;
    std::jthread m_WindowThread;
    std::jthread m_WaitThread;
};

} // namespace sim
