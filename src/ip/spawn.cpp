#include "ip/spawn.h"

#include "base/scope_exit.h"
#include "base/text.h"
#include "base/thread.h"

namespace tavrix {
namespace {

constexpr size_t kChunkSize = 100;
constexpr size_t kMaxInterpreterLength = 4096;
constexpr DWORD kCancelPollMs = 10;
constexpr int kCancelTries = 100;

// What the caller shares with the reader thread.
struct Reading {
    UniqueHandle pipe;
    CQ17CriticalSection lock;
    CSpawnConsumer* consumer = nullptr; // Null once the caller has stopped waiting.
};

// Returns the inheritable write end.
UniqueHandle RedirectStdout(Reading& reading)
{
    UniqueHandle writeEnd;
    if (!CreatePipe(reading.pipe.Put(), writeEnd.Put(), nullptr, 0))
        throw SpawnError("Stdout pipe creation failed\n");
    UniqueHandle inheritable;
    if (!DuplicateHandle(GetCurrentProcess(), writeEnd.Get(), GetCurrentProcess(), inheritable.Put(), 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        throw SpawnError("DuplicateHandle failed\n");
    return inheritable;
}

std::string CommandInterpreter()
{
    char path[kMaxInterpreterLength + 1] = {};
    const DWORD length = GetEnvironmentVariableA("ComSpec", path, sizeof(path));
    return length < sizeof(path) ? std::string(Trim(TextOf(path), "\"")) : std::string();
}

// The child inherits its output and nothing else: holding the pipe of another command would keep that one open.
bool CreateChildProcess(const std::string& command, UniqueHandle output)
{
    const std::string interpreter = CommandInterpreter();
    if (interpreter.empty())
        return false;

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    Bytes attributes(size);
    STARTUPINFOEXA startup{};
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size))
        return false;
    const ScopeExit deleteList([&] { DeleteProcThreadAttributeList(startup.lpAttributeList); });
    HANDLE inherited = output.Get();
    if (!UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                   sizeof(inherited), nullptr, nullptr))
        return false;

    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdOutput = inherited;
    startup.StartupInfo.hStdError = inherited;
    std::string commandLine = '"' + interpreter + "\" /A /C " + command;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        nullptr, &startup.StartupInfo, &child))
        return false;
    const UniqueHandle process(child.hProcess);
    const UniqueHandle thread(child.hThread);
    return true;
}

void ReadRedirectThread(Reading& reading)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    char chunk[kChunkSize];
    DWORD length = 0;
    while (ReadFile(reading.pipe.Get(), chunk, sizeof(chunk), &length, nullptr)) {
        CAutoLock lock(reading.lock);
        if (!reading.consumer)
            return;
        reading.consumer->Consume({chunk, length});
    }
}

// A reader that is between two reads misses a cancellation, hence the repetition.
void EndReader(Reading& reading, HANDLE thread)
{
    {
        CAutoLock lock(reading.lock);
        reading.consumer = nullptr;
    }
    for (int i = 0; i < kCancelTries; ++i) {
        CancelIoEx(reading.pipe.Get(), nullptr);
        if (WaitForSingleObject(thread, kCancelPollMs) != WAIT_TIMEOUT)
            return;
    }
}

void ExecuteInternal(const std::string& command, const std::shared_ptr<Reading>& reading, DWORD timeoutMs)
{
    if (!CreateChildProcess(command, RedirectStdout(*reading)))
        throw SpawnError("Create process failed");

    CNelwaThread reader;
    if (!reader.Start([reading](const CNelwaThread::Control&) { ReadRedirectThread(*reading); }, 0))
        throw SpawnError("Cannot start read-redirect thread!\n");
    const HANDLE ends[] = {reader.Handle(), ShutdownEvent()};
    if (WaitForMultipleObjects(std::size(ends), ends, FALSE, timeoutMs) != WAIT_OBJECT_0)
        EndReader(*reading, reader.Handle());
}

} // namespace

void CSpawn::Execute(const std::string& command, CSpawnConsumer& consumer) const
{
    const auto reading = std::make_shared<Reading>();
    reading->consumer = &consumer;
    ExecuteInternal(command, reading, m_TimeoutMs);
}

} // namespace tavrix
