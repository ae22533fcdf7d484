#pragma once

namespace tavrix {

// Whether a switch of DebugDelays.ini, in the root of the Windows drive, is on. The file is read on every call.
bool EnableDebugDelays(const char* key);

} // namespace tavrix
