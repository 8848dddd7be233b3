/*
 * Answers requests to the internal origin. The document is served with two script tags inserted
 * into its head. The page script goes to any request. The channel script is already called with
 * the key and the method names, and goes only to a request carrying a token issued with a
 * document. serveDocument adds each token to a set and serveShellScript removes it when used, so
 * each token works once. Every other path goes to the asset server unchanged.
 */
#include "core/internal_origin.h"

#include <utility>

#include <nlohmann/json.hpp>

namespace shell::core {

namespace {

constexpr std::string_view kScriptType = "text/javascript; charset=utf-8";
constexpr std::string_view kTokenQuery = "t=";

// Calls the function expression with the key and the names as JSON literals, e.g.
// (source\n)("abc", ["a.B.C"]);. The newline keeps a line comment ending the source from
// swallowing the closing parenthesis.
std::string calledChannelScript(std::string_view source, const std::string& key,
                                const std::vector<std::string>& methodNames) {
    std::string script = "(";
    script += source;
    script += "\n)(";
    script += nlohmann::json(key).dump();
    script += ", ";
    script += nlohmann::json(methodNames).dump();
    script += ");\n";
    return script;
}

AssetResponse script(std::variant<std::string_view, std::string> source) {
    return {200, kScriptType, std::move(source)};
}

}  // namespace

// The called channel script is built once here, so the key and names stay fixed for the origin's
// life.
InternalOrigin::InternalOrigin(const AssetServer& assets, ShellScripts scripts, std::string key,
                               std::vector<std::string> methodNames, std::function<std::string()> newToken)
    : assets_(assets),
      scripts_(scripts),
      channelScript_(calledChannelScript(scripts.channel, key, methodNames)),
      newToken_(std::move(newToken)) {}

AssetResponse InternalOrigin::serve(std::string_view path, std::optional<std::string_view> query) {
    if (path.starts_with("/__shell/")) return serveShellScript(path, query);
    if (path == "/" || path == "/index.html") return serveDocument(path);
    return assets_.serve(path, {});
}

AssetResponse InternalOrigin::serveShellScript(std::string_view path, std::optional<std::string_view> query) {
    if (path == kPageScriptPath) return script(scripts_.page);
    // Other paths under /__shell/, and channel requests without a t= query, get an empty default
    // AssetResponse.
    if (path != kChannelScriptPath || !query || !query->starts_with(kTokenQuery)) return {};
    auto token = tokens_.find(std::string(query->substr(kTokenQuery.size())));
    if (token == tokens_.end()) return {};
    // The token is erased before the script is returned, so a second request with the same token
    // gets the empty response.
    tokens_.erase(token);
    return script(channelScript_);
}

AssetResponse InternalOrigin::serveDocument(std::string_view path) {
    // The token stays issued until a channel request uses it, whatever the asset server answers
    // for the document.
    std::string token = newToken_();
    std::string headInsert = "<script src=\"";
    headInsert += kChannelScriptPath;
    headInsert += "?";
    headInsert += kTokenQuery;
    headInsert += token + "\"></script><script src=\"";
    headInsert += kPageScriptPath;
    headInsert += "\"></script>";
    tokens_.insert(std::move(token));
    return assets_.serve(path, headInsert);
}

}  // namespace shell::core
