/*
 * Recognises a PNG stream by its 8-byte signature followed by an IHDR chunk of declared length 13,
 * and reads from that chunk the width and height, both big-endian, then the bit depth and colour
 * type bytes.
 */
#include "png_header.h"

namespace resources {

namespace {

std::uint32_t bigEndian32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

}  // namespace

std::optional<PngHeader> readPngHeader(std::string_view bytes) {
    constexpr std::string_view signature{"\x89PNG\r\n\x1a\n", 8};
    // signature, chunk length 13, "IHDR", width, height, bit depth, colour type
    if (bytes.size() < 26 || bytes.substr(0, 8) != signature || bigEndian32(bytes, 8) != 13 ||
        bytes.substr(12, 4) != "IHDR")
        return std::nullopt;
    return PngHeader{bigEndian32(bytes, 16), bigEndian32(bytes, 20), static_cast<std::uint8_t>(bytes[24]),
                     static_cast<std::uint8_t>(bytes[25])};
}

}  // namespace resources
