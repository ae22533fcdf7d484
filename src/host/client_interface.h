#pragma once

#include "base/win32.h"

#include <functional>
#include <memory>

#include "base/lock.h"
#include "base/thread.h"
#include "platform/client_request.h"

namespace tavrix {

class AdapterTable;
class CTavrixAdapters;

// The ten shared-memory slots through which the maker's programs send requests. Its own thread only waits and tells the
// owner which slot is asking; the owner then calls OnClientRequest on the thread that serves requests.
class ClientInterface {
public:
    static constexpr DWORD kStopTimeoutMs = 400;

    // Runs on the client request thread, which ends when it answers false.
    using PostRequest = std::function<bool(size_t slot)>;

    ClientInterface(const AdapterTable& table, CTavrixAdapters& adapters) : m_Table(table), m_Adapters(adapters) {}

    // False with nothing left open. The error stays as it was on a system that is too old.
    bool CreateClientInterface(Status& error);
    // A request under way keeps the objects until it has been answered.
    void CloseClientInterface();

    bool StartRequestThread(PostRequest post);
    void StopRequestThread() { m_RequestThread.Stop(kStopTimeoutMs); }

    // Serves what lies in the slot and answers it.
    void OnClientRequest(size_t slot);

private:
    struct Channel;

    static void ClientRequestWaitThread(const Channel& channel, HANDLE stopEvent, const PostRequest& post);
    std::shared_ptr<const Channel> OpenChannel() const;
    Reply DispatchClientRequest(const Request& request);
    Reply ForwardRequestToAdapter(const Request& request);

    const AdapterTable& m_Table;
    CTavrixAdapters& m_Adapters;
    mutable CQ17CriticalSection m_Lock;
    std::shared_ptr<const Channel> m_Channel;
    CNelwaThread m_RequestThread;
};

} // namespace tavrix
