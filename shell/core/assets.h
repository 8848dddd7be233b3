// Serving an embedded asset tree on the internal origin. No GTK here.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "shell/error.h"
#include "shell/shell.h"

namespace shell::core {

struct AssetResponse {
    int status = 404;
    std::string_view contentType;  // a static text; empty for 404
    // A file's bytes are viewed where they lie in the embedded tree; the
    // document, built per request, is owned. Empty for 404.
    std::variant<std::string_view, std::string> content;

    std::string_view body() const;
};

// Immutable after construction and safe to use from several threads at once.
// The tree's bytes must outlive the server (embedded trees live as long as
// the program).
class AssetServer {
public:
    // The tree's index.html (the shallowest one when there are several; two
    // at that depth are an error) gives the served root: the folder holding
    // it. Files outside that folder are not served. Fails with a clear error
    // when the tree has none.
    static std::optional<AssetServer> create(const AssetTree& tree, Error& error);

    // `path` is the request path as it came in (still percent-encoded, may
    // carry a query or fragment, which are ignored). "/" and "/index.html"
    // give the document with `headInsert` placed right after its opening
    // <head> tag (after <html> when it has no head, at the very start when it
    // has neither). Any other path gives the file it names, byte for byte, or
    // 404 with an empty body: for folders, and for paths that are not
    // absolute, hold a NUL, a backslash, an empty, "." or ".." segment, an
    // encoded slash or a bad escape, or are longer than kMaxPathBytes.
    AssetResponse serve(std::string_view path, std::string_view headInsert) const;

    static constexpr std::size_t kMaxPathBytes = 2048;

private:
    struct File {
        std::string_view bytes;
        std::string_view contentType;
    };

    AssetServer() = default;

    std::unordered_map<std::string, File> files_;  // by served path, e.g. "/assets/index-X.js"
    std::string_view documentHead_;  // the document up to the insertion point
    std::string_view documentTail_;  // and from there on
};

}  // namespace shell::core
