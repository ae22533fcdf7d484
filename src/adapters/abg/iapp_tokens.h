#pragma once

#include <array>
#include <memory>
#include <optional>

#include "base/lock.h"
#include "base/named_objects.h"

namespace tavrix {

// The packets that plug-ins have sent and the driver has yet to confirm. The driver knows each by its slot, the plug-in
// by a token of its own. Safe from any thread.
class IappTokens {
public:
    struct Send {
        uint32_t slot;
        uint64_t token;
        Event confirmed{ResetMode::Manual};
    };

    // Null when every slot is taken.
    std::shared_ptr<const Send> AddIappToken(uint64_t token);
    // Frees the slot and wakes its sender. 0 when there was none.
    uint64_t TakeIappToken(uint32_t slot);
    // Frees the slot of a send that is given up. False when the driver has confirmed it after all.
    bool Withdraw(const Send& send);

private:
    CQ17CriticalSection m_Lock;
    std::array<std::shared_ptr<const Send>, 16> m_Slots;
};

} // namespace tavrix
