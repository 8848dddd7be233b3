// The window's eight resize edges and corners, and their names in the
// messages of the page-side script. No GTK here.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <optional>
#include <string_view>

namespace shell::core {

enum class Edge { Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

// The edge a message names ("top", "bottom-left", ...), or nothing for any
// other text; names match exactly.
std::optional<Edge> edgeNamed(std::string_view name);

}  // namespace shell::core
