/*
 * Maps the page-side script's edge names to Edge values by a linear search over a fixed table of
 * eight pairs, each name appearing once.
 */
#include "core/edge.h"

#include <utility>

namespace shell::core {

namespace {

constexpr std::pair<Edge, std::string_view> kNames[] = {
    {Edge::Top, "top"},
    {Edge::Bottom, "bottom"},
    {Edge::Left, "left"},
    {Edge::Right, "right"},
    {Edge::TopLeft, "top-left"},
    {Edge::TopRight, "top-right"},
    {Edge::BottomLeft, "bottom-left"},
    {Edge::BottomRight, "bottom-right"},
};

}  // namespace

std::optional<Edge> edgeNamed(std::string_view name) {
    // Whole strings are compared, so "Top" or "top " finds nothing and gives nullopt.
    for (const auto& [edge, known] : kNames) {
        if (known == name) return edge;
    }
    return std::nullopt;
}

}  // namespace shell::core
