// The window operations that the host calls with its context handle.
#include <unistd.h>

#include <cstdio>

#include "shell/gtk/context.h"
#include "shell/gtk/ui_thread.h"
#include "shell/gtk/geometry.h"

namespace shell {

namespace {

Context& require(Context* ctx) {
    if (!ctx) {
        std::fputs("window operation without a context\n", stderr);
        _exit(1);
    }
    return *ctx;
}

}  // namespace

void WindowShow(Context* handle) {
    Context& ctx = require(handle);
    gtk::runOnUiThread([&ctx] {
        if (!ctx.window) return;
        gtk_window_deiconify(ctx.window);
        gtk_window_present(ctx.window);  // shows, raises and focuses
    });
}

void WindowSetAlwaysOnTop(Context* handle, bool onTop) {
    Context& ctx = require(handle);
    gtk::runOnUiThreadAndWait([&ctx, onTop] {
        if (ctx.window) gtk_window_set_keep_above(ctx.window, onTop);
    });
}

void WindowSetSize(Context* handle, std::int32_t width, std::int32_t height) {
    Context& ctx = require(handle);
    gtk::runOnUiThreadAndWait([&ctx, width, height] {
        if (!ctx.window) return;
        int scale = gtk_widget_get_scale_factor(GTK_WIDGET(ctx.window));
        gtk_window_resize(ctx.window, gtk::logicalExtent(width, scale), gtk::logicalExtent(height, scale));
    });
}

}  // namespace shell
