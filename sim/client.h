#pragma once

#include "sim/bytes.h"
#include "sim/handle.h"
#include "sim/wait.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace sim {

inline constexpr Mac kNoAdapter = {};

struct Reply {
    // When no reply came, the status is kNoReply.
    static constexpr uint32_t kNoReply = 0xFFFFFFFF;

    Reply() = default;
    explicit Reply(const Bytes& replyBlock);

    bool Answered() const { return !block.empty(); }
    bool Succeeded() const { return status == 0 && flag == 1; }

    uint32_t flag = 0;
    uint32_t status = kNoReply;
    // The length field as it is; `data` is that long as far as the block reaches.
    uint32_t length = 0;
    Bytes data;
    Bytes block;
};

// A user-interface program's side of one of the ten slots. It needs no machine, only a running service.
class Client {
public:
    static constexpr size_t kCodeOffset = 6;
    static constexpr size_t kFlagOffset = 26;
    static constexpr size_t kStatusOffset = 30;
    static constexpr size_t kLengthOffset = 34;
    static constexpr size_t kDataOffset = 38;
    static constexpr size_t kMaxData = 4352;
    static constexpr size_t kBlockSize = kDataOffset + kMaxData;
    // A slot of the section: the client's word, then the request block, then the reply block.
    static constexpr size_t kRequestOffset = sizeof(uint32_t);
    static constexpr size_t kReplyOffset = kRequestOffset + kBlockSize;
    static constexpr size_t kSlotSize = kReplyOffset + kBlockSize;
    // The memory cipher's option for memory that two processes share.
    static constexpr ULONG kCrossProcess = 1;

    // Of so many bytes of data, only whole cipher blocks are encrypted, and at least one.
    static constexpr ULONG EncryptedSize(ULONG length)
    {
        constexpr ULONG kCipherBlock = 8;
        return std::clamp<ULONG>(length / kCipherBlock * kCipherBlock, kCipherBlock, kMaxData);
    }

    explicit Client(unsigned slot = 0);

    bool IsConnected() const { return m_View && m_Mutex && m_RequestEvent && m_ReplyEvent; }

    // A request must carry data, so empty data goes as one zero word.
    Reply Send(const Mac& adapter, uint32_t code, const Bytes& data = {});

    // The steps of Send, for requests that are malformed or get no reply: a block, encrypted and ready to go; the
    // whole exchange under the slot's mutex; and its two halves without.
    Bytes Block(const Mac& adapter, uint32_t code, const Bytes& data = {}) const;
    Reply SendBlock(const Bytes& block);
    void Post(const Bytes& block);
    Reply Receive(DWORD timeoutMs = kPatienceMs);

    // The slot's two blocks as they are in the section now.
    Bytes RequestArea() const;
    Bytes ReplyArea() const;

    // The memory cipher with the arguments of SystemFunction040, which it is at first.
    std::function<LONG(void* data, ULONG length, ULONG option)> encrypt;

private:
    struct Unmapper {
        void operator()(uint8_t* view) const { UnmapViewOfFile(view); }
    };

    uint8_t* Slot() const;

    unsigned m_Slot;
    std::unique_ptr<uint8_t, Unmapper> m_View;
    Handle m_Mutex;
    Handle m_RequestEvent;
    Handle m_ReplyEvent;
};

// Client::Send, run by client.exe in a process of its own.
Reply SendFromAnotherProcess(unsigned slot, const Mac& adapter, uint32_t code, const Bytes& data = {});

} // namespace sim
