// Window geometry that needs no display: scaling sizes, and the resize band.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/edge.h"

namespace shell::gtk {

// X11 keeps window sizes and positions in 16 bits.
inline constexpr std::int64_t kLargestPhysicalExtent = 32767;

// The window size for an options record whose Width or Height is 0 or less.
inline constexpr std::int32_t kUnsetOptionsWidth = 1024;
inline constexpr std::int32_t kUnsetOptionsHeight = 768;

// GTK lays out in logical pixels, `scale` physical pixels each (GDK's window
// scale), which is what a device-independent pixel is here. The physical
// extent is computed in 64 bits and kept within what X11 accepts.
inline int logicalExtent(std::int32_t dips, int scale) {
    scale = std::max(scale, 1);
    std::int64_t physical = std::clamp<std::int64_t>(std::int64_t{dips} * scale, 1, kLargestPhysicalExtent);
    return static_cast<int>(std::max<std::int64_t>(physical / scale, 1));
}

inline constexpr double kResizeBand = 6;

// The resize band's edge at a point of a width x height view, or nothing
// outside the band.
inline std::optional<core::Edge> resizeBandEdge(double x, double y, int width, int height) {
    using core::Edge;
    static constexpr std::optional<Edge> kEdges[3][3] = {
        {Edge::TopLeft, Edge::Top, Edge::TopRight},
        {Edge::Left, std::nullopt, Edge::Right},
        {Edge::BottomLeft, Edge::Bottom, Edge::BottomRight},
    };
    int row = y < kResizeBand ? 0 : y >= height - kResizeBand ? 2 : 1;
    int column = x < kResizeBand ? 0 : x >= width - kResizeBand ? 2 : 1;
    return kEdges[row][column];
}

}  // namespace shell::gtk
