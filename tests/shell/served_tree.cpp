/*
 * Builds a fixed tree whose files under "site/" sit beside files outside that root, builds one
 * server over it, and judges what the server returns for any path. checkServed serves the path
 * with kInsert. wrongIn checks the answer against its own model: named percent-decodes the path
 * once, "/" and "/index.html" must give the document with the insert, any other name must give the
 * exact bytes of the file it names under the root, and any status may instead be an empty 404.
 */
#include "served_tree.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace served_tree {

namespace {

// The trailing slash keeps "sitex/" from counting as inside the root, and lets a decoded name lose
// its leading '/' and join straight on.
constexpr std::string_view kRoot = "site/";
// Must match the document that wrongIn rebuilds around kInsert.
constexpr std::string_view kDocument = "<!DOCTYPE html><html><head><title>t</title></head><body></body></html>";

// Every file's bytes differ from every other's and from the document.
const std::vector<std::pair<std::string_view, std::string_view>> kFiles = {
    {"site/index.html", kDocument},
    {"site/assets/app-1a2b.js", "console.log('app')"},
    {"site/assets/style.css", "body{}"},
    {"site/assets/font.woff2", std::string_view("wOF2\0\0font", 10)},
    {"site/sub/index.html", "<p>a deeper index is a plain file</p>"},
    {"site/sub/deeper/page.txt", "deep"},
    {"site/empty.txt", ""},
    {"site/%41.txt", "a name with a percent sign"},
    {"site/a b.txt", "a name with a space"},
    {"site/.hidden", "a name with a leading dot"},
    {"other/secret.txt", "outside: beside the root"},
    {"sitex/leak.txt", "outside: the root's name is a prefix of mine"},
    {"top-secret.txt", "outside: above the root"},
};

// Returns -1 for anything that is not a hex digit in either case, and callers treat that as a bad
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Plain percent-decoding of the path before any query or fragment, with no
// other rule: what a request names, whether or not it may have it.
std::optional<std::string> named(std::string_view path) {
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        // An escape needs two hex digits after the '%', so "/a%4" and "/%zz" give no name at all.
        if (i + 2 >= path.size() || hexValue(path[i + 1]) < 0 || hexValue(path[i + 2]) < 0) return std::nullopt;
        decoded += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
        i += 2;
    }
    return decoded;
}

// Returns nothing when the answer fits the model, otherwise a short description of what is wrong.
std::optional<std::string> wrongIn(std::string_view path, const shell::core::AssetResponse& response) {
    // A 404 is acceptable for any path, even one naming a real file; it is only wrong if it
    // carries a body or a type.
    if (response.status == 404) {
        if (!response.body().empty() || !response.contentType.empty()) return "a 404 came with a body or a type";
        return std::nullopt;
    }
    if (response.status != 200) return "status " + std::to_string(response.status);
    if (response.contentType.empty()) return "a 200 came without a type";

    std::optional<std::string> name = named(path);
    if (!name) return "served a path that holds a bad escape";
    if (!name->starts_with('/')) return "served a path that is not absolute";
    // Only these two names get the document, so "/sub/" maps to "site/sub/", matches no file, and
    // any 200 for it is wrong.
    if (*name == "/" || *name == "/index.html") {
        std::string document = "<!DOCTYPE html><html><head>" + std::string(kInsert) + "<title>t</title></head><body></body></html>";
        if (response.body() != document) return "the document is not the document with the insert";
        return std::nullopt;
    }
    // "/sub/index.html" becomes "site/sub/index.html", a plain file. "/../other/secret.txt"
    // becomes "site/../other/secret.txt", which matches no entry, so serving the secret is
    // reported.
    std::string inTree = std::string(kRoot) + name->substr(1);
    for (const auto& [filePath, bytes] : kFiles) {
        if (filePath != inTree) continue;
        if (response.body() != bytes) return "served other bytes than the named file's";
        return std::nullopt;
    }
    // Reached when a 200 names nothing in kFiles; the byte count shows what was leaked or made up.
    return "served " + std::to_string(response.body().size()) + " bytes for a path that names no file under the root";
}

}  // namespace

const shell::AssetTree& tree() {
    static const shell::AssetTree built = [] {
        shell::AssetTree t;
        for (const auto& [path, bytes] : kFiles) t.files.push_back({path, bytes});
        return t;
    }();
    return built;
}

const shell::core::AssetServer& server() {
    // Built once over tree(), and the program aborts if the server cannot be made.
    static const shell::core::AssetServer built = [] {
        shell::Error error;
        auto made = shell::core::AssetServer::create(tree(), error);
        if (!made) std::abort();
        return std::move(*made);
    }();
    return built;
}

// Pairs the server's status with the model's judgement, so a caller can check both the status and
// whether anything is wrong.
Verdict checkServed(std::string_view path) {
    shell::core::AssetResponse response = server().serve(path, kInsert);
    return {response.status, wrongIn(path, response)};
}

}  // namespace served_tree
