#pragma once

#include <string>

#include "adapters/voice/vow_records.h"

// The debug file of the voice measurements. It is written only while the value VOW_DEBUG says "file".

namespace tavrix {

void VowDebugLog(const std::string& text);
std::string FormatMacAddress(const MacAddress& mac);

void PrintNmprStatistics(const NMPR_STATISTICS& statistics);
void PrintSnifferStatistics(const SNIFFER_STATISTICS& statistics);

} // namespace tavrix
