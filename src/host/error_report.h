#pragma once

#include "base/win32.h"

#include <span>

// Reports of a failed system call, for whoever diagnoses one: nothing in the module calls them.

namespace tavrix {

// Fills the field with the calling thread's last error as "<system message> (0x<code>)", the message without its line
// end. Empty when the field has no room for the message and 14 characters more.
void FormatLastError(std::span<char> field);

// Writes "<operation> error: <error>" to the system's event log as an error. Only the first report of the process
// is written, unless the caller asks for this one all the same.
void ReportErrorEvent(const char* operation, int error, bool evenAfterFirst = false);

} // namespace tavrix
