// A small asset tree and the promise the asset server makes about it: a
// request gets the document, the very file its path names under the served
// root, or an empty 404; never a file beside or above the root.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/assets.h"

namespace served_tree {

// What the server inserts into the document; any text will do.
inline constexpr std::string_view kInsert = "<script src=\"/__shell/page.js\"></script>";

// The tree (served root "site/", with files outside it that must stay out)
// and a server built on it. Both live as long as the program.
const shell::AssetTree& tree();
const shell::core::AssetServer& server();

struct Verdict {
    int status;                        // what the server answered
    std::optional<std::string> wrong;  // what is wrong with the answer, if anything
};

Verdict checkServed(std::string_view path);

}  // namespace served_tree
