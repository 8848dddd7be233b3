#include "gtk/window_commands.h"

#include <cmath>
#include <utility>

#include "gtk/ui_thread.h"

namespace shell::gtk {

namespace {

// Taken for full screen: the window manager would only drag it off its monitor.
bool coversWholeMonitor(GtkWindow* window) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    if (!native) return false;
    GdkRectangle frame, monitor;
    gdk_window_get_frame_extents(native, &frame);
    gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_window_get_display(native), native), &monitor);
    return gdk_rectangle_equal(&frame, &monitor);
}

// A point of the page, in CSS pixels of the viewport, on the root window.
std::pair<int, int> rootPosition(Context& ctx, double x, double y) {
    int originX = 0, originY = 0, viewX = 0, viewY = 0;
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(ctx.window))) {
        gdk_window_get_origin(native, &originX, &originY);
    }
    gtk_widget_translate_coordinates(GTK_WIDGET(ctx.webView), GTK_WIDGET(ctx.window), 0, 0, &viewX, &viewY);
    return {originX + viewX + static_cast<int>(std::lround(x)), originY + viewY + static_cast<int>(std::lround(y))};
}

// The one place where edges meet GDK; -Wswitch names any edge left out.
GdkWindowEdge gdkEdge(core::Edge edge) {
    using core::Edge;
    switch (edge) {
    case Edge::Top:
        return GDK_WINDOW_EDGE_NORTH;
    case Edge::Bottom:
        return GDK_WINDOW_EDGE_SOUTH;
    case Edge::Left:
        return GDK_WINDOW_EDGE_WEST;
    case Edge::Right:
        return GDK_WINDOW_EDGE_EAST;
    case Edge::TopLeft:
        return GDK_WINDOW_EDGE_NORTH_WEST;
    case Edge::TopRight:
        return GDK_WINDOW_EDGE_NORTH_EAST;
    case Edge::BottomLeft:
        return GDK_WINDOW_EDGE_SOUTH_WEST;
    case Edge::BottomRight:
        return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
    return GDK_WINDOW_EDGE_SOUTH_EAST;  // not reached
}

// Toggles before the first completed load are dropped as they arrive (messages.cpp).
void toggleMaximise(Context& ctx) {
    if (gtk_window_is_maximized(ctx.window)) {
        gtk_window_unmaximize(ctx.window);
        gtk_widget_show(GTK_WIDGET(ctx.window));
    } else {
        gtk_window_maximize(ctx.window);
    }
}

void beginMove(Context& ctx, double x, double y) {
    if (coversWholeMonitor(ctx.window)) return;
    auto [rootX, rootY] = rootPosition(ctx, x, y);
    gtk_window_begin_move_drag(ctx.window, 1, rootX, rootY, ctx.lastPressTime);
}

}  // namespace

void carryOut(Context& ctx, const core::WindowCommand& command) {
    assertUiThread(__func__);
    if (!ctx.window) return;  // the run has ended
    using Kind = core::WindowCommand::Kind;
    switch (command.kind) {
    case Kind::ToggleMaximise:
        toggleMaximise(ctx);
        break;
    case Kind::Quit:
        gtk_main_quit();
        break;
    case Kind::Move:
        beginMove(ctx, command.x, command.y);
        break;
    case Kind::Resize: {
        if (!ctx.firstLoadDone) break;
        auto [rootX, rootY] = rootPosition(ctx, command.x, command.y);
        beginResize(ctx, command.edge, rootX, rootY, ctx.lastPressTime);
        break;
    }
    }
}

void beginResize(Context& ctx, core::Edge edge, int rootX, int rootY, guint32 time) {
    assertUiThread(__func__);
    gtk_window_begin_resize_drag(ctx.window, gdkEdge(edge), 1, rootX, rootY, time);
}

}  // namespace shell::gtk
