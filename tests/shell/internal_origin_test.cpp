/*
 * Tests the internal origin. Each served document gets a channel script tag with a fresh token and
 * a page script tag placed first in its head. The channel script is given out once for each token.
 * The page script and the tree's own files are served as they are, and anything else is an empty
 * 404.
 */
#include "core/internal_origin.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using shell::core::AssetResponse;
using shell::core::AssetServer;
using shell::core::InternalOrigin;

constexpr std::string_view kChannel = "(key, names) => {}";
constexpr std::string_view kPage = "/* page */";
// The channel source is wrapped in parentheses and called with the key as a string and the names
// as an array, which is what each successful channel request must return.
const std::string kCalledChannel = "(" + std::string(kChannel) + "\n)(\"k3y\", [\"main.App.A\",\"main.App.B\"]);\n";

// The tree and server are built once for all tests, and the program aborts if the server cannot be
// made, since no test could run without it.
const AssetServer& server() {
    static const shell::AssetTree tree{{{"site/index.html", "<html><head><title>t</title></head></html>"},
                                        {"site/app.js", "app"}}};
    static const AssetServer server = [] {
        shell::Error error;
        auto made = AssetServer::create(tree, error);
        if (!made) std::abort();
        return std::move(*made);
    }();
    return server;
}

// An origin whose tokens are "token1", "token2", ... in the order documents are served.
struct Origin {
    // Must be declared before origin so that it is zero before the token lambda can run. The
    // lambda captures this, so an Origin must not be copied or moved.
    int served = 0;
    InternalOrigin origin{server(), {kChannel, kPage}, "k3y", {"main.App.A", "main.App.B"},
                          [this] { return "token" + std::to_string(++served); }};

    AssetResponse get(std::string_view path, std::optional<std::string_view> query = std::nullopt) {
        return origin.serve(path, query);
    }
};

void expectNotFound(const AssetResponse& response, std::string_view what) {
    EXPECT_EQ(response.status, 404) << what;
    EXPECT_TRUE(response.body().empty()) << what;
}

TEST(InternalOrigin, PutsBothScriptsFirstInTheDocumentsHead) {
    Origin o;
    for (const char* path : {"/", "/index.html"}) {
        AssetResponse document = o.get(path);
        EXPECT_EQ(document.status, 200);
        // Each document served issues one token, so the token just issued is numbered by the
        // served count.
        std::string token = "token" + std::to_string(o.served);
        EXPECT_EQ(document.body(), "<html><head><script src=\"/__shell/channel.js?t=" + token +
                                       "\"></script><script src=\"/__shell/page.js\"></script><title>t</title></head></html>")
            << path;
    }
    AssetResponse page = o.get("/__shell/page.js");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.contentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(page.body(), kPage);
    EXPECT_EQ(o.get("/app.js").body(), "app");
    expectNotFound(o.get("/missing.js"), "/missing.js");
    expectNotFound(o.get("/__shell/app.js"), "/__shell/app.js");  // the tree never shows under /__shell/
}

TEST(InternalOrigin, GivesTheChannelScriptOncePerIssuedToken) {
    Origin o;
    // Issues token1 for "/" and token2 for "/index.html".
    o.get("/");
    o.get("/index.html");
    // Each token works once, in any order; then it is gone.
    for (const char* token : {"t=token2", "t=token1"}) {
        AssetResponse channel = o.get("/__shell/channel.js", token);
        EXPECT_EQ(channel.status, 200) << token;
        EXPECT_EQ(channel.contentType, "text/javascript; charset=utf-8");
        EXPECT_EQ(channel.body(), kCalledChannel) << token;
        expectNotFound(o.get("/__shell/channel.js", token), std::string("again ") + token);
    }

    o.get("/");  // issues token3
    // The query must be exactly "t=" followed by a live token. A missing, empty, shortened,
    // lengthened, case-changed, renamed or unkeyed query is refused, and so are extra parameters
    // on either side and an already spent token.
    for (std::optional<std::string_view> query : {std::optional<std::string_view>{}, {""}, {"t="}, {"t=token"},
                                                  {"t=token33"}, {"t=TOKEN3"}, {"x=token3"}, {"token3"},
                                                  {"t=token3&x=1"}, {"x=1&t=token3"}, {"t=token1"}}) {
        expectNotFound(o.get("/__shell/channel.js", query), query ? *query : "no query");
    }
    // The path must match exactly, so a trailing slash is refused.
    expectNotFound(o.get("/__shell/channel.js/", "t=token3"), "a longer path");
    // None of the refused requests used the token up.
    EXPECT_EQ(o.get("/__shell/channel.js", "t=token3").body(), kCalledChannel);
}

}  // namespace
