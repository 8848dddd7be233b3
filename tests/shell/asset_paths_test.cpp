// A long run of generated request paths against the asset server: the same
// promise the fuzz target checks, from a fixed seed so any failure repeats.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "served_tree.h"

namespace {

// Pieces a path is built from: the tree's own names, traversal and its
// disguises, separators, NULs, escapes good and bad, queries, fragments.
const std::vector<std::string> kPieces = {
    "index.html", "assets", "app-1a2b.js", "style.css", "font.woff2", "sub", "deeper", "page.txt", "empty.txt",
    "%41.txt", "A.txt", "a b.txt", "a%20b.txt", ".hidden", "other", "secret.txt", "sitex", "leak.txt",
    "top-secret.txt", "site", "..", ".", "...", "%2e", "%2E", "%2e%2e", ".%2E", "%2e.", "%c0%ae", "%C0%AE%C0%AE",
    "/", "//", "\\", "%2f", "%2F", "%5c", "%5C", std::string(1, '\0'), "%00", "%", "%2", "%zz", "%g0", "%%",
    "%25", "?", "#", "?x=/../secret.txt", "#/..", "?%zz", ";", "%3f", "%23", "\xc3\xa9", "%C3%A9", "\xff\xfe",
    "%ff", "~", "*", " ", "%20", "+",
};

class PathMaker {
public:
    explicit PathMaker(std::uint64_t seed) : random_(seed) {}

    std::string next() {
        switch (below(10)) {
        case 0:
            return longPath();
        case 1:
        case 2:
            return encodedTreePath();
        default:
            return pieces();
        }
    }

private:
    std::mt19937_64 random_;  // its sequence is fixed by the standard

    std::uint64_t below(std::uint64_t n) { return random_() % n; }

    char hex(unsigned value) {
        const char* digits = below(2) ? "0123456789abcdef" : "0123456789ABCDEF";
        return digits[value & 15];
    }

    std::string escape(unsigned char c) { return {'%', hex(c >> 4), hex(c)}; }

    // A name of the tree, some of its bytes percent-encoded.
    std::string encodedTreePath() {
        static const std::vector<std::string> kNames = {
            "/", "/index.html", "/assets/app-1a2b.js", "/assets/style.css", "/assets/font.woff2",
            "/sub/index.html", "/sub/deeper/page.txt", "/empty.txt", "/%2541.txt", "/a%20b.txt", "/.hidden",
            "/../other/secret.txt", "/../sitex/leak.txt", "/../top-secret.txt"};
        std::string name = kNames[below(kNames.size())];
        std::string path;
        for (char c : name) path += (c != '/' && c != '%' && below(4) == 0) ? escape(static_cast<unsigned char>(c)) : std::string(1, c);
        if (below(4) == 0) path += below(2) ? "?" : "#";
        return path;
    }

    std::string pieces() {
        std::string path = below(8) ? "/" : "";
        for (std::uint64_t n = 1 + below(8); n > 0; --n) {
            switch (below(10)) {
            case 0:  // a random byte, raw or escaped
                path += below(2) ? std::string(1, static_cast<char>(below(256))) : escape(static_cast<unsigned char>(below(256)));
                break;
            case 1:
                path += '/';
                break;
            default:
                path += kPieces[below(kPieces.size())];
                if (below(2)) path += '/';
            }
        }
        return path;
    }

    // Around the server's 2,048-byte limit, and far beyond it.
    std::string longPath() {
        std::string path = "/";
        std::size_t length = below(3) ? 1990 + below(110) : 100 + below(6000);
        std::string unit = below(2) ? std::string("a") : kPieces[below(kPieces.size())] + "/";
        while (path.size() < length) path += unit;
        return path;
    }
};

TEST(AssetServerRandomPaths, OnlyTheDocumentAndTheNamedFileUnderTheRoot) {
    constexpr int kPaths = 100000;
    PathMaker maker(20240611);
    int served = 0;
    for (int i = 0; i < kPaths; ++i) {
        std::string path = maker.next();
        served_tree::Verdict verdict = served_tree::checkServed(path);
        ASSERT_FALSE(verdict.wrong) << *verdict.wrong << " for path #" << i << ": " << testing::PrintToString(path);
        served += verdict.status == 200;
    }
    // The run reaches real files, not only refusals.
    EXPECT_GT(served, kPaths / 20);
}

}  // namespace
