// The page's window commands, carried out on the user-interface thread.
#pragma once

#include <string_view>

#include "shell/gtk/context.h"

namespace shell::gtk {

void carryOut(Context& ctx, const core::WindowCommand& command);

// The window manager's resize from `edge` ("top", "bottom-left", ... as the
// page names edges), anchored at a root position.
void beginResize(Context& ctx, std::string_view edge, int rootX, int rootY, guint32 time);

}  // namespace shell::gtk
