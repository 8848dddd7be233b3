/*
 * Table-driven checks of logicalExtent, which turns a requested size into a logical window size
 * within the X11 limit, and of resizeBandEdge on an 800 by 600 view.
 */
#include "shell/gtk/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace shell::gtk {
namespace {

// The cases show the rules: the size is kept at any scale, the physical size is capped at 32767
// and divided by the scale rounding down, sizes below one become 1, and an unknown scale counts as
// 1.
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

// The band covers x or y below 6 and from width−6 or height−6 upward. For example, x 794 lies in
// the right band and 793 does not, and (793.9, 3) is only in the top band.
TEST(ResizeBand, SixPixelsAlongEveryEdge) {
    struct Case {
        double x, y;
        const char* edge;  // nullptr: outside the band
    } cases[] = {
        {0, 0, "top-left"},      {5.9, 5.9, "top-left"}, {6, 6, nullptr},
        {500, 0, "top"},         {500, 5, "top"},        {500, 6, nullptr},
        {799, 0, "top-right"},   {794, 3, "top-right"},  {793.9, 3, "top"},
        {0, 300, "left"},        {799, 300, "right"},    {794, 300, "right"},  {793, 300, nullptr},
        {0, 599, "bottom-left"}, {400, 594, "bottom"},   {400, 593, nullptr},
        {799, 599, "bottom-right"},
    };
    for (const Case& c : cases) {
        // Every case uses the same 800 by 600 view.
        auto edge = resizeBandEdge(c.x, c.y, 800, 600);
        if (c.edge) {
            // value_or turns a missing edge into a failure showing "none" rather than an
            // exception.
            EXPECT_EQ(edge.value_or("none"), c.edge) << c.x << "," << c.y;
        } else {
            EXPECT_FALSE(edge) << c.x << "," << c.y << " gave " << *edge;
        }
    }
}

}  // namespace
}  // namespace shell::gtk
