#pragma once

#include "base/win32.h"

#include <vector>

#include "base/lock.h"
#include "base/named_objects.h"
#include "base/wipe.h"

namespace tavrix {

// A request that waits for the user.
struct _NELWA_UI_REQUEST {
    GUID id{};
    Event responded{ResetMode::Manual};
    Event cancelled{ResetMode::Manual};
    SecretBytes response;
};

// One adapter's requests to the user. Safe from any thread.
class UiRequestList {
public:
    // The caller keeps the record to wait on its events.
    std::shared_ptr<const _NELWA_UI_REQUEST> Add(const GUID& id);
    bool Contains(const GUID& id) const;
    // An empty response cancels the request. False when it is not in the list.
    bool Respond(const GUID& id, ByteSpan response);
    void CancelAll();

private:
    _NELWA_UI_REQUEST* Find(const GUID& id) const;

    mutable CQ17CriticalSection m_Lock;
    std::vector<std::shared_ptr<_NELWA_UI_REQUEST>> m_Requests;
};

} // namespace tavrix
