// Reader for the version block resource: a tree of nodes, each with a key,
// a binary or text value and children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resources {

struct VersionNode {
    std::u16string key;
    bool isText = false;
    std::string value;     // binary value as stored
    std::u16string text;   // text value without its terminating nul
    std::vector<VersionNode> children;

    // The first child with this key, or nullptr.
    const VersionNode* child(std::u16string_view childKey) const;
};

// Parses the version block's data (the root node VS_VERSION_INFO).
// Throws std::runtime_error on malformed input.
VersionNode parseVersionInfo(const std::string& data);

}  // namespace resources
