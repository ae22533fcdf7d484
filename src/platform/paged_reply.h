#pragma once

#include "platform/client_request.h"

namespace tavrix {

// Data too long for one reply, handed out in successive pieces. The client asks again until it has it all.
class PagedReply {
public:
    static constexpr size_t kPieceSize = 1500;

    bool InProgress() const { return !m_Data.empty(); }

    void Begin(ByteSpan data)
    {
        m_Data = ToSecretBytes(data);
        m_Offset = 0;
    }

    // The last piece ends the copy.
    Reply NextPiece()
    {
        Reply reply = Reply::Success(Clip(m_Data, m_Offset, kPieceSize));
        m_Offset += kPieceSize;
        if (m_Offset >= m_Data.size())
            Begin({});
        return reply;
    }

private:
    SecretBytes m_Data;
    size_t m_Offset = 0;
};

} // namespace tavrix
