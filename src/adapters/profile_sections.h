#pragma once

#include <optional>
#include <string_view>

namespace tavrix {

// The vendor sections of a wireless profile, as the service hands them over: XML fragments, each of which may be
// absent.
struct ProfileSections {
    std::optional<std::wstring_view> connectivity;
    std::optional<std::wstring_view> security;
};

} // namespace tavrix
