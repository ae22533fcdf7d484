#pragma once

#include "base/win32.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/handles.h"
#include "base/lock.h"

namespace tavrix {

// The text in quotes, as exactly one argument. Nothing for a text that is empty or holds a quote or a control
// character, since the system's tools do not agree on how those are escaped.
std::optional<std::string> QuoteArgument(std::string_view text);
std::optional<std::wstring> QuoteArgument(std::wstring_view text);

// The command line that runs a program of the system folder, such as "netsh.exe", by its full path.
std::optional<std::string> SystemToolCommand(std::string_view fileName, std::string_view arguments);

// Starts such a program without a window. The process, or nothing with the thread's last error set. The UTF-16 form
// hands the program every character of its arguments; the other only those of the ANSI code page.
UniqueHandle StartSystemTool(std::string_view fileName, std::string_view arguments);
UniqueHandle StartSystemTool(std::wstring_view fileName, std::wstring_view arguments);

// Lets one process run at a time, and closes its handle as soon as it has ended. Safe from any thread.
class SoleProcess {
public:
    enum class Outcome { Started, Busy, Failed };

    // Calls start, which returns the process or nothing, unless the last process is still running.
    Outcome Start(const std::function<UniqueHandle()>& start);

private:
    // Shared with the thread that waits for the process's end, which may outlive the owner.
    struct State {
        CQ17CriticalSection lock;
        std::shared_ptr<UniqueHandle> process;
    };

    const std::shared_ptr<State> m_State = std::make_shared<State>();
};

} // namespace tavrix
