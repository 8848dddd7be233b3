/*
 * Builds a lookup of served paths from an embedded asset tree and answers request paths against
 * it. create picks the shallowest index.html, takes its folder as the served root, maps each file
 * under that root to "/" plus its path relative to the root, gives each a content type from its
 * extension, and splits the index document at the point where serve splices in `headInsert`. serve
 * cuts off any query or fragment, decodes and checks the path, then builds the document for the
 * root paths or looks the file up. Anything refused or absent returns the default AssetResponse, a
 * 404 with empty type and body.
 */
#include "core/assets.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace shell::core {

namespace {

constexpr std::string_view kIndex = "index.html";
constexpr std::string_view kHtml = "text/html; charset=utf-8";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view contentTypeOf(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
        {".html", kHtml},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole path is the
    // name; "a/b.CSS" gives "b.CSS".
    std::string_view name = path.substr(path.rfind('/') + 1);
    // Only the last dot of the file name counts, so a dot in a folder is ignored and "x.tar.gz"
    // gives ".gz", which falls through to octet-stream.
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string extension(name.substr(dot));
        std::transform(extension.begin(), extension.end(), extension.begin(), lower);
        for (const auto& [known, type] : kTypes)
            if (extension == known) return type;
    }
    return "application/octet-stream";
}

bool isIndex(std::string_view path) {
    // The size test keeps the substr start in range and makes "myindex.html" fail, since it needs
    // a slash right before the name.
    return path == kIndex ||
           (path.size() > kIndex.size() && path.substr(path.size() - kIndex.size() - 1) == "/index.html");
}

// Just past the opening tag `<name ...>` (name in lower case, matched in any
// case), or npos. Quoted attribute values may hold '>'.
std::size_t afterOpeningTag(std::string_view document, std::string_view name) {
    for (std::size_t at = document.find('<'); at != std::string_view::npos; at = document.find('<', at + 1)) {
        std::size_t end = at + 1 + name.size();
        // A later '<' leaves even less room, so there is no point searching on.
        if (end > document.size()) return std::string_view::npos;
        bool named = std::equal(name.begin(), name.end(), document.begin() + at + 1,
                                [](char want, char got) { return want == lower(got); });
        if (!named) continue;
        // The character after the name must end it: white space, '/', or '>'. At the very end of
        // the document the test passes, and the scan below then finds no '>'.
        if (end < document.size() && std::string_view(" \t\n\r\f/>").find(document[end]) == std::string_view::npos)
            continue;  // a longer name, such as <header>
        char quote = 0;
        for (std::size_t i = end; i < document.size(); ++i) {
            char c = document[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            }
        }
        // The first matching tag without a closing '>' ends the search; later tags are not tried.
        return std::string_view::npos;
    }
    return std::string_view::npos;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The request path, decoded, when it stays inside the tree; else nothing.
std::optional<std::string> decodePath(std::string_view path) {
    if (path.empty() || path[0] != '/' || path.size() > AssetServer::kMaxPathBytes) return std::nullopt;
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            // The bound check needs two characters after '%', so a trailing "%4" fails; "%41"
            // gives 4 * 16 + 1 = 65, 'A'.
            int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
            int low = high >= 0 ? hexValue(path[i + 2]) : -1;
            if (low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            if (c == '/') return std::nullopt;  // would join two segments into one name
            i += 2;
        }
        // Checked after decoding, so "%00" and "%5C" are refused like the raw characters.
        if (c == '\0' || c == '\\') return std::nullopt;
        decoded += c;
    }
    if (decoded == "/") return decoded;
    // Segments are checked on the decoded text, so "%2E%2E" is refused as "..". A trailing slash
    // leaves an empty last segment, so "/assets/" is refused.
    for (std::size_t start = 1; start <= decoded.size();) {
        std::size_t end = std::min(decoded.find('/', start), decoded.size());
        std::string_view segment(decoded.data() + start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        start = end + 1;
    }
    return decoded;
}

}  // namespace

std::string_view AssetResponse::body() const {
    if (const auto* view = std::get_if<std::string_view>(&content)) return *view;
    return std::get<std::string>(content);
}

std::optional<AssetServer> AssetServer::create(const AssetTree& tree, Error& error) {
    const AssetFile* index = nullptr;
    bool tied = false;
    // Depth is the count of slashes, so "index.html" has depth 0 and "dist/index.html" has depth
    // 1.
    auto depth = [](std::string_view path) { return std::count(path.begin(), path.end(), '/'); };
    for (const auto& file : tree.files) {
        if (!isIndex(file.path)) continue;
        // A shallower index clears `tied`, so only a tie at the final, smallest depth is an error.
        if (!index || depth(file.path) < depth(index->path)) {
            index = &file;
            tied = false;
        } else if (depth(file.path) == depth(index->path)) {
            tied = true;
        }
    }
    if (!index) {
        error = Error{"asset tree has no index.html"};
        return std::nullopt;
    }
    if (tied) {
        error = Error{"asset tree has more than one index.html at the same depth"};
        return std::nullopt;
    }

    AssetServer server;
    // The root keeps its trailing slash: "dist/index.html" gives "dist/", and a top-level index
    // gives "", which serves every file.
    std::string_view root = index->path.substr(0, index->path.size() - kIndex.size());
    for (const auto& file : tree.files) {
        if (file.path.size() <= root.size() || file.path.substr(0, root.size()) != root) continue;
        std::string served(1, '/');
        served += file.path.substr(root.size());
        // try_emplace keeps the first file when two tree entries map to the same served path.
        server.files_.try_emplace(std::move(served), File{file.bytes, contentTypeOf(file.path)});
    }

    std::string_view document = index->bytes;
    std::size_t insertAt = afterOpeningTag(document, "head");
    if (insertAt == std::string_view::npos) insertAt = afterOpeningTag(document, "html");
    if (insertAt == std::string_view::npos) insertAt = 0;
    server.documentHead_ = document.substr(0, insertAt);
    server.documentTail_ = document.substr(insertAt);
    return server;
}

AssetResponse AssetServer::serve(std::string_view path, std::string_view headInsert) const {
    // find_first_of gives npos when there is neither '?' nor '#', and substr then keeps the whole
    // path.
    std::optional<std::string> decoded = decodePath(path.substr(0, path.find_first_of("?#")));
    if (!decoded) return {};
    // Only the root index is assembled. A nested "/sub/index.html" is served byte for byte from
    // files_.
    if (*decoded == "/" || *decoded == "/index.html") {
        std::string document;
        document.reserve(documentHead_.size() + headInsert.size() + documentTail_.size());
        document.append(documentHead_).append(headInsert).append(documentTail_);
        return AssetResponse{200, kHtml, std::move(document)};
    }
    auto found = files_.find(*decoded);
    if (found == files_.end()) return {};
    return AssetResponse{200, found->second.contentType, found->second.bytes};
}

}  // namespace shell::core
