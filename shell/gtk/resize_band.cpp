/*
 * Starts native window resizes from left-button presses near the web view's edges, and tells the
 * page's script when the band becomes active.
 */
#include "gtk/resize_band.h"

#include <cmath>

#include "gtk/geometry.h"
#include "gtk/window_commands.h"
#include "gtk/ui_thread.h"

namespace shell::gtk {

gboolean onWebViewPress(GtkWidget* webView, GdkEventButton* event, gpointer data) {
    assertUiThread(__func__);
    Context& ctx = *static_cast<Context*>(data);
    ctx.lastPressTime = event->time;  // a move the page asks for starts from this press
    // The time is stored for every press, even ones passed on. Only single left-button presses
    // after the first load can resize, since double and triple clicks come with other event types.
    if (!ctx.firstLoadDone || event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    auto edge = resizeBandEdge(event->x, event->y, gtk_widget_get_allocated_width(webView),
                               gtk_widget_get_allocated_height(webView));
    // Outside the band the press returns FALSE, so the web view gets it as usual.
    if (!edge) return FALSE;
    // Root coordinates are rounded to whole pixels for the drag.
    beginResize(ctx, *edge, static_cast<int>(std::lround(event->x_root)), static_cast<int>(std::lround(event->y_root)),
                event->time);
    return TRUE;
}

void switchOnEdgeResize(Context& ctx) {
    assertUiThread(__func__);
    static constexpr char kScript[] = "window.shellChannel && window.shellChannel.enableEdgeResize();";
    // No callback is given, so the result is not awaited. The script tests for shellChannel first,
    // so a document without it does nothing.
    webkit_web_view_evaluate_javascript(ctx.webView, kScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
