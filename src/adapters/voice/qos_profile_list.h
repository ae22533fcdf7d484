#pragma once

#include "base/handles.h"
#include "base/named_objects.h"

namespace tavrix {

struct QOS_PROFILE_OWNER {
    uint32_t ProcessId; // 0 when the pair is free.
    uint32_t LockCount;
};

struct QOS_PROFILE_ENTRY {
    uint32_t ProfileId; // 0 when the entry is free.
    std::array<QOS_PROFILE_OWNER, 8> Owners;
};

using CQOSProfileListSharedMemoryData = std::array<QOS_PROFILE_ENTRY, 20>;

struct QOS_PROFILE_SECTION {
    uint8_t Unused[8];
    CQOSProfileListSharedMemoryData Entries;
};
static_assert(sizeof(QOS_PROFILE_ENTRY) == 68 && sizeof(QOS_PROFILE_SECTION) == 1368);

// A process that has exited is gone, even while someone still holds a handle to it.
bool IsProcessAlive(uint32_t processId);

// Which processes use which voice profiles, shared with the maker's other programs. Every operation fails when the list
// is not open, or when another process keeps its mutex for a second.
class CQOSProfileListSharedMemory {
public:
    bool Create();
    // For a reader of another process's list: nothing can be changed through it.
    bool OpenExisting();
    bool CreateMutexOnly();

    // Also fails when the list is full.
    bool LockProfile(uint32_t profileId, uint32_t processId);
    // Succeeds also when the process does not hold the profile.
    bool UnlockProfile(uint32_t profileId, uint32_t processId);
    // Drops the profile's owners that no longer exist. Whether one remains.
    std::optional<bool> CleanUpProfile(uint32_t profileId);

private:
    template <typename Change>
    bool Edit(Change change);

    UniqueHandle m_Section;
    UniqueView m_View;
    UniqueHandle m_Mutex;
    bool m_Writable = false;
};

} // namespace tavrix
