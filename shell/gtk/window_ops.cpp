// The window operations that the host calls with its context handle.
#include <unistd.h>

#include <cstdio>

#include "gtk/context.h"
#include "gtk/geometry.h"
#include "gtk/ui_thread.h"

namespace shell {

namespace {

Context& require(Context* ctx) {
    if (!ctx) {
        std::fputs("window operation without a context\n", stderr);
        _exit(1);
    }
    return *ctx;
}

// How long the window manager gets to take the window out of its maximised
// state; the size is applied after that in any case.
constexpr gint64 kLeaveMaximisedWait = 2 * G_USEC_PER_SEC;
constexpr gulong kLeaveMaximisedPoll = 10 * 1000;  // microseconds

// Asks the window manager to leave the maximised state, and returns once it
// has (the X side answers asynchronously) or the wait is over.
void leaveMaximised(Context& ctx) {
    bool maximised = false;
    gtk::runOnUiThreadAndWait([&] {
        maximised = ctx.window && gtk_window_is_maximized(ctx.window);
        if (maximised) gtk_window_unmaximize(ctx.window);
    });
    // Called on the user-interface thread itself, nothing else would read the answer.
    const bool direct = gtk::onUiThread();
    const gint64 deadline = g_get_monotonic_time() + kLeaveMaximisedWait;
    while (maximised && g_get_monotonic_time() < deadline) {
        g_usleep(kLeaveMaximisedPoll);
        if (direct) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
        }
        gtk::runOnUiThreadAndWait([&] { maximised = ctx.window && gtk_window_is_maximized(ctx.window); });
    }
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
    // The window manager keeps a maximised window at the size it gives it, and
    // restores the size from before on leaving: the new size is applied after.
    leaveMaximised(ctx);
    gtk::runOnUiThreadAndWait([&ctx, width, height] {
        if (!ctx.window) return;
        int scale = gtk_widget_get_scale_factor(GTK_WIDGET(ctx.window));
        gtk_window_resize(ctx.window, gtk::logicalExtent(width, scale), gtk::logicalExtent(height, scale));
    });
}

}  // namespace shell
