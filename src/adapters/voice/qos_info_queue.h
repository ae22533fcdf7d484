#pragma once

#include <map>

#include "adapters/voice/qos_flow.h"
#include "adapters/voice/qos_profile_list.h"
#include "base/lock.h"
#include "platform/status.h"

namespace tavrix {

// The process's traffic streams, admitted or still being negotiated, by dialog token. A stream that is not raw keeps
// its profile locked in the shared list. Nothing here reaches the driver; what is found is a copy.
class CQOSInfoQueue {
public:
    struct Answer {
        uint32_t flowHandle; // 0 when the stream was refused.
        bool isNewStream;
    };

    CQOSInfoQueue() { m_Profiles.Create(); }
    ~CQOSInfoQueue() { RemoveAll(); }

    // Neither reserves what it finds.
    std::optional<uint8_t> FindFreeTsid() const;
    std::optional<uint8_t> AllocateKey() const;

    std::optional<uint8_t> FindKeyByHandle(uint32_t flowHandle) const;
    std::optional<QOS_FLOW_RECORD> FindByToken(uint8_t token) const;
    // Among the admitted streams only.
    std::optional<QOS_FLOW_RECORD> FindByTsid(uint32_t tsid) const;
    std::optional<QOS_FLOW_RECORD> FindByName(std::string_view name) const;
    bool IsRawFlow(uint8_t token) const;

    Status AddFlow(QOS_FLOW_RECORD flow, uint8_t replacedToken = 0);
    Status AddRawFlow(QOS_FLOW_RECORD flow);

    // Nothing when the answer settles nothing.
    std::optional<Answer> CompleteAddTs(const QOS_ADDTS_INDICATION& indication);
    std::optional<Answer> CompleteRawAddTs(const QOS_ADDTS_INDICATION& indication);

    // The stream stays when its profile cannot be unlocked.
    Status RemoveByKey(uint8_t token);
    // Raw streams have no owner, and go as well.
    void PurgeDeadOwners();
    // Tells the voice programs of each stream.
    void RemoveAll();

    void SetLastKey(uint8_t token);
    std::optional<uint8_t> GetLastKey() const;

private:
    template <typename Match>
    std::optional<QOS_FLOW_RECORD> FindFirst(Match match) const;
    QOS_FLOW_RECORD* TakeAnswer(uint8_t token);
    std::optional<Answer> Replace(QOS_FLOW_RECORD& flow);
    bool Unlock(const QOS_FLOW_RECORD& flow) { return m_Profiles.UnlockProfile(flow.profileId, flow.ownerProcessId); }

    mutable CQ17CriticalSection m_Lock;
    std::map<uint8_t, QOS_FLOW_RECORD> m_Flows;
    CQOSProfileListSharedMemory m_Profiles;
    std::optional<uint8_t> m_LastKey;
};

} // namespace tavrix
