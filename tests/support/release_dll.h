#pragma once

#include <string>

namespace tavrix {

// The full path of the DLL that ships, which `make test` builds beside the checked tree.
std::string ReleaseDllPath();

} // namespace tavrix
