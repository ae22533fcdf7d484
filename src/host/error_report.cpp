#include "host/error_report.h"

#include <atomic>

#include "base/handles.h"
#include "base/system_text.h"
#include "base/text.h"

namespace tavrix {
namespace {

constexpr char kEventSource[] = "Q17EventMonitor";
// " (0x", eight digits, ")" and the terminator.
constexpr size_t kCodeTextSize = 14;
constexpr size_t kLineEndLength = 2;

std::atomic<bool> g_ErrorReported = false;

} // namespace

void FormatLastError(std::span<char> field)
{
    const DWORD error = GetLastError();
    std::string message = SystemMessage(error);
    if (field.size() < message.size() + kCodeTextSize) {
        CopyText(field, "");
        return;
    }
    message.resize(message.size() - std::min(message.size(), kLineEndLength));
    CopyText(field, Format("%s (0x%x)", message.c_str(), static_cast<unsigned>(error)));
}

void ReportErrorEvent(const char* operation, int error, bool evenAfterFirst)
{
    if (g_ErrorReported.exchange(true) && !evenAfterFirst)
        return;
    const Owner<HANDLE, &DeregisterEventSource> source(RegisterEventSourceA(nullptr, kEventSource));
    if (!source)
        return;
    const std::string text = Format("%s error: %d", operation ? operation : "", error);
    const char* strings[] = {text.c_str()};
    ReportEventA(source.Get(), EVENTLOG_ERROR_TYPE, 0, 0, nullptr, std::size(strings), 0, strings, nullptr);
}

} // namespace tavrix
