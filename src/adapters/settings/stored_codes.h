#pragma once

#include <cstdint>
#include <optional>

namespace tavrix {

// One row of a table that translates between a setting as clients give it and as the driver reads it.
template <typename Setting = uint32_t, typename Stored = uint32_t>
struct StoredCode {
    Setting setting;
    Stored stored;
};

template <typename Setting, typename Stored, size_t Size>
std::optional<Stored> ToStored(const StoredCode<Setting, Stored> (&table)[Size], Setting setting)
{
    for (const auto& row : table) {
        if (row.setting == setting)
            return row.stored;
    }
    return std::nullopt;
}

template <typename Setting, typename Stored, size_t Size>
std::optional<Setting> FromStored(const StoredCode<Setting, Stored> (&table)[Size], const auto& stored)
{
    for (const auto& row : table) {
        if (row.stored == stored)
            return row.setting;
    }
    return std::nullopt;
}

} // namespace tavrix
