#pragma once

#include "platform/client_request.h"

namespace tavrix {

// Data too long for one reply, handed out in successive pieces. The client asks again until it has it all.
class PagedReply {
public:
    static constexpr size_t kUsualPieceSize = 1500;

    explicit PagedReply(size_t pieceSize = kUsualPieceSize) : m_PieceSize(pieceSize) {}

    bool InProgress() const { return !m_Data.empty(); }
    size_t Remaining() const { return m_Data.size() - m_Offset; }

    void Begin(ByteSpan data)
    {
        m_Data = ToSecretBytes(data);
        m_Offset = 0;
    }

    // The last piece ends the copy.
    SecretBytes TakePiece()
    {
        SecretBytes piece = ToSecretBytes(Clip(m_Data, m_Offset, m_PieceSize));
        m_Offset += piece.size();
        if (Remaining() == 0)
            Begin({});
        return piece;
    }

    Reply NextPiece() { return Reply::Success(TakePiece()); }

private:
    size_t m_PieceSize;
    SecretBytes m_Data;
    size_t m_Offset = 0;
};

} // namespace tavrix
