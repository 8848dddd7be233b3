// shell::Run: the window, the web view, the start-up hook and the main loop.
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "gtk/context.h"
#include "gtk/display_backend.h"
#include "gtk/gpu.h"
#include "gtk/messages.h"
#include "gtk/profile.h"
#include "gtk/scheme.h"
#include "gtk/secret.h"
#include "gtk/ui_thread.h"
#include "gtk/webview.h"
#include "gtk/window.h"

namespace shell {

namespace {

constexpr std::size_t kKeyBytes = 16;  // 128 bits

// Never freed: tasks and the hook may still hold the handle when the run returns.
Context* running = nullptr;

[[noreturn]] void refuseToStart(const Error& error) {
    std::fprintf(stderr, "%s\n", error.text.c_str());
    std::exit(1);
}

// SIGINT and SIGTERM quit like the window manager's close.
gboolean onQuitSignal(gpointer) {
    gtk::assertUiThread(__func__);
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
}

// Alt+F4 and the window manager's close quit; the window is destroyed after the loop.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer) {
    gtk::assertUiThread(__func__);
    gtk_main_quit();
    return TRUE;
}

void startHook(Context& ctx, std::function<void(Context*)> hook) {
    struct Start {
        Context* ctx;
        std::function<void(Context*)> hook;
    };
    GThread* thread = g_thread_new(
        "startup",
        [](gpointer data) -> gpointer {
            std::unique_ptr<Start> start(static_cast<Start*>(data));
            start->hook(start->ctx);
            return nullptr;
        },
        new Start{&ctx, std::move(hook)});
    g_thread_unref(thread);  // nobody waits for it
}

}  // namespace

MaybeError Run(Options options) {
    gtk::claimUiThread();
    Context* ctx = running = new Context;

    Error error;
    ctx->bridge = core::Bridge::create(std::move(options.Bind), error);
    if (!ctx->bridge) refuseToStart(error);
    static const AssetTree kNoFiles;
    const AssetTree* tree = options.AssetServer && options.AssetServer->Assets ? options.AssetServer->Assets : &kNoFiles;
    ctx->assets = core::AssetServer::create(*tree, error);
    if (!ctx->assets) refuseToStart(error);

    if (!g_get_prgname()) g_set_prgname(gtk::executableFileName().c_str());
    gtk::leaveSoftwareGlAlone();
    gtk::preferX11Backend();
    if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open display"};

    ctx->key = gtk::randomHex(kKeyBytes);
    ctx->tasks = gtk::newTaskPool(*ctx);
    // The page starts loading first: the web process starts up while the window is made.
    ctx->webView = gtk::createWebView(*ctx, options);
    webkit_web_view_load_uri(ctx->webView, gtk::kPageUri);
    ctx->window = gtk::createWindow(options);
    gtk_container_add(GTK_CONTAINER(ctx->window), GTK_WIDGET(ctx->webView));
    gtk_widget_show(GTK_WIDGET(ctx->webView));
    g_signal_connect(ctx->window, "delete-event", G_CALLBACK(onDeleteEvent), nullptr);
    g_unix_signal_add(SIGINT, onQuitSignal, nullptr);
    g_unix_signal_add(SIGTERM, onQuitSignal, nullptr);

    if (options.OnStartup) startHook(*ctx, std::move(options.OnStartup));
    gtk_main();

    GtkWidget* window = GTK_WIDGET(ctx->window);
    ctx->window = nullptr;
    ctx->webView = nullptr;
    gtk_widget_destroy(window);
    return std::nullopt;
}

}  // namespace shell
