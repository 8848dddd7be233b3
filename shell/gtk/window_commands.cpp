#include "shell/gtk/window_commands.h"

#include <cmath>
#include <optional>
#include <utility>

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

std::optional<GdkWindowEdge> gdkEdge(std::string_view edge) {
    static constexpr std::pair<std::string_view, GdkWindowEdge> kEdges[] = {
        {"top", GDK_WINDOW_EDGE_NORTH},          {"bottom", GDK_WINDOW_EDGE_SOUTH},
        {"left", GDK_WINDOW_EDGE_WEST},          {"right", GDK_WINDOW_EDGE_EAST},
        {"top-left", GDK_WINDOW_EDGE_NORTH_WEST}, {"top-right", GDK_WINDOW_EDGE_NORTH_EAST},
        {"bottom-left", GDK_WINDOW_EDGE_SOUTH_WEST}, {"bottom-right", GDK_WINDOW_EDGE_SOUTH_EAST},
    };
    for (const auto& [name, value] : kEdges) {
        if (name == edge) return value;
    }
    return std::nullopt;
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

void beginResize(Context& ctx, std::string_view edge, int rootX, int rootY, guint32 time) {
    if (auto gdk = gdkEdge(edge)) gtk_window_begin_resize_drag(ctx.window, *gdk, 1, rootX, rootY, time);
}

}  // namespace shell::gtk
