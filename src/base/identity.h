#pragma once

#include <optional>
#include <string>

namespace tavrix {

std::optional<std::string> LocalComputerName();
// The user whom the calling thread runs as.
std::optional<std::string> CallingUserName();

} // namespace tavrix
