#pragma once

#include "base/bytes.h"

namespace tavrix {

// Traces the label, if there is one, and sixteen bytes a line. False, with nothing traced, for no bytes.
bool TraceHexDump(const char* label, ByteSpan bytes);
void TraceMacAddress(const MacAddress& address, const char* label = nullptr);

} // namespace tavrix
