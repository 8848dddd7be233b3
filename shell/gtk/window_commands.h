// The page's window commands, carried out on the user-interface thread.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include "core/edge.h"
#include "gtk/context.h"

namespace shell::gtk {

void carryOut(Context& ctx, const core::WindowCommand& command);

// The window manager's resize from `edge`, anchored at a root position.
void beginResize(Context& ctx, core::Edge edge, int rootX, int rootY, guint32 time);

}  // namespace shell::gtk
