#pragma once

#include "base/bytes.h"
#include "base/wipe.h"
#include "platform/request_codes.h"
#include "platform/status.h"

namespace tavrix {

inline constexpr size_t kClientSlotCount = 10;
inline constexpr size_t kClientDataSize = 4352;

#pragma pack(push, 1)
// A request or a reply, as it lies in the client section.
struct NELWA_CLIENT_REQUEST {
    MacAddress Mac;
    RequestCode Code;
    uint8_t ClientContext[16]; // Goes back unchanged.
    uint32_t Flag;
    Status StatusWord;
    uint32_t DataLength;
    uint8_t Data[kClientDataSize];
};

struct NELWA_CLIENT_SLOT {
    uint32_t ClientWord;
    NELWA_CLIENT_REQUEST RequestBlock;
    NELWA_CLIENT_REQUEST ReplyBlock;
};
#pragma pack(pop)

static_assert(sizeof(NELWA_CLIENT_REQUEST) == 4390 && offsetof(NELWA_CLIENT_REQUEST, Code) == 6);
static_assert(offsetof(NELWA_CLIENT_REQUEST, Flag) == 26 && offsetof(NELWA_CLIENT_REQUEST, Data) == 38);
static_assert(sizeof(NELWA_CLIENT_SLOT) == 8784 && offsetof(NELWA_CLIENT_SLOT, ReplyBlock) == 4394);

// A handler's view of the service's private, decrypted copy of a request.
class Request {
public:
    explicit Request(const NELWA_CLIENT_REQUEST& block) : m_Block(block) {}

    MacAddress Mac() const { return m_Block.Mac; }
    RequestCode Code() const { return m_Block.Code; }
    uint32_t Flag() const { return m_Block.Flag; }
    Status StatusWord() const { return m_Block.StatusWord; }

    // The bytes that the client says it sent.
    ByteSpan Data() const { return Clip(m_Block.Data, 0, m_Block.DataLength); }
    // The whole data field, for the replies that write only some of their bytes and leave the rest as they came.
    ByteSpan DataArea() const { return m_Block.Data; }

    // The route has checked that the data is long enough; what is missing all the same reads as zeros.
    template <Record T>
    T As(size_t offset = 0) const
    {
        return ReadPadded<T>(Data(), offset);
    }

private:
    const NELWA_CLIENT_REQUEST& m_Block;
};

// What a handler answers. It returns this and one place completes the request, so there is never a second reply.
class [[nodiscard]] Reply {
public:
    // Flag 1 and status 0. Data that a reply cannot hold makes it a general failure.
    static Reply Success(ByteSpan data = {});

    template <Record T>
    static Reply Value(const T& value)
    {
        static_assert(sizeof(T) <= kClientDataSize);
        return Success(AsBytes(value));
    }

    // Flag 0 and no data.
    static Reply Failure(Status status) { return Reply(0, status); }
    // Success without data, or the failure.
    static Reply Of(Status status) { return status == Status::Success ? Success() : Failure(status); }
    static Reply SuccessIf(bool succeeded, Status failure = Status::GeneralFailure)
    {
        return succeeded ? Success() : Failure(failure);
    }
    // Flag and status go back as the request carried them, without data.
    static Reply Unchanged(const Request& request) { return Reply(request.Flag(), request.StatusWord()); }
    // The client hears nothing at all.
    static Reply None();

    // For the requests whose flag or status does not follow the convention.
    Reply WithFlag(uint32_t flag) &&;
    Reply WithStatus(Status status) &&;
    // Has the dispatcher restart the device, on a thread of its own, so that new TCP/IP settings take effect.
    Reply WithAdapterRestart() &&;

    bool IsSent() const { return m_IsSent; }
    bool RestartsAdapter() const { return m_RestartsAdapter; }
    uint32_t Flag() const { return m_Flag; }
    Status StatusWord() const { return m_Status; }
    ByteSpan Data() const { return m_Data; }

private:
    Reply(uint32_t flag, Status status) : m_Flag(flag), m_Status(status) {}

    uint32_t m_Flag;
    Status m_Status;
    SecretBytes m_Data;
    bool m_IsSent = true;
    bool m_RestartsAdapter = false;
};

} // namespace tavrix
