/*
 * Serves the app: scheme from the internal origin object built at registration. Each request URI
 * is parsed, and only host "page" is passed on with its path and optional query. The origin's
 * response body becomes GBytes, either borrowing a view or owning a moved string, and is streamed
 * back with its status and content type. Registration builds the origin from the assets, the two
 * shell scripts, the channel key, the bound method names and a token generator. It then marks the
 * scheme secure and display-isolated.
 */
#include "gtk/scheme.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "gtk/secret.h"
#include "gtk/ui_thread.h"
#include "shell_page_scripts.h"

namespace shell::gtk {

namespace {

// 16 random bytes, so each token is 32 hex characters.
constexpr std::size_t kTokenBytes = 16;

std::string_view scriptSource(std::string_view name) {
    // The first file whose path ends with the name wins, e.g. "/channel.js" matches
    // "scripts/channel.js"; a name that matches nothing yields an empty view.
    for (const AssetFile& file : shellPageScripts().files) {
        if (file.path.ends_with(name)) return file.bytes;
    }
    return {};
}

core::AssetResponse serve(core::InternalOrigin& origin, const char* uri) {
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
    core::AssetResponse response;
    // A URI that does not parse, or has any other host, leaves the response default-constructed.
    if (parsed && g_strcmp0(g_uri_get_host(parsed), "page") == 0) {
        const char* query = g_uri_get_query(parsed);
        response = origin.serve(g_uri_get_path(parsed), query ? std::optional<std::string_view>(query) : std::nullopt);
    }
    if (parsed) g_uri_unref(parsed);
    return response;
}

GBytes* bytesOf(std::variant<std::string_view, std::string>&& body) {
    // A view is wrapped without copying, so the bytes it names must outlive the GBytes.
    if (auto* view = std::get_if<std::string_view>(&body)) return g_bytes_new_static(view->data(), view->size());
    // An owned string is moved to the heap and deleted by the free function once the last
    // reference to the GBytes goes.
    auto* owned = new std::string(std::get<std::string>(std::move(body)));
    return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                      [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
}

void onAppRequest(WebKitURISchemeRequest* request, gpointer data) {
    assertUiThread(__func__);
    Context& ctx = *static_cast<Context*>(data);
    core::AssetResponse response = serve(*ctx.origin, webkit_uri_scheme_request_get_uri(request));
    GBytes* bytes = bytesOf(std::move(response.content));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_status(reply, response.status, nullptr);
    if (!response.contentType.empty()) {
        // A string_view need not be null-terminated, so a temporary std::string supplies the C
        // string.
        webkit_uri_scheme_response_set_content_type(reply, std::string(response.contentType).c_str());
    }
    webkit_uri_scheme_request_finish_with_response(request, reply);
    // The local references taken above are released once the request has been finished.
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

bool isInternalUri(const char* uri) { return uri && std::strncmp(uri, kPageUri, std::strlen(kPageUri)) == 0; }

void registerAppScheme(WebKitWebContext* webContext, Context& ctx) {
    assertUiThread(__func__);
    // The key and the bound methods are set by now and never change.
    ctx.origin.emplace(*ctx.assets, core::ShellScripts{scriptSource("/channel.js"), scriptSource("/page.js")}, ctx.key,
                       ctx.bridge->methodNames(), [] { return randomHex(kTokenBytes); });
    // ctx is handler data with no destroy notify, so it must outlive the web context.
    webkit_web_context_register_uri_scheme(webContext, "app", onAppRequest, &ctx, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    // Pages of other schemes can neither frame nor load anything of ours.
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, "app");
}

}  // namespace shell::gtk
