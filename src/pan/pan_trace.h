#pragma once

#include "base/bytes.h"

namespace tavrix {

// What a trace's %lu takes, also where the parsers are built without Windows' headers.
using ULong = unsigned long;

// Traces the label, if there is one, and sixteen bytes a line. False, with nothing traced, for no bytes.
bool TraceHexDump(const char* label, ByteSpan bytes);
void TraceMacAddress(const MacAddress& address, const char* label = nullptr);

} // namespace tavrix
