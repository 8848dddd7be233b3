#include "shell/gtk/resize_band.h"

#include <cmath>

#include "shell/gtk/window_commands.h"

namespace shell::gtk {

std::optional<std::string_view> resizeBandEdge(double x, double y, int width, int height) {
    static constexpr std::string_view kNames[3][3] = {
        {"top-left", "top", "top-right"},
        {"left", "", "right"},
        {"bottom-left", "bottom", "bottom-right"},
    };
    int row = y < kResizeBand ? 0 : y >= height - kResizeBand ? 2 : 1;
    int column = x < kResizeBand ? 0 : x >= width - kResizeBand ? 2 : 1;
    if (row == 1 && column == 1) return std::nullopt;
    return kNames[row][column];
}

gboolean onWebViewPress(GtkWidget* webView, GdkEventButton* event, gpointer data) {
    Context& ctx = *static_cast<Context*>(data);
    ctx.lastPressTime = event->time;  // a move the page asks for starts from this press
    if (!ctx.firstLoadDone || event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    auto edge = resizeBandEdge(event->x, event->y, gtk_widget_get_allocated_width(webView),
                               gtk_widget_get_allocated_height(webView));
    if (!edge) return FALSE;
    beginResize(ctx, *edge, static_cast<int>(std::lround(event->x_root)), static_cast<int>(std::lround(event->y_root)),
                event->time);
    return TRUE;
}

void switchOnEdgeResize(Context& ctx) {
    static constexpr char kScript[] = "window.shellChannel && window.shellChannel.enableEdgeResize();";
    webkit_web_view_evaluate_javascript(ctx.webView, kScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace shell::gtk
