// The 6-pixel band along every edge of the page that resizes the window once
// the first load has completed. Presses in it are taken natively, before the
// web view sees them: the band wins over a drag region, and it works over a
// framed site too, whose events the page's own script never receives.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include "gtk/context.h"

namespace shell::gtk {

// Connected to the web view's "button-press-event".
gboolean onWebViewPress(GtkWidget* webView, GdkEventButton* event, gpointer ctx);

// Turns the band on: presses resize, and page.js shows resize cursors.
void switchOnEdgeResize(Context& ctx);

}  // namespace shell::gtk
