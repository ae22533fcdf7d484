#pragma once

#include "sim/wait.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

// What happened, oldest first: written by the DLL's threads, read by a test.
template <class Entry>
class Log {
public:
    void Add(Entry entry)
    {
        const std::lock_guard lock(m_Lock);
        if (m_Recording)
            m_Entries.push_back(std::move(entry));
    }

    std::vector<Entry> All() const
    {
        return Where([](const Entry&) { return true; });
    }

    template <class Match>
    std::vector<Entry> Where(Match match) const
    {
        const std::lock_guard lock(m_Lock);
        std::vector<Entry> found;
        for (const Entry& entry : m_Entries) {
            if (match(entry))
                found.push_back(entry);
        }
        return found;
    }

    // The nth entry that matches, counted from 1, as soon as there is one.
    template <class Match>
    std::optional<Entry> WaitFor(Match match, size_t nth = 1) const
    {
        std::vector<Entry> found;
        if (!WaitUntil([&] { return (found = Where(match)).size() >= nth; }))
            return std::nullopt;
        return found[nth - 1];
    }

    // Empties the log and returns what it held.
    std::vector<Entry> Take()
    {
        const std::lock_guard lock(m_Lock);
        return std::exchange(m_Entries, {});
    }

    void Clear() { Take(); }

    // For long runs, which would otherwise fill the memory.
    void StopRecording()
    {
        const std::lock_guard lock(m_Lock);
        m_Recording = false;
    }

private:
    mutable std::mutex m_Lock;
    std::vector<Entry> m_Entries;
    bool m_Recording = true;
};

} // namespace sim
