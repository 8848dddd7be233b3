// Serving an embedded asset tree on the internal origin. No GTK here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/error.h"
#include "shell/shell.h"

namespace shell::core {

struct AssetResponse {
    int status = 404;
    std::string contentType;  // empty for 404
    std::string body;         // empty for 404
};

class AssetServer {
public:
    // Finds the one index.html; the folder holding it is the served root.
    // Fails with a clear error when the tree has none.
    static std::optional<AssetServer> create(const AssetTree& tree, Error& error);

    // `path` is the request path as it came in (still percent-encoded, may
    // carry a query). "/" and "/index.html" give the document with
    // `headInsert` placed at the very start of its <head>.
    AssetResponse serve(std::string_view path, std::string_view headInsert) const;
};

}  // namespace shell::core
