#include "adapters/voice/qos_info_queue.h"

#include "adapters/voice/qos_reports.h"

namespace tavrix {
namespace {

constexpr uint8_t kFirstTsid = 8;
constexpr uint8_t kLastTsid = 15;
constexpr uint8_t kLastToken = 254;
constexpr uint32_t kNoProcess = 0xFFFFFFFF;

std::optional<CQOSInfoQueue::Answer> Admit(QOS_FLOW_RECORD& flow)
{
    if (flow.elements.Tsid() < kFirstTsid)
        return std::nullopt;
    flow.flowHandle = flow.elements.Tsid() - kFirstTsid + 1;
    return CQOSInfoQueue::Answer{flow.flowHandle, true};
}

} // namespace

template <typename Match>
std::optional<QOS_FLOW_RECORD> CQOSInfoQueue::FindFirst(Match match) const
{
    CAutoLock lock(m_Lock);
    for (const auto& [token, flow] : m_Flows) {
        if (match(flow))
            return flow;
    }
    return std::nullopt;
}

std::optional<uint8_t> CQOSInfoQueue::FindFreeTsid() const
{
    CAutoLock lock(m_Lock);
    for (uint8_t tsid = kFirstTsid; tsid <= kLastTsid; ++tsid) {
        if (!FindFirst([&](const auto& flow) { return flow.elements.Tsid() == tsid; }))
            return tsid;
    }
    return std::nullopt;
}

std::optional<uint8_t> CQOSInfoQueue::AllocateKey() const
{
    CAutoLock lock(m_Lock);
    for (uint8_t token = 1; token <= kLastToken; ++token) {
        if (!m_Flows.contains(token))
            return token;
    }
    return std::nullopt;
}

std::optional<uint8_t> CQOSInfoQueue::FindKeyByHandle(uint32_t flowHandle) const
{
    const auto found = FindFirst([&](const auto& flow) { return flow.flowHandle == flowHandle; });
    return found ? std::optional(found->Token()) : std::nullopt;
}

std::optional<QOS_FLOW_RECORD> CQOSInfoQueue::FindByToken(uint8_t token) const
{
    return FindFirst([&](const auto& flow) { return flow.Token() == token; });
}

std::optional<QOS_FLOW_RECORD> CQOSInfoQueue::FindByTsid(uint32_t tsid) const
{
    return FindFirst([&](const auto& flow) { return flow.IsAdmitted() && flow.elements.Tsid() == tsid; });
}

std::optional<QOS_FLOW_RECORD> CQOSInfoQueue::FindByName(std::string_view name) const
{
    return FindFirst([&](const auto& flow) { return flow.name == name; });
}

bool CQOSInfoQueue::IsRawFlow(uint8_t token) const
{
    const auto flow = FindByToken(token);
    return flow && flow->raw;
}

Status CQOSInfoQueue::AddFlow(QOS_FLOW_RECORD flow, uint8_t replacedToken)
{
    CAutoLock lock(m_Lock);
    if (replacedToken != 0) {
        const auto replaced = FindByToken(replacedToken);
        if (!replaced)
            return Status::GeneralFailure;
        if (!replaced->IsAdmitted())
            return Status::StreamNotAdmitted;
        if (replaced->replacePending)
            return Status::ReplacementPending;
    }
    if (flow.profileId == 0 || flow.IsAdmitted() || flow.ownerProcessId == kNoProcess || flow.Token() == 0)
        return Status::ProfileNotLocked;

    flow.replacedKey = replacedToken;
    flow.replacePending = replacedToken != 0;
    const auto [place, inserted] = m_Flows.emplace(flow.Token(), flow);
    if (!inserted)
        return Status::ProfileNotLocked;
    if (!m_Profiles.LockProfile(flow.profileId, flow.ownerProcessId)) {
        m_Flows.erase(place);
        return Status::ProfileNotLocked;
    }
    return Status::Success;
}

Status CQOSInfoQueue::AddRawFlow(QOS_FLOW_RECORD flow)
{
    CAutoLock lock(m_Lock);
    flow.replacedKey = 0;
    const bool inserted = !flow.IsAdmitted() && flow.Token() != 0 && m_Flows.emplace(flow.Token(), flow).second;
    return inserted ? Status::Success : Status::GeneralFailure;
}

// The stream that an answer is for, which no longer waits for one.
QOS_FLOW_RECORD* CQOSInfoQueue::TakeAnswer(uint8_t token)
{
    const auto found = m_Flows.find(token);
    if (found == m_Flows.end())
        return nullptr;
    found->second.replacePending = false;
    return &found->second;
}

std::optional<CQOSInfoQueue::Answer> CQOSInfoQueue::CompleteAddTs(const QOS_ADDTS_INDICATION& indication)
{
    CAutoLock lock(m_Lock);
    QOS_FLOW_RECORD* flow = TakeAnswer(indication.DialogToken);
    if (!flow || indication.StatusCode == kAddTsRetryLater)
        return std::nullopt;

    const bool isNewStream = flow->replacedKey == 0;
    if (indication.StatusCode == kAddTsAdmitted)
        return isNewStream ? Admit(*flow) : Replace(*flow);
    if (RemoveByKey(indication.DialogToken) != Status::Success)
        return std::nullopt;
    return Answer{0, isNewStream};
}

std::optional<CQOSInfoQueue::Answer> CQOSInfoQueue::Replace(QOS_FLOW_RECORD& flow)
{
    // The old stream may have ended meanwhile, and its token have gone to another.
    const auto replaced = FindByToken(flow.replacedKey);
    if (!replaced || !replaced->IsAdmitted() || replaced->elements.Tsid() != flow.elements.Tsid())
        return std::nullopt;
    if (RemoveByKey(flow.replacedKey) != Status::Success)
        return std::nullopt;
    flow.replacedKey = 0;
    flow.flowHandle = replaced->flowHandle;
    return Answer{flow.flowHandle, false};
}

std::optional<CQOSInfoQueue::Answer> CQOSInfoQueue::CompleteRawAddTs(const QOS_ADDTS_INDICATION& indication)
{
    CAutoLock lock(m_Lock);
    QOS_FLOW_RECORD* flow = TakeAnswer(indication.DialogToken);
    return flow && indication.StatusCode == kAddTsAdmitted ? Admit(*flow) : std::nullopt;
}

Status CQOSInfoQueue::RemoveByKey(uint8_t token)
{
    CAutoLock lock(m_Lock);
    const auto found = m_Flows.find(token);
    if (found == m_Flows.end() || !Unlock(found->second))
        return Status::GeneralFailure;
    m_Flows.erase(found);
    return Status::Success;
}

// Here and in RemoveAll the first failed unlock is the last one tried: whoever sits on the mutex would otherwise hold
// the service up once for every stream.
void CQOSInfoQueue::PurgeDeadOwners()
{
    CAutoLock lock(m_Lock);
    bool listAnswers = true;
    std::erase_if(m_Flows, [&](const auto& entry) {
        if (IsProcessAlive(entry.second.ownerProcessId))
            return false;
        listAnswers = listAnswers && Unlock(entry.second);
        return true;
    });
}

void CQOSInfoQueue::RemoveAll()
{
    CAutoLock lock(m_Lock);
    bool listAnswers = true;
    for (const auto& [token, flow] : std::exchange(m_Flows, {})) {
        listAnswers = listAnswers && Unlock(flow);
        PublishDelTs(flow);
    }
}

void CQOSInfoQueue::SetLastKey(uint8_t token)
{
    CAutoLock lock(m_Lock);
    m_LastKey = token;
}

std::optional<uint8_t> CQOSInfoQueue::GetLastKey() const
{
    CAutoLock lock(m_Lock);
    return m_LastKey > 0 ? m_LastKey : std::nullopt;
}

} // namespace tavrix
