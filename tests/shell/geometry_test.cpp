/*
 * Checks two window-geometry helpers against tables of cases. logicalExtent turns a size and a
 * scale into whole logical pixels whose physical size stays within 32767, and never returns less
 * than 1. resizeBandEdge names the edge or corner that a point in an 800 by 600 window falls on.
 */
#include "gtk/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace shell::gtk {
namespace {

// 32767 is the largest physical size allowed, so 32768 at scale 1 is cut to 32767, and zero or
// negative sizes become 1.
TEST(LogicalExtent, ScalesAndStaysWithinX11) {
    struct Case {
        std::int32_t dips;
        int scale;
        int logical;
    } cases[] = {
        {1024, 1, 1024},
        {1024, 2, 1024},   // 2048 physical
        {32767, 1, 32767},
        {32768, 1, 32767},
        {20000, 2, 16383},  // 40000 physical, cut to 32767, i.e. 16383 whole logical pixels
        {std::numeric_limits<std::int32_t>::max(), 2, 16383},  // in 32 bits the product would wrap to -2
        {0, 1, 1},
        {-5, 2, 1},
        {800, 0, 800},  // no scale known: taken as 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logicalExtent(c.dips, c.scale), c.logical) << c.dips << " at scale " << c.scale;
    }
}

// The band covers x below 6 or from 794 (width minus 6) up, and y below 6 or from 594 up. A point
// in both an x band and a y band is a corner, so 793.9,3 is only Top.
TEST(ResizeBand, SixPixelsAlongEveryEdge) {
    using core::Edge;
    struct Case {
        double x, y;
        std::optional<Edge> edge;  // nothing: outside the band
    } cases[] = {
        {0, 0, Edge::TopLeft},      {5.9, 5.9, Edge::TopLeft}, {6, 6, std::nullopt},
        {500, 0, Edge::Top},        {500, 5, Edge::Top},       {500, 6, std::nullopt},
        {799, 0, Edge::TopRight},   {794, 3, Edge::TopRight},  {793.9, 3, Edge::Top},
        {0, 300, Edge::Left},       {799, 300, Edge::Right},   {794, 300, Edge::Right},  {793, 300, std::nullopt},
        {0, 599, Edge::BottomLeft}, {400, 594, Edge::Bottom},  {400, 593, std::nullopt},
        {799, 599, Edge::BottomRight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizeBandEdge(c.x, c.y, 800, 600), c.edge) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace shell::gtk
