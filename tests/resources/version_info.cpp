/*
 * Builds a tree of VersionNode from a version block. parseNode reads one node's header, key and
 * value, then recurses over its children, each bounded by its parent's end. parseVersionInfo
 * parses from offset 0 with the whole buffer as the limit and requires the root key
 * VS_VERSION_INFO.
 */
#include "version_info.h"

#include <stdexcept>

#include "res_file.h"

namespace resources {

namespace {

// Every node: length, value length, type (0 binary, 1 text), nul-terminated
// UTF-16 key, padding, value, padding, children up to `length`. A text
// value's length counts UTF-16 units, a binary one's bytes.
VersionNode parseNode(const std::string& data, std::size_t start, std::size_t limit) {
    const std::uint16_t length = readU16(data, start);
    const std::uint16_t valueLength = readU16(data, start + 2);
    const std::uint16_t type = readU16(data, start + 4);
    const std::size_t end = start + length;
    // end > limit keeps a child inside its parent; below 6 bytes the header itself would not fit.
    if (length < 6 || end > limit) throw std::runtime_error("version node length out of range");
    if (type > 1) throw std::runtime_error("version node type " + std::to_string(type));

    VersionNode node;
    node.isText = type == 1;
    std::size_t offset = start + 6;
    for (char16_t c; (c = readU16(data, offset)) != 0; offset += 2) node.key += c;
    offset = alignToDword(offset + 2);

    // A text value of 5 units spans 10 bytes; a binary value of 5 spans 5 bytes.
    const std::size_t valueBytes = node.isText ? valueLength * std::size_t{2} : valueLength;
    if (offset + valueBytes > end) throw std::runtime_error("version node value runs past the node");
    node.value = data.substr(offset, valueBytes);
    if (node.isText) {
        for (std::size_t i = 0; i < valueBytes; i += 2) node.text += static_cast<char16_t>(readU16(data, offset + i));
        // Only one trailing nul is removed.
        if (!node.text.empty() && node.text.back() == u'\0') node.text.pop_back();
    }
    offset = alignToDword(offset + valueBytes);

    while (offset < end) {
        VersionNode child = parseNode(data, offset, end);
        // The child's own length, read again, plus alignment gives the offset where its next
        // sibling starts.
        offset = alignToDword(offset + readU16(data, offset));
        node.children.push_back(std::move(child));
    }
    return node;
}

}  // namespace

const VersionNode* VersionNode::child(std::u16string_view childKey) const {
    for (const auto& c : children)
        if (c.key == childKey) return &c;
    return nullptr;
}

VersionNode parseVersionInfo(const std::string& data) {
    VersionNode root = parseNode(data, 0, data.size());
    if (root.key != u"VS_VERSION_INFO") throw std::runtime_error("version block root is not VS_VERSION_INFO");
    return root;
}

}  // namespace resources
