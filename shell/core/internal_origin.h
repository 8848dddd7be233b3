// What the internal origin answers, apart from how a request reaches it: the
// page's tree, the document with the shell's two scripts placed into its head,
// and the channel script, which holds the run's key, only once per document.
// No GTK here.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/assets.h"

namespace shell::core {

inline constexpr std::string_view kChannelScriptPath = "/__shell/channel.js";
inline constexpr std::string_view kPageScriptPath = "/__shell/page.js";

// The sources of the two scripts the shell puts into the document.
struct ShellScripts {
    std::string_view channel;  // one function expression taking the key and the bound method names
    std::string_view page;
};

// Each served document gets a fresh one-time token in its channel script's
// address; only a request carrying an issued, unused token receives the key,
// and the token is gone after it. So nothing but a document this origin
// served learns the key. Used from one thread only.
class InternalOrigin {
public:
    // `newToken` gives an unguessable token each time it is called. The
    // server and the scripts must outlive the origin.
    InternalOrigin(const AssetServer& assets, ShellScripts scripts, std::string key,
                   std::vector<std::string> methodNames, std::function<std::string()> newToken);

    // One request: `path` as it came in (still percent-encoded), `query`
    // without its '?' (nothing when the address has none).
    AssetResponse serve(std::string_view path, std::optional<std::string_view> query);

private:
    AssetResponse serveShellScript(std::string_view path, std::optional<std::string_view> query);
    AssetResponse serveDocument(std::string_view path);

    const AssetServer& assets_;
    ShellScripts scripts_;
    std::string channelScript_;  // the channel script called with this run's values
    std::function<std::string()> newToken_;
    std::unordered_set<std::string> tokens_;  // issued, not yet used
};

}  // namespace shell::core
