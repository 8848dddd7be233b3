// Reader for compiled Windows resource files (.res): a sequence of entries,
// each a header naming type, name and language, followed by the data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace resources {

// A type or name: a number (stored as 0xFFFF followed by the id) or a string.
struct ResId {
    std::optional<std::uint16_t> number;
    std::u16string text;

    bool operator==(const ResId&) const = default;
};

struct ResEntry {
    ResId type;
    ResId name;
    std::uint32_t dataVersion = 0;
    std::uint16_t memoryFlags = 0;
    std::uint16_t language = 0;
    std::uint32_t version = 0;
    std::uint32_t characteristics = 0;
    std::string data;
};

// Parses a whole .res file. The leading empty entry that marks the format is
// checked and left out. Throws std::runtime_error on malformed input.
std::vector<ResEntry> parseResFile(const std::string& bytes);

// Reads and parses the .res file at `path`; throws std::runtime_error when it
// cannot be read.
std::vector<ResEntry> readResFile(const std::string& path);

// Little-endian reads from a byte buffer; throw std::runtime_error past its end.
std::uint16_t readU16(const std::string& bytes, std::size_t offset);
std::uint32_t readU32(const std::string& bytes, std::size_t offset);

// Entries and the nodes within them start on 4-byte boundaries.
std::size_t alignToDword(std::size_t offset);

}  // namespace resources
