#include "ip/system_command.h"

#include <algorithm>

#include "base/library.h"

namespace tavrix {

std::optional<std::string> QuoteArgument(std::string_view text)
{
    if (text.empty() || std::ranges::any_of(text, [](unsigned char c) { return c == '"' || c < ' '; }))
        return std::nullopt;
    // Backslashes ahead of the closing quote would escape it unless they are doubled.
    const size_t backslashes = text.size() - (text.find_last_not_of('\\') + 1);
    return '"' + std::string(text) + std::string(backslashes, '\\') + '"';
}

std::optional<std::string> SystemToolCommand(std::string_view fileName, std::string_view arguments)
{
    const std::string folder = SystemFolder();
    if (folder.empty())
        return std::nullopt;
    return '"' + folder + std::string(fileName) + "\" " + std::string(arguments);
}

UniqueHandle StartSystemTool(std::string_view fileName, std::string_view arguments)
{
    auto command = SystemToolCommand(fileName, arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!command || !CreateProcessA(nullptr, command->data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                    nullptr, &startup, &process))
        return {};
    const UniqueHandle thread(process.hThread);
    return UniqueHandle(process.hProcess);
}

} // namespace tavrix
