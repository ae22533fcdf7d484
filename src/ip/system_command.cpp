#include "ip/system_command.h"

#include <algorithm>
#include <type_traits>

#include "base/library.h"
#include "base/thread.h"

namespace tavrix {
namespace {

template <typename Char>
std::optional<std::basic_string<Char>> Quoted(std::basic_string_view<Char> text)
{
    using Unit = std::make_unsigned_t<Char>;
    if (text.empty() ||
        std::ranges::any_of(text, [](Char c) { return c == Char('"') || static_cast<Unit>(c) < Unit(' '); }))
        return std::nullopt;
    // Backslashes ahead of the closing quote would escape it unless they are doubled.
    const size_t backslashes = text.size() - (text.find_last_not_of(Char('\\')) + 1);
    return Char('"') + std::basic_string<Char>(text) + std::basic_string<Char>(backslashes, Char('\\')) + Char('"');
}

template <typename Char>
std::optional<std::basic_string<Char>> ToolCommand(const std::basic_string<Char>& folder,
                                                   std::basic_string_view<Char> fileName,
                                                   std::basic_string_view<Char> arguments)
{
    if (folder.empty())
        return std::nullopt;
    return Char('"') + folder + std::basic_string<Char>(fileName) + Char('"') + Char(' ') +
           std::basic_string<Char>(arguments);
}

// Runs the command line with the system's function for its kind of text, which takes the matching startup record.
template <typename Startup, typename Char, typename Create>
UniqueHandle StartHidden(std::optional<std::basic_string<Char>> command, Create create)
{
    Startup startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!command || !create(nullptr, command->data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup, &process))
        return {};
    const UniqueHandle thread(process.hThread);
    return UniqueHandle(process.hProcess);
}

bool IsRunning(const UniqueHandle& process)
{
    return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

} // namespace

std::optional<std::string> QuoteArgument(std::string_view text)
{
    return Quoted(text);
}

std::optional<std::wstring> QuoteArgument(std::wstring_view text)
{
    return Quoted(text);
}

std::optional<std::string> SystemToolCommand(std::string_view fileName, std::string_view arguments)
{
    return ToolCommand(SystemFolder(), fileName, arguments);
}

UniqueHandle StartSystemTool(std::string_view fileName, std::string_view arguments)
{
    return StartHidden<STARTUPINFOA>(SystemToolCommand(fileName, arguments), CreateProcessA);
}

UniqueHandle StartSystemTool(std::wstring_view fileName, std::wstring_view arguments)
{
    return StartHidden<STARTUPINFOW>(ToolCommand(WideSystemFolder(), fileName, arguments), CreateProcessW);
}

SoleProcess::Outcome SoleProcess::Start(const std::function<UniqueHandle()>& start)
{
    CAutoLock lock(m_State->lock);
    if (m_State->process && IsRunning(*m_State->process))
        return Outcome::Busy;
    m_State->process.reset();
    auto process = std::make_shared<UniqueHandle>(start());
    if (!*process)
        return Outcome::Failed;
    m_State->process = process;
    // The waiter lets go of the handle, and takes it from the state, when the process ends. Without a waiter the next
    // start or the owner's end closes it.
    StartDetachedThread([state = m_State, process] {
        const HANDLE ends[] = {process->Get(), ShutdownEvent()};
        WaitForMultipleObjects(std::size(ends), ends, FALSE, INFINITE);
        CAutoLock lock(state->lock);
        if (state->process == process)
            state->process.reset();
    });
    return Outcome::Started;
}

} // namespace tavrix
