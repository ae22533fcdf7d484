#pragma once

#include <optional>
#include <ranges>

namespace tavrix {

// One row of a table that translates between two numberings. A table is an array or a span of rows, and the first row
// that matches wins.
template <typename From, typename To>
struct Mapping {
    From from;
    To to;
};

template <typename Table, typename Row = std::ranges::range_value_t<Table>>
constexpr std::optional<decltype(Row::to)> Lookup(const Table& table, const decltype(Row::from)& from)
{
    for (const Row& row : table) {
        if (row.from == from)
            return row.to;
    }
    return std::nullopt;
}

template <typename Table, typename Row = std::ranges::range_value_t<Table>>
constexpr std::optional<decltype(Row::from)> ReverseLookup(const Table& table, const decltype(Row::to)& to)
{
    for (const Row& row : table) {
        if (row.to == to)
            return row.from;
    }
    return std::nullopt;
}

} // namespace tavrix
