// Turning a size in device-independent pixels into GTK's logical pixels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace shell::gtk {

// X11 keeps window sizes and positions in 16 bits.
inline constexpr std::int64_t kLargestPhysicalExtent = 32767;

inline constexpr std::int32_t kDefaultWidth = 1024;
inline constexpr std::int32_t kDefaultHeight = 768;

// GTK lays out in logical pixels, `scale` physical pixels each (GDK's window
// scale), which is what a device-independent pixel is here. The physical
// extent is computed in 64 bits and kept within what X11 accepts.
inline int logicalExtent(std::int32_t dips, int scale) {
    scale = std::max(scale, 1);
    std::int64_t physical = std::clamp<std::int64_t>(std::int64_t{dips} * scale, 1, kLargestPhysicalExtent);
    return static_cast<int>(std::max<std::int64_t>(physical / scale, 1));
}

}  // namespace shell::gtk
