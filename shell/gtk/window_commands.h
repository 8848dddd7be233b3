// The page's window commands, carried out on the user-interface thread.
#pragma once

#include "shell/core/edge.h"
#include "shell/gtk/context.h"

namespace shell::gtk {

void carryOut(Context& ctx, const core::WindowCommand& command);

// The window manager's resize from `edge`, anchored at a root position.
void beginResize(Context& ctx, core::Edge edge, int rootX, int rootY, guint32 time);

}  // namespace shell::gtk
