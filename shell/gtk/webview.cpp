#include "gtk/webview.h"

#include <cstdio>
#include <cstdlib>

#include "gtk/messages.h"
#include "gtk/policy.h"
#include "gtk/profile.h"
#include "gtk/resize_band.h"
#include "gtk/scheme.h"
#include "gtk/ui_thread.h"

namespace shell::gtk {

namespace {

constexpr char kCrashText[] = "The web view process crashed and the application needs to be restarted.";

// The first completed load shows the window (without taking the focus; the
// start-up hook's show does that) and lets toggles and edge resizing work.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    assertUiThread(__func__);
    Context& ctx = *static_cast<Context*>(data);
    if (event != WEBKIT_LOAD_FINISHED || ctx.firstLoadDone) return;
    ctx.firstLoadDone = true;
    if (!gtk_widget_get_visible(GTK_WIDGET(ctx.window))) {
        gtk_window_set_focus_on_map(ctx.window, FALSE);
        gtk_widget_show(GTK_WIDGET(ctx.window));
        gtk_window_set_focus_on_map(ctx.window, TRUE);
    }
    switchOnEdgeResize(ctx);
}

// Only the page itself failing is fatal. Any other failed load of the
// top-level document was the framed site sending it elsewhere: handled here,
// so that no error page is drawn over the page, which stays.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer) {
    assertUiThread(__func__);
    if (!isInternalUri(uri)) return TRUE;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
    std::fprintf(stderr, "cannot load the page: %s\n", error->message);
    std::exit(1);
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    assertUiThread(__func__);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    Context& ctx = *static_cast<Context*>(data);
    GtkWidget* dialog = gtk_message_dialog_new(ctx.window, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                               "%s", kCrashText);
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    // GTK 3 message dialogs no longer show their type's icon by themselves.
    GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
    gtk_widget_show(icon);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_dialog_run(GTK_DIALOG(dialog));
    std::exit(-1);
}

WebKitWebContext* newWebContext(Context& ctx, const Options& options) {
    WebKitWebsiteDataManager* data = newDataManager(options);
    WebKitWebContext* webContext = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    registerAppScheme(webContext, ctx);
    return webContext;
}

// The engine ends a web process that names a file: address it was never given
// access to, and a frame redirected to one makes it do so when reporting the
// refused load. A hidden view sharing the process holds an empty document
// based at file:///, so the engine takes the process to have that access; it
// still refuses to show local files in the framed site. Never freed.
void shareFileAccess(WebKitWebView* webView) {
    static GtkWidget* hidden = nullptr;
    hidden = webkit_web_view_new_with_related_view(webView);
    g_object_ref_sink(hidden);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(hidden), "", "file:///");
}

WebKitUserContentManager* newContentManager(Context& ctx) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::shell", G_CALLBACK(onScriptMessage), &ctx);
    webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
    return content;
}

}  // namespace

WebKitWebView* createWebView(Context& ctx, const Options& options) {
    assertUiThread(__func__);
    WebKitWebContext* webContext = newWebContext(ctx, options);
    WebKitUserContentManager* content = newContentManager(ctx);
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "enable-back-forward-navigation-gestures", FALSE, nullptr);
    auto* webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext,
                                                 "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);

    if (options.BackgroundColour) {
        const Colour& colour = *options.BackgroundColour;
        GdkRGBA rgba{colour.R / 255.0, colour.G / 255.0, colour.B / 255.0, colour.A / 255.0};
        webkit_web_view_set_background_color(webView, &rgba);
    }
    restrictWebView(webView, webContext);
    g_object_unref(webContext);  // the web view holds it

    g_signal_connect(webView, "button-press-event", G_CALLBACK(onWebViewPress), &ctx);
    g_signal_connect(webView, "load-changed", G_CALLBACK(onLoadChanged), &ctx);
    g_signal_connect(webView, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
    g_signal_connect(webView, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), &ctx);
    shareFileAccess(webView);
    return webView;
}

}  // namespace shell::gtk
