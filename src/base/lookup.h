#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>

namespace tavrix {

// One row of a table that translates between two numberings.
template <typename From, typename To>
struct Mapping {
    From from;
    To to;
};

template <typename From, typename To, size_t Size>
constexpr std::optional<To> Lookup(const Mapping<From, To> (&table)[Size], const std::type_identity_t<From>& from)
{
    for (const auto& row : table) {
        if (row.from == from)
            return row.to;
    }
    return std::nullopt;
}

template <typename From, typename To, size_t Size>
constexpr std::optional<From> ReverseLookup(const Mapping<From, To> (&table)[Size], const std::type_identity_t<To>& to)
{
    for (const auto& row : table) {
        if (row.to == to)
            return row.from;
    }
    return std::nullopt;
}

} // namespace tavrix
