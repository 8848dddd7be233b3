// The first facts of a PNG stream: its signature and IHDR chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace resources {

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;  // 6: RGBA
};

// Nothing when `bytes` does not begin with the PNG signature and an IHDR chunk.
std::optional<PngHeader> readPngHeader(std::string_view bytes);

}  // namespace resources
