// Any bytes as the settings file: the reader and the start-up loader keep
// their promises, and comment lines in front change nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "scratch_dir.h"
#include "settings.h"

namespace {

constexpr std::string_view kDefaults =
    "[PARAM]\nWidth    = 1024\nHeight   = 700\n\n# ipad mini 1024 x 768\n# ipad air 1180 x 820\n# ipad pro 1366 x 1024\n";

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

void writeAll(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) broken("cannot write the scratch file");
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool sameResult(const WindowINIResult& a, const WindowINIResult& b) {
    return a.size.width == b.size.width && a.size.height == b.size.height && a.error.has_value() == b.error.has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratchDir() + "/TolvarnSet.ini";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    writeAll(path, bytes);
    const WindowINIResult read = parseWindowINI(path);
    if (read.error && (read.size.width != 0 || read.size.height != 0)) broken("an error came with a size");
    if (!read.error && (read.size.width == 0 || read.size.height == 0)) broken("a zero size came without an error");

    // A file longer than the reader's buffer is read in several pieces. A
    // comment line in front moves every later line to another place among
    // them; the result must not depend on where a line falls.
    if (size + 64 > kLineBufferSize) {
        std::string shifted = "#" + std::string(size % 61, '-') + "\n";
        shifted += bytes;
        writeAll(path, shifted);
        if (!sameResult(parseWindowINI(path), read)) broken("a comment line in front changed the result");
    }

    writeAll(path, bytes);
    const WindowSize used = ensureAndLoadWindowSize(path);
    const std::string after = readAll(path);
    if (!read.error && read.size.width >= kMinWidth && read.size.height >= kMinHeight) {
        if (used.width != read.size.width || used.height != read.size.height) broken("a usable size was not used");
        if (after != bytes) broken("a usable file was changed");
    } else {
        if (used.width != kDefaultFileWidth || used.height != kDefaultFileHeight)
            broken("an unusable file did not give the defaults");
        if (after != kDefaults) broken("an unusable file was not replaced with the defaults");
    }
    return 0;
}
