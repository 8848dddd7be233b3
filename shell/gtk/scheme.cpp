#include "shell/gtk/scheme.h"

#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/gtk/secret.h"
#include "shell_page_scripts.h"

namespace shell::gtk {

namespace {

// The document gets a fresh one-time token in its channel.js address; only
// a request carrying an issued token receives the key. The scheme is display
// isolated, so pages of other schemes cannot request anything of it; the
// token keeps the key from anything but a document that this shell served.
constexpr std::size_t kTokenBytes = 16;
constexpr std::string_view kChannelPath = "/__shell/channel.js";
constexpr std::string_view kPagePath = "/__shell/page.js";
constexpr std::string_view kScriptType = "text/javascript; charset=utf-8";

struct Response {
    int status = 404;
    std::string_view contentType;
    std::variant<std::string_view, std::string> body;  // a view into static data, or owned
};

std::string_view scriptSource(std::string_view name) {
    for (const AssetFile& file : shellPageScripts().files) {
        if (file.path.ends_with(name)) return file.bytes;
    }
    return {};
}

// channel.js is one function expression taking the key and the bound method
// names; it is served called with this run's values.
std::string channelScript(const Context& ctx) {
    std::string script = "(";
    script += scriptSource("/channel.js");
    script += "\n)(";
    script += nlohmann::json(ctx.key).dump();
    script += ", ";
    script += nlohmann::json(ctx.bridge->methodNames()).dump();
    script += ");\n";
    return script;
}

Response serveShellScript(Context& ctx, std::string_view path, const char* query) {
    if (path == kPagePath) return {200, kScriptType, scriptSource("/page.js")};
    if (path != kChannelPath || !query || std::strncmp(query, "t=", 2) != 0) return {};
    auto token = ctx.documentTokens.find(query + 2);
    if (token == ctx.documentTokens.end()) return {};
    ctx.documentTokens.erase(token);
    return {200, kScriptType, channelScript(ctx)};
}

Response serveDocument(Context& ctx, std::string_view path) {
    std::string token = randomHex(kTokenBytes);
    std::string headInsert = "<script src=\"";
    headInsert += kChannelPath;
    headInsert += "?t=" + token + "\"></script><script src=\"";
    headInsert += kPagePath;
    headInsert += "\"></script>";
    ctx.documentTokens.insert(std::move(token));
    core::AssetResponse asset = ctx.assets->serve(path, headInsert);
    return {asset.status, asset.contentType, std::move(asset.content)};
}

Response serve(Context& ctx, const char* uri) {
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
    Response response;
    if (parsed && g_strcmp0(g_uri_get_host(parsed), "page") == 0) {
        std::string_view path = g_uri_get_path(parsed);
        if (path.starts_with("/__shell/")) {
            response = serveShellScript(ctx, path, g_uri_get_query(parsed));
        } else if (path == "/" || path == "/index.html") {
            response = serveDocument(ctx, path);
        } else {
            core::AssetResponse asset = ctx.assets->serve(path, {});
            response = {asset.status, asset.contentType, std::move(asset.content)};
        }
    }
    if (parsed) g_uri_unref(parsed);
    return response;
}

GBytes* bytesOf(std::variant<std::string_view, std::string>&& body) {
    if (auto* view = std::get_if<std::string_view>(&body)) return g_bytes_new_static(view->data(), view->size());
    auto* owned = new std::string(std::get<std::string>(std::move(body)));
    return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                      [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
}

void onAppRequest(WebKitURISchemeRequest* request, gpointer data) {
    Response response = serve(*static_cast<Context*>(data), webkit_uri_scheme_request_get_uri(request));
    GBytes* bytes = bytesOf(std::move(response.body));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_status(reply, response.status, nullptr);
    if (!response.contentType.empty()) {
        webkit_uri_scheme_response_set_content_type(reply, std::string(response.contentType).c_str());
    }
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

bool isInternalUri(const char* uri) { return uri && std::strncmp(uri, kPageUri, std::strlen(kPageUri)) == 0; }

void registerAppScheme(WebKitWebContext* webContext, Context& ctx) {
    webkit_web_context_register_uri_scheme(webContext, "app", onAppRequest, &ctx, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    // Pages of other schemes can neither frame nor load anything of ours.
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, "app");
}

}  // namespace shell::gtk
