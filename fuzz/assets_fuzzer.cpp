// Any request path against a small asset tree: only the document and the
// files under the served root ever come back, each for the path naming it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "served_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view path(reinterpret_cast<const char*>(data), size);
    if (std::optional<std::string> wrong = served_tree::checkServed(path).wrong) {
        std::fprintf(stderr, "broken: %s\n", wrong->c_str());
        std::abort();
    }
    return 0;
}
