#pragma once

#include "sim/bytes.h"
#include "sim/module.h"

#include <array>
#include <atomic>
#include <stdexcept>
#include <string_view>

namespace sim {

// Counts the process's handles, but for this program's own events: each of its mutexes creates one when it is first
// contended, in whichever round that happens. They are told apart by their access mask.
//
// Nor does it count Wine's connections to the Service Control Manager. The machine keeps a handle of that manager open
// for good, so Wine keeps every connection it once needed, a pipe and an event each: one more whenever two threads
// happen to call the manager at the same moment.
class HandleCounter {
public:
    size_t Count() const
    {
        size_t count = 0;
        size_t managerConnections = 0;
        ForEachHandle([&](HANDLE handle, DWORD access) {
            if (access == kOwnAccess)
                return;
            ++count;
            managerConnections += IsServiceManagerPipe(handle);
        });
        return count - std::min(count, 2 * managerConnections);
    }

    // The process's handles of one type of object, such as L"Process".
    static size_t CountOfType(std::wstring_view type)
    {
        constexpr int kTypeInformation = 2;
        size_t count = 0;
        ForEachHandle([&](HANDLE handle, DWORD) { count += ObjectText(handle, kTypeInformation) == type; });
        return count;
    }

private:
    static constexpr DWORD kOwnAccess = EVENT_ALL_ACCESS & ~WRITE_OWNER;

    // Visits each handle of this process with its access mask.
    template <typename Visit>
    static void ForEachHandle(Visit visit)
    {
        // Wine's GetProcessHandleCount always answers 0.
        constexpr int kHandleInformation = 16;
        constexpr size_t kFirstEntry = 8;
        constexpr size_t kEntrySize = 24;
        constexpr size_t kHandleOffset = 6;
        constexpr size_t kAccessOffset = 16;
        const auto query = NtFunction<LONG(int, void*, ULONG, ULONG*)>("NtQuerySystemInformation");
        Bytes table(1 << 20);
        if (query(kHandleInformation, table.data(), static_cast<ULONG>(table.size()), nullptr) != 0)
            throw std::runtime_error("the handles cannot be listed");

        for (size_t index = 0; index < table.U32(0); ++index) {
            const size_t entry = kFirstEntry + index * kEntrySize;
            if (table.U32(entry) != GetCurrentProcessId())
                continue;
            visit(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(table.U16(entry + kHandleOffset))),
                  static_cast<DWORD>(table.U32(entry + kAccessOffset)));
        }
    }

    template <typename Function>
    static Function* NtFunction(const char* name)
    {
        return reinterpret_cast<Function*>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
    }

    // The name of a kernel object, from the UNICODE_STRING at the start of what the query answers.
    static std::wstring ObjectText(HANDLE handle, int informationClass)
    {
        constexpr size_t kBufferOffset = 8;
        const auto query = NtFunction<LONG(HANDLE, int, void*, ULONG, ULONG*)>("NtQueryObject");
        alignas(8) std::array<BYTE, 2048> answer{};
        if (query(handle, informationClass, answer.data(), static_cast<ULONG>(answer.size() - sizeof(wchar_t)),
                  nullptr) != 0)
            return {};
        const auto length = *reinterpret_cast<const USHORT*>(answer.data());
        const auto* text = *reinterpret_cast<const wchar_t* const*>(answer.data() + kBufferOffset);
        return text ? std::wstring(text, length / sizeof(wchar_t)) : std::wstring();
    }

    static bool IsServiceManagerPipe(HANDLE handle)
    {
        constexpr int kNameInformation = 1;
        constexpr int kTypeInformation = 2;
        return ObjectText(handle, kTypeInformation) == L"File" &&
               ObjectText(handle, kNameInformation) == L"\\Device\\NamedPipe\\svcctl";
    }

    static HANDLE CreateOwnEvent(SECURITY_ATTRIBUTES* security, BOOL manual, BOOL set, const char* name)
    {
        const DWORD flags = (manual ? CREATE_EVENT_MANUAL_RESET : 0) | (set ? CREATE_EVENT_INITIAL_SET : 0);
        return CreateEventExA(security, name, flags, kOwnAccess);
    }

    const ImportHook m_Hook{GetModuleHandleA(nullptr), "CreateEventA", reinterpret_cast<void*>(&CreateOwnEvent)};
};

// The blocks that the DLL holds of the C runtime's heap, which it shares with the rest of the process.
class HeapWatch {
public:
    void Watch(Module& module)
    {
        module.Hook("malloc", [this](size_t size) { return IsRefused() ? nullptr : Note(std::malloc(size), size); });
        module.Hook("calloc",
                    [this](size_t count, size_t size) { return Note(std::calloc(count, size), count * size); });
        module.Hook("realloc", [this](void* block, size_t size) {
            Forget(block);
            return Note(std::realloc(block, size), size);
        });
        module.Hook("free", [this](void* block) {
            Forget(block);
            std::free(block);
        });
    }

    void RefuseThisThreadOnce() { m_RefusedThread = GetCurrentThreadId(); }

    std::vector<size_t> SizesHeld()
    {
        const std::lock_guard lock(m_Lock);
        std::vector<size_t> sizes;
        for (const auto& [block, size] : m_Blocks)
            sizes.push_back(size);
        return sizes;
    }

private:
    bool IsRefused()
    {
        DWORD thread = GetCurrentThreadId();
        return m_RefusedThread.compare_exchange_strong(thread, 0);
    }

    void* Note(void* block, size_t size)
    {
        const std::lock_guard lock(m_Lock);
        if (block)
            m_Blocks[block] = size;
        return block;
    }

    void Forget(void* block)
    {
        const std::lock_guard lock(m_Lock);
        m_Blocks.erase(block);
    }

    std::atomic<DWORD> m_RefusedThread = 0;
    std::mutex m_Lock;
    std::map<void*, size_t> m_Blocks;
};

} // namespace sim
