/*
 * Builds the top-level window: titled, decorated unless frameless, resizable and sized in logical
 * pixels from the options or the unset defaults. It is centred on the work area of the monitor
 * under the pointer and optionally painted with the background colour behind the web view. The
 * icon is set unless the Linux options turn it off, and the window is returned without being
 * shown.
 */
#include "gtk/window.h"

#include "gtk/geometry.h"
#include "gtk/ui_thread.h"

namespace shell::gtk {

namespace {

GdkMonitor* monitorUnderPointer(GdkDisplay* display) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // Falls back to the primary monitor and then to the first one; the result can still be null,
    // which centreOnWorkArea checks.
    if (pointer) {
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y)) return monitor;
    }
    if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
    return gdk_display_get_monitor(display, 0);
}

void centreOnWorkArea(GtkWindow* window, int width, int height) {
    GdkMonitor* monitor = monitorUnderPointer(gtk_widget_get_display(GTK_WIDGET(window)));
    if (!monitor) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    // Centred within the work area, so panels are left out. For example, a 1920×1040 area at (0,
    // 40) and a 1024×768 window give (448, 176); a window larger than the area gets a negative
    // offset.
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// The window is app-paintable, so GTK leaves its background to this handler,
// which runs before the web view is drawn on top.
gboolean onWindowDraw(GtkWidget*, cairo_t* cairo, gpointer colour) {
    assertUiThread(__func__);
    gdk_cairo_set_source_rgba(cairo, static_cast<GdkRGBA*>(colour));
    // SOURCE sets the pixels to the colour, alpha included, instead of blending it over what was
    // there.
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cairo);
    // FALSE lets the default handler go on to draw the child web view.
    return FALSE;
}

void paintWith(GtkWindow* window, const Colour& colour) {
    // Channels from 0 to 255 are scaled to GDK's 0.0 to 1.0, e.g. 128 becomes about 0.502.
    auto* rgba = new GdkRGBA{colour.R / 255.0, colour.G / 255.0, colour.B / 255.0, colour.A / 255.0};
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    // The colour lives on the heap as long as the handler and is deleted when the signal closure
    // is destroyed.
    g_signal_connect_data(window, "draw", G_CALLBACK(onWindowDraw), rgba,
                          [](gpointer data, GClosure*) { delete static_cast<GdkRGBA*>(data); },
                          GConnectFlags{});
}

}  // namespace

GtkWindow* createWindow(const Options& options) {
    assertUiThread(__func__);
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, options.Title.c_str());
    gtk_window_set_decorated(window, !options.Frameless);
    gtk_window_set_resizable(window, TRUE);

    // The scale factor turns the requested sizes into logical pixels.
    int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    // A width of zero or less takes the unset default.
    int width = logicalExtent(options.Width > 0 ? options.Width : kUnsetOptionsWidth, scale);
    int height = logicalExtent(options.Height > 0 ? options.Height : kUnsetOptionsHeight, scale);
    gtk_window_set_default_size(window, width, height);
    centreOnWorkArea(window, width, height);

    if (options.BackgroundColour) paintWith(window, *options.BackgroundColour);
    if (!(options.Linux && options.Linux->DisableWindowIcon)) setApplicationIcon(window);
    return window;
}

}  // namespace shell::gtk
