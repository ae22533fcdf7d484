#include "adapters/voice/qos_profile_list.h"

#include "base/scope_exit.h"
#include "base/trace.h"
#include "platform/status.h"

namespace tavrix {
namespace {

using Entries = CQOSProfileListSharedMemoryData;

constexpr char kSectionName[] = "Global\\{8A7ECA6A-FA03-4578-9037-A970D4F60B18}";
constexpr char kMutexName[] = "Global\\TAVRIX_QOS_PROFILE_EVENT";
constexpr DWORD kMutexTimeoutMs = 1000;
constexpr uint32_t kFree = 0;
constexpr uint32_t kLockedMessageId = 279496;
constexpr uint32_t kUnlockedMessageId = 279497;

QOS_PROFILE_OWNER* FindOwner(QOS_PROFILE_ENTRY& entry, uint32_t processId)
{
    const auto owner = std::ranges::find(entry.Owners, processId, &QOS_PROFILE_OWNER::ProcessId);
    return owner != entry.Owners.end() ? &*owner : nullptr;
}

void FreeIfUnowned(QOS_PROFILE_ENTRY& entry)
{
    if (std::ranges::all_of(entry.Owners, [](const auto& owner) { return owner.ProcessId == kFree; }))
        entry.ProfileId = kFree;
}

bool AddLock(Entries& entries, uint32_t profileId, uint32_t processId)
{
    for (QOS_PROFILE_ENTRY& entry : entries) {
        if (auto* owner = FindOwner(entry, processId); owner && entry.ProfileId == profileId) {
            ++owner->LockCount;
            return true;
        }
    }
    for (QOS_PROFILE_ENTRY& entry : entries) {
        if (auto* owner = FindOwner(entry, kFree); owner && entry.ProfileId == kFree) {
            entry.ProfileId = profileId;
            *owner = {processId, 1};
            return true;
        }
    }
    return false;
}

void DropLock(Entries& entries, uint32_t profileId, uint32_t processId)
{
    for (QOS_PROFILE_ENTRY& entry : entries) {
        if (profileId == kFree || entry.ProfileId != profileId)
            continue;
        auto* owner = FindOwner(entry, processId);
        if (owner && owner->LockCount > 1)
            --owner->LockCount;
        else if (owner)
            *owner = {};
        FreeIfUnowned(entry);
        if (owner)
            return;
    }
}

void Log(uint32_t messageId, const std::string& text)
{
    if (IsTraceRegistered())
        EvTraceString(TraceLevel::LogFailure, messageId, text.c_str());
}

} // namespace

bool IsProcessAlive(uint32_t processId)
{
    const UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

bool CQOSProfileListSharedMemory::Create()
{
    m_Section.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(QOS_PROFILE_SECTION),
                                       kSectionName));
    m_View.Reset(MapViewOfFile(m_Section.Get(), FILE_MAP_WRITE, 0, 0, sizeof(QOS_PROFILE_SECTION)));
    m_Writable = m_View && CreateMutexOnly();
    return m_Writable;
}

bool CQOSProfileListSharedMemory::OpenExisting()
{
    m_Writable = false;
    m_Section.Reset(OpenFileMappingA(FILE_MAP_READ, FALSE, kSectionName));
    m_View.Reset(MapViewOfFile(m_Section.Get(), FILE_MAP_READ, 0, 0, sizeof(QOS_PROFILE_SECTION)));
    m_Mutex.Reset(OpenMutexA(SYNCHRONIZE, FALSE, kMutexName));
    return m_View && m_Mutex;
}

bool CQOSProfileListSharedMemory::CreateMutexOnly()
{
    m_Mutex.Reset(CreateMutexA(SharedSecurityAttributes(), FALSE, kMutexName));
    return static_cast<bool>(m_Mutex);
}

// The change works on a copy, which a process that ignores the mutex cannot disturb.
template <typename Change>
bool CQOSProfileListSharedMemory::Edit(Change change)
{
    if (!m_Writable)
        return false;
    const DWORD wait = WaitForSingleObject(m_Mutex.Get(), kMutexTimeoutMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED)
        return false;
    const ScopeExit release([&] { ReleaseMutex(m_Mutex.Get()); });

    const MutableByteSpan view = WritableSpanOf(m_View.Get(), sizeof(QOS_PROFILE_SECTION));
    auto entries = ReadPadded<Entries>(view, offsetof(QOS_PROFILE_SECTION, Entries));
    change(entries);
    return WriteAt(view, offsetof(QOS_PROFILE_SECTION, Entries), entries);
}

bool CQOSProfileListSharedMemory::LockProfile(uint32_t profileId, uint32_t processId)
{
    bool locked = false;
    Edit([&](Entries& entries) { locked = AddLock(entries, profileId, processId); });
    const auto id = static_cast<long>(profileId);
    if (locked)
        Log(kLockedMessageId, Format("VoIP Profile locked success : Profile ID =  [%ld].", id));
    else
        Log(ToNumber(Status::ProfileNotLocked), Format("VoIP Profile locked failed : Profile ID = [%ld].", id));
    return locked;
}

bool CQOSProfileListSharedMemory::UnlockProfile(uint32_t profileId, uint32_t processId)
{
    const bool unlocked = Edit([&](Entries& entries) { DropLock(entries, profileId, processId); });
    const auto id = static_cast<long>(profileId);
    if (unlocked)
        Log(kUnlockedMessageId, Format("VoIP Profile unlock success : Profile ID =  [%ld].", id));
    else
        Log(ToNumber(Status::ProfileNotUnlocked), Format("VoIP Profile unlock failed : Profile ID = [%ld].", id));
    return unlocked;
}

std::optional<bool> CQOSProfileListSharedMemory::CleanUpProfile(uint32_t profileId)
{
    bool inUse = false;
    const bool edited = Edit([&](Entries& entries) {
        for (QOS_PROFILE_ENTRY& entry : entries) {
            if (entry.ProfileId != profileId)
                continue;
            std::ranges::replace_if(
                entry.Owners, [](const auto& owner) { return !IsProcessAlive(owner.ProcessId); }, QOS_PROFILE_OWNER{});
            FreeIfUnowned(entry);
            inUse = inUse || entry.ProfileId != kFree;
        }
    });
    return edited ? std::optional(inUse) : std::nullopt;
}

} // namespace tavrix
