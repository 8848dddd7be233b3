// The .res reader on hand-built files: string names and data that needs padding,
// which the compiled resources themselves never show.
#include <gtest/gtest.h>

#include <stdexcept>

#include "res_file.h"

using namespace resources;

namespace {

// Little-endian, low byte first, as readU16 expects.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Mirrors readId: 0xFFFF then the number, or the UTF-16 units then a nul.
void putId(std::string& out, const ResId& id) {
    if (id.number) {
        put16(out, 0xFFFF);
        put16(out, *id.number);
        return;
    }
    for (char16_t c : id.text) put16(out, c);
    put16(out, 0);
}

void pad(std::string& out) {
    while (out.size() % 4) out += '\0';
}

// One entry as a resource compiler writes it.
std::string entryBytes(const ResId& type, const ResId& name, std::uint16_t language, const std::string& data) {
    std::string ids;
    putId(ids, type);
    putId(ids, name);
    // The ids are padded on their own; the 8 bytes before them keep alignment, so headerSize is 8,
    // plus the padded ids, plus 16. Type 24 and "NAME" take 4 and 10 bytes, padded to 16, giving a
    // header of 40.
    pad(ids);
    std::string out;
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(8 + ids.size() + 16));
    out += ids;
    put32(out, 0);       // data version
    put16(out, 0x1030);  // memory flags
    put16(out, language);
    put32(out, 7);  // version
    put32(out, 9);  // characteristics
    out += data;
    // Pads the data so the next entry starts aligned: "xyz" takes 4 bytes and "hello" takes 8.
    pad(out);
    return out;
}

// The empty entry that opens every 32-bit resource file.
std::string fileOf(const std::string& entries) {
    std::string marker;
    put32(marker, 0);
    put32(marker, 32);
    // Number 0 writes 0xFFFF 0000 for both type and name; resize then zero-fills to 32 bytes,
    // after a data size of 0 and a header size of 32.
    putId(marker, ResId{0, {}});
    putId(marker, ResId{0, {}});
    marker.resize(32, '\0');
    return marker + entries;
}

}  // namespace

TEST(ResFileReader, ReadsStringAndNumberIdsAcrossPadding) {
    const std::string bytes = fileOf(entryBytes(ResId{{}, u"ABC"}, ResId{5, {}}, 1033, "xyz") +
                                     entryBytes(ResId{24, {}}, ResId{{}, u"NAME"}, 0, "hello"));
    const auto entries = parseResFile(bytes);
    ASSERT_EQ(entries.size(), 2u);

    EXPECT_EQ(entries[0].type, (ResId{{}, u"ABC"}));
    EXPECT_EQ(entries[0].name, (ResId{5, {}}));
    EXPECT_EQ(entries[0].language, 1033);
    EXPECT_EQ(entries[0].memoryFlags, 0x1030);
    EXPECT_EQ(entries[0].version, 7u);
    EXPECT_EQ(entries[0].characteristics, 9u);
    EXPECT_EQ(entries[0].data, "xyz");

    EXPECT_EQ(entries[1].type, (ResId{24, {}}));
    EXPECT_EQ(entries[1].name, (ResId{{}, u"NAME"}));
    EXPECT_EQ(entries[1].data, "hello");
}

TEST(ResFileReader, RefusesFilesThatAreNotWholeResourceFiles) {
    const std::string good = fileOf(entryBytes(ResId{3, {}}, ResId{1, {}}, 0, "12345678"));
    ASSERT_NO_THROW(parseResFile(good));

    // The data is 8 bytes and needs no padding, so dropping the last byte cuts into the data
    // itself.
    const std::string truncated = good.substr(0, good.size() - 1);
    std::string wrongHeaderSize = good;  // claims 4 bytes more than its fields
    // Byte 36 is the low byte of the first entry's header size. Its ids take 4 and 4 bytes, so the
    // true size is 8 + 8 + 16 = 32, and 0x24 is 36.
    wrongHeaderSize[32 + 4] = 0x24;
    // Without the first 32 bytes, the real entry sits where the marker is checked.
    const std::string noMarker = good.substr(32);

    for (const std::string& bad : {truncated, wrongHeaderSize, noMarker})
        EXPECT_THROW(parseResFile(bad), std::runtime_error);
}
