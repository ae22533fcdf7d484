#include "adapters/voice/qos_driver_interface.h"

#include "base/trace.h"

namespace tavrix {
namespace {

constexpr size_t kTsInfoSize = 3;

std::string NameOf(const StreamName& field)
{
    return std::string(TextOf(field));
}

// The stream stays in the table: it is for its owner to delete it.
void AnnounceDeletion(CQOSInfoQueue& streams, uint8_t tsid)
{
    if (const auto flow = streams.FindByTsid(tsid))
        PublishDelTs(*flow);
    else
        LogQosStep(QosStep::GotDelTs);
}

} // namespace

Reply QosRequest::Serve(Handler handler, const Request& request)
{
    Status status;
    try {
        status = (this->*handler)(request);
    } catch (const std::exception&) {
        status = Status::GeneralFailure;
    }
    if (status != Status::Success) {
        LogQosStep(m_Step);
        if (m_Token && m_Streams.RemoveByKey(*m_Token) != Status::Success)
            LogQosStep(QosStep::Remove);
    }
    return Reply::Of(status);
}

Status QosRequest::AddStream(const Request& request)
{
    const auto wanted = request.As<QOS_ADD_REQUEST>();
    m_Step = QosStep::PurgeOwners;
    m_Streams.PurgeDeadOwners();

    QOS_FLOW_RECORD flow{
        .profileId = wanted.Codec.ProfileId, .ownerProcessId = wanted.OwnerProcessId, .name = NameOf(wanted.Name)};
    if (const Status status = AssignTsidAndToken(flow.elements); status != Status::Success)
        return status;
    m_Step = QosStep::ComputeTspec;
    if (!QosComputeTspec(wanted.Codec, QosUserPriority(wanted), flow.elements.header.Tspec))
        return Status::UnsupportedCodec;
    m_Step = QosStep::BuildTclas;
    QosBuildTclas(wanted, flow.elements);
    return Negotiate(flow);
}

Status QosRequest::AddRawStream(const Request& request)
{
    auto elements = ElementBuffer::Read(Clip(request.Data(), offsetof(QOS_RAW_REQUEST, Header)));
    if (!elements)
        return Status::InvalidRequest;
    if (const Status status = AssignTsidAndToken(*elements); status != Status::Success)
        return status;
    const auto name = request.As<StreamName>(offsetof(QOS_RAW_REQUEST, Name));
    return Negotiate({.raw = true, .name = NameOf(name), .elements = std::move(*elements)});
}

Status QosRequest::RenegotiateStream(const Request& request)
{
    const auto wanted = request.As<QOS_RENEGOTIATE_REQUEST>();
    m_Step = QosStep::PurgeOwners;
    m_Streams.PurgeDeadOwners();

    m_Step = QosStep::FindByHandle;
    const auto oldToken = m_Streams.FindKeyByHandle(wanted.FlowHandle);
    if (!oldToken)
        return Status::GeneralFailure;
    m_Step = QosStep::FindByToken;
    const auto old = m_Streams.FindByToken(*oldToken);
    if (!old)
        return Status::GeneralFailure;
    m_Step = QosStep::CheckProfile;
    if (old->profileId == wanted.Codec.ProfileId && old->ownerProcessId == wanted.OwnerProcessId)
        return Status::ProfileAlreadyUsed;

    QOS_FLOW_RECORD flow{.profileId = wanted.Codec.ProfileId,
                         .ownerProcessId = wanted.OwnerProcessId,
                         .name = NameOf(wanted.Name),
                         .elements = old->elements};
    if (const Status status = AssignToken(flow.elements); status != Status::Success)
        return status;
    m_Step = QosStep::ComputeTspec;
    if (!QosComputeTspec(wanted.Codec, flow.elements.RenegotiationPriority(), flow.elements.header.Tspec))
        return Status::UnsupportedCodec;
    return Negotiate(flow, *oldToken);
}

Status QosRequest::DeleteStream(const Request& request)
{
    m_Step = QosStep::FindByName;
    const auto flow = m_Streams.FindByName(NameOf(request.As<StreamName>()));
    if (!flow)
        return Status::GeneralFailure;
    m_Step = QosStep::SendToDriver;
    if (!SendQosDelTsRequest(flow->elements))
        return Status::GeneralFailure;
    AnnounceDeletion(m_Streams, flow->elements.Tsid());
    m_Step = QosStep::Remove;
    return m_Streams.RemoveByKey(flow->Token());
}

Status QosRequest::AssignTsidAndToken(ElementBuffer& elements)
{
    m_Step = QosStep::FindTsid;
    const auto tsid = m_Streams.FindFreeTsid();
    if (!tsid)
        return Status::NoFreeTsid;
    elements.SetTsid(*tsid);
    return AssignToken(elements);
}

Status QosRequest::AssignToken(ElementBuffer& elements)
{
    m_Step = QosStep::FindToken;
    m_Token = m_Streams.AllocateKey();
    if (!m_Token)
        return Status::NoFreeDialogToken;
    elements.header.DialogToken = *m_Token;
    return Status::Success;
}

Status QosRequest::Negotiate(const QOS_FLOW_RECORD& flow, uint8_t replacedToken)
{
    m_Step = QosStep::Insert;
    const Status status = flow.raw ? m_Streams.AddRawFlow(flow) : m_Streams.AddFlow(flow, replacedToken);
    if (status != Status::Success)
        return status;
    m_Step = QosStep::SendToDriver;
    if (!SendQosAddTsRequest(flow.elements))
        return Status::GeneralFailure;
    m_Streams.SetLastKey(flow.Token());
    return Status::Success;
}

bool QosRequest::SendQosAddTsRequest(const ElementBuffer& elements) const
{
    return static_cast<bool>(m_Driver.SetBytes(Oid::AddTrafficStream, elements.ToBytes()));
}

bool QosRequest::SendQosDelTsRequest(const ElementBuffer& elements) const
{
    const auto tsInfo = ReadPadded<uint32_t>(AsBytes(elements.header.Tspec).first(kTsInfoSize));
    return static_cast<bool>(m_Driver.Set(Oid::DeleteTrafficStream, tsInfo));
}

void QosProcessAddTs(CQOSInfoQueue& streams, ByteSpan data)
{
    TRACE_INFO("Got ADDTS in QOSDriverInterface 1");
    LogQosStep(QosStep::GotAddTs);
    const auto indication = ReadAt<QOS_ADDTS_INDICATION>(data);
    if (!indication)
        return;
    const bool isRaw = streams.IsRawFlow(indication->DialogToken);
    const auto flow = streams.FindByToken(indication->DialogToken);
    TRACE_INFO("Got ADDTS in QOSDriverInterface 2");
    if (!flow)
        return;
    if (const auto answer = isRaw ? streams.CompleteRawAddTs(*indication) : streams.CompleteAddTs(*indication)) {
        PublishAddTs(*flow, answer->isNewStream ? QosEventKind::NewStream : QosEventKind::Renegotiated,
                     indication->StatusCode, answer->flowHandle);
    }
}

void QosProcessDelTs(CQOSInfoQueue& streams, ByteSpan data)
{
    if (data.size() >= kTsInfoSize)
        AnnounceDeletion(streams, TsidOf(data.front()));
}

void QosProcessStatistics(CQOSInfoQueue& streams, ByteSpan data)
{
    const auto statistics = ReadAt<QOS_STATISTICS_INDICATION>(data);
    if (!statistics || statistics->Valid == 0)
        return;
    if (const auto flow = streams.FindByTsid(statistics->Tsid))
        PublishStatistics(*flow, *statistics);
}

void QosProcessLinkDown(CQOSInfoQueue& streams)
{
    LogQosStep(QosStep::GotLinkDown);
    streams.RemoveAll();
}

} // namespace tavrix
