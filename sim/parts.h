#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

namespace sim {

// A name for a type that is the same in the program and in a stand-in library.
template <class T>
const char* PartName()
{
    return __PRETTY_FUNCTION__;
}

// At most one object of each type, built on first use (from the owner, if it takes one) and kept to the end.
class Parts {
public:
    template <class T, class Owner>
    T& Get(Owner& owner)
    {
        const std::lock_guard lock(m_Lock);
        std::shared_ptr<void>& part = m_Parts[PartName<T>()];
        if (!part) {
            if constexpr (std::is_constructible_v<T, Owner&>)
                part = std::make_shared<T>(owner);
            else
                part = std::make_shared<T>();
        }
        return *static_cast<T*>(part.get());
    }

    void* Find(const char* name)
    {
        const std::lock_guard lock(m_Lock);
        const auto found = m_Parts.find(name);
        return found == m_Parts.end() ? nullptr : found->second.get();
    }

    void Clear() { m_Parts.clear(); }

private:
    std::recursive_mutex m_Lock;
    std::map<std::string, std::shared_ptr<void>> m_Parts;
};

} // namespace sim
