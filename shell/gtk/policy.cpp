/*
 * Restricts the web view by connecting handlers to its signals and to its web context's download
 * signal, and each handler first asserts it is on the user-interface thread. The policy handler
 * refuses every about: navigation and every new-window request. It also refuses a response that is
 * the main frame's main resource off the internal origin, or whose type the engine cannot show.
 * Any other decision returns FALSE. New windows get no widget, permission requests are denied,
 * context menus are swallowed and downloads are cancelled.
 */
#include "gtk/policy.h"

#include "gtk/scheme.h"
#include "gtk/ui_thread.h"

namespace shell::gtk {

namespace {

// about: addresses get no response decision, and a navigation decision does
// not say which frame it is for: about:srcdoc sent to the top-level document
// would blank it, so every about: navigation is refused.
bool isRefusedAboutUri(const char* uri) { return g_str_has_prefix(uri, "about:"); }

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    assertUiThread(__func__);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        // Returning FALSE leaves the decision to WebKit's default handling; TRUE means it was made
        // here.
        if (!isRefusedAboutUri(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)))) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        // Only the main frame's main resource is held to the internal origin, so the top-level
        // document going to another site is ignored while subframes may load from anywhere.
        bool leavesOrigin = webkit_response_policy_decision_is_main_frame_main_resource(response) && !isInternalUri(uri);
        bool download = !webkit_response_policy_decision_is_mime_type_supported(response);
        if (leavesOrigin || download) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

GtkWidget* onNewWindowRequested(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    assertUiThread(__func__);
    // Returning no widget means no new view is created, so the request opens nothing.
    return nullptr;
}

gboolean onPermissionRequested(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    assertUiThread(__func__);
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    assertUiThread(__func__);
    // TRUE marks the event handled, so no menu is shown.
    return TRUE;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    assertUiThread(__func__);
    webkit_download_cancel(download);
}

}  // namespace

void restrictWebView(WebKitWebView* webView, WebKitWebContext* webContext) {
    assertUiThread(__func__);
    // The handlers need no context, so none is passed.
    g_signal_connect(webView, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(webView, "create", G_CALLBACK(onNewWindowRequested), nullptr);
    g_signal_connect(webView, "permission-request", G_CALLBACK(onPermissionRequested), nullptr);
    g_signal_connect(webView, "context-menu", G_CALLBACK(onContextMenu), nullptr);
    g_signal_connect(webContext, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
}

}  // namespace shell::gtk
