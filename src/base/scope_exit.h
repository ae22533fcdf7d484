#pragma once

#include <utility>

namespace tavrix {

// Runs an action when the scope ends, for clean-up that has no owner type of its own.
template <typename Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : m_Action(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { m_Action(); }

private:
    Action m_Action;
};

} // namespace tavrix
