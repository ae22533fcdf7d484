#include "platform/client_request.h"

namespace tavrix {

Reply Reply::Success(ByteSpan data)
{
    if (data.size() > kClientDataSize)
        return Failure(Status::GeneralFailure);
    Reply reply(1, Status::Success);
    reply.m_Data = ToSecretBytes(data);
    return reply;
}

Reply Reply::None()
{
    Reply reply(0, Status::Success);
    reply.m_IsSent = false;
    return reply;
}

Reply Reply::WithFlag(uint32_t flag) &&
{
    m_Flag = flag;
    return std::move(*this);
}

Reply Reply::WithStatus(Status status) &&
{
    m_Status = status;
    return std::move(*this);
}

Reply Reply::WithAdapterRestart() &&
{
    m_RestartsAdapter = true;
    return std::move(*this);
}

} // namespace tavrix
