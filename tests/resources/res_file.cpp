/*
 * Turns the bytes of a compiled resource file into a list of entries. need bounds every read, so a
 * short buffer throws instead of reading past its end; readU16 and readU32 decode little-endian
 * values on top of it, and readId decodes one type or name field. parseResFile checks the leading
 * 32-byte entry, then walks entry by entry, realigning to 4 bytes after the ids and again after
 * the data.
 */
#include "res_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace resources {

namespace {

void need(const std::string& bytes, std::size_t offset, std::size_t count) {
    // Subtracting instead of adding keeps offset plus count from overflowing; an offset equal to
    // the size passes only for a count of 0.
    if (offset > bytes.size() || bytes.size() - offset < count)
        throw std::runtime_error("resource file ends early at offset " + std::to_string(offset));
}

// Reads a type or name field starting at `offset` and moves past it.
ResId readId(const std::string& bytes, std::size_t& offset) {
    ResId id;
    // A first unit of 0xFFFF marks a number held in the next unit, 4 bytes in all.
    if (readU16(bytes, offset) == 0xFFFF) {
        id.number = readU16(bytes, offset + 2);
        offset += 4;
        return id;
    }
    // Otherwise the field is UTF-16 units up to a nul, which is consumed but not kept: "AB" takes
    // 6 bytes.
    for (;;) {
        char16_t c = readU16(bytes, offset);
        offset += 2;
        if (c == 0) break;
        id.text += c;
    }
    return id;
}

}  // namespace

std::size_t alignToDword(std::size_t offset) {
    // Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
    return (offset + 3) & ~std::size_t{3};
}

std::uint16_t readU16(const std::string& bytes, std::size_t offset) {
    need(bytes, offset, 2);
    auto b = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset + i])); };
    return static_cast<std::uint16_t>(b(0) | b(1) << 8);
}

std::uint32_t readU32(const std::string& bytes, std::size_t offset) {
    return readU16(bytes, offset) | static_cast<std::uint32_t>(readU16(bytes, offset + 2)) << 16;
}

std::vector<ResEntry> parseResFile(const std::string& bytes) {
    // The file opens with an empty entry of 32 bytes: no data, type and name 0.
    static const std::string marker{"\0\0\0\0\x20\0\0\0\xff\xff\0\0\xff\xff\0\0", 16};
    need(bytes, 0, 32);
    // The search from 16 finds a position below 32 only when a byte from 16 to 31 is not zero.
    if (bytes.compare(0, 16, marker) != 0 || bytes.find_first_not_of('\0', 16) < 32)
        throw std::runtime_error("not a 32-bit resource file");

    std::vector<ResEntry> entries;
    std::size_t offset = 32;
    while (offset < bytes.size()) {
        const std::size_t start = offset;
        const std::uint32_t dataSize = readU32(bytes, start);
        const std::uint32_t headerSize = readU32(bytes, start + 4);
        ResEntry entry;
        offset = start + 8;
        entry.type = readId(bytes, offset);
        entry.name = readId(bytes, offset);
        offset = alignToDword(offset);
        entry.dataVersion = readU32(bytes, offset);
        entry.memoryFlags = readU16(bytes, offset + 4);
        entry.language = readU16(bytes, offset + 6);
        entry.version = readU32(bytes, offset + 8);
        entry.characteristics = readU32(bytes, offset + 12);
        offset += 16;
        // The stated header size must match the bytes actually consumed, id padding included.
        if (offset - start != headerSize)
            throw std::runtime_error("header size " + std::to_string(headerSize) + " does not match its fields at offset " +
                                     std::to_string(start));
        need(bytes, offset, dataSize);
        entry.data = bytes.substr(offset, dataSize);
        offset = alignToDword(offset + dataSize);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<ResEntry> readResFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parseResFile(bytes.str());
}

}  // namespace resources
