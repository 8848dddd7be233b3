/*
 * Tests AssetServer over an AssetTree. The shallowest index.html chooses the root directory, and
 * the root document gets the given text inserted after its opening head tag. Content types follow
 * the extension, and paths that leave the tree, are malformed or exceed the length limit get an
 * empty 404. Tree owns the file texts the AssetTree refers to, serverFor builds a server or stops,
 * and expectNotFound states what a refusal looks like. The fixture tests compare served bytes with
 * the fixture files on disk.
 */
#include "core/assets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell_fixture_site.h"

namespace {

using shell::core::AssetResponse;
using shell::core::AssetServer;

// The text inserted into the fixture document, shaped like two script tags.
constexpr std::string_view kInsert = "<script src=\"/__shell/channel.js\"></script><script src=\"/__shell/page.js\"></script>";
// Prefix of embedded fixture paths; the disk walk adds it so the two sets compare.
constexpr std::string_view kFixtureRoot = "tests/shell/fixtures/site/";

// Texts the hand-made trees view; they must outlive the servers built on them.
struct Tree {
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes
    shell::AssetTree tree() const {
        shell::AssetTree t;
        for (const auto& [path, bytes] : files) t.files.push_back({path, bytes});
        return t;
    }
};

// create reports failure through error and an empty result. No test can go on without a server, so
// the failure is recorded and the program aborts.
AssetServer serverFor(const shell::AssetTree& tree) {
    shell::Error error;
    auto server = AssetServer::create(tree, error);
    if (!server) {
        ADD_FAILURE() << error.text;
        std::abort();
    }
    return std::move(*server);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode; gives an empty string if the file cannot be opened.
    return {std::istreambuf_iterator<char>(in), {}};
}

// A refusal: status 404, no body and no content type.
void expectNotFound(const AssetResponse& response, std::string_view path) {
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_TRUE(response.body().empty()) << path;
    EXPECT_TRUE(response.contentType.empty()) << path;
}

TEST(AssetServerCreate, NeedsAnIndexHtml) {
    // An empty tree, and names that only come near index.html (prefix, suffix, .htm, other case),
    // are both refused, so the match is exact.
    for (const Tree& t : {Tree{}, Tree{{{"dist/app.js", "x"}, {"dist/myindex.html", "x"}, {"dist/index.html.bak", "x"},
                                        {"dist/index.htm", "x"}, {"dist/Index.html", "x"}}}}) {
        shell::AssetTree tree = t.tree();
        shell::Error error;
        EXPECT_FALSE(AssetServer::create(tree, error));
        EXPECT_EQ(error.text, "asset tree has no index.html");
    }
}

TEST(AssetServerCreate, TheShallowestIndexGivesTheRoot) {
    // a/index.html is the shallowest, so a/ becomes the root. other/ and ab/ stay unreachable,
    // even though ab starts with a.
    Tree t{{{"a/b/index.html", "<p>deep</p>"},
            {"a/index.html", "<p>root</p>"},
            {"a/b/c.js", "c"},
            {"a/d.css", "d"},
            {"other/e.txt", "outside"},
            {"ab/f.txt", "outside too"}}};
    shell::AssetTree tree = t.tree();
    AssetServer server = serverFor(tree);
    EXPECT_EQ(server.serve("/", "").body(), "<p>root</p>");
    EXPECT_EQ(server.serve("/b/index.html", "").body(), "<p>deep</p>");
    EXPECT_EQ(server.serve("/b/c.js", "").body(), "c");
    EXPECT_EQ(server.serve("/d.css", "").body(), "d");
    // Paths are relative to the root, so /a/d.css is not found although a/d.css exists.
    for (const char* path : {"/e.txt", "/other/e.txt", "/../other/e.txt", "/f.txt", "/a/d.css"})
        expectNotFound(server.serve(path, ""), path);

    // An index at the top makes the whole tree the root.
    Tree top{{{"index.html", "<p>top</p>"}, {"x/y.js", "y"}}};
    shell::AssetTree topTree = top.tree();
    AssetServer topServer = serverFor(topTree);
    EXPECT_EQ(topServer.serve("/index.html", "").body(), "<p>top</p>");
    EXPECT_EQ(topServer.serve("/x/y.js", "").body(), "y");

    // a/ and b/ tie at depth one; the deeper index/c/index.html does not break the tie.
    Tree tied{{{"a/index.html", "1"}, {"b/index.html", "2"}, {"index/c/index.html", "3"}}};
    shell::AssetTree tiedTree = tied.tree();
    shell::Error error;
    EXPECT_FALSE(AssetServer::create(tiedTree, error));
    EXPECT_EQ(error.text, "asset tree has more than one index.html at the same depth");
}

TEST(AssetServerServe, InsertsRightAfterTheOpeningHeadTag) {
    struct Case {
        std::string document, expected;  // "@" marks the insertion
    };
    // The head tag matches in any case, ignores '>' inside quoted attributes and is not confused
    // with <header>. An unclosed <head counts as absent.
    std::vector<Case> cases{
        {"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\"></head></html>",
         "<!DOCTYPE html><html lang=\"en\"><head>@<meta charset=\"UTF-8\"></head></html>"},
        {"<HTML><HEAD lang=x>\n<title>t</title></HEAD></HTML>", "<HTML><HEAD lang=x>@\n<title>t</title></HEAD></HTML>"},
        {"<html><head data-x=\"a>b\" data-y='c>d'><title>t</title>", "<html><head data-x=\"a>b\" data-y='c>d'>@<title>t</title>"},
        {"<html><head\n>x", "<html><head\n>@x"},
        {"<html><header>h</header><head>x", "<html><header>h</header><head>@x"},
        // No head: after the html tag; neither: at the very start.
        {"<!DOCTYPE html><html lang=\"en\"><body><header>h</header></body></html>",
         "<!DOCTYPE html><html lang=\"en\">@<body><header>h</header></body></html>"},
        {"<p>plain</p>", "@<p>plain</p>"},
        {"", "@"},
        {"<html><head", "<html>@<head"},
    };
    for (const auto& c : cases) {
        Tree t{{{"index.html", c.document}}};
        shell::AssetTree tree = t.tree();
        AssetServer server = serverFor(tree);
        // The second argument of serve is the text inserted, so "@" shows where it went.
        EXPECT_EQ(server.serve("/", "@").body(), c.expected) << c.document;
    }
}

TEST(AssetServerServe, GivesTheEmbeddedFixtureAsItIsOnDisk) {
    const shell::AssetTree& tree = fixtureSite();
    AssetServer server = serverFor(tree);
    const std::filesystem::path root = FIXTURE_SITE_DIR;

    std::set<std::string> embedded, onDisk;
    for (const auto& file : tree.files) embedded.insert(std::string(file.path));
    // Every regular file on disk except the root document must come back with status 200 and
    // identical bytes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string relative = entry.path().lexically_relative(root).generic_string();
        onDisk.insert(std::string(kFixtureRoot) + relative);
        if (relative == "index.html") continue;
        AssetResponse response = server.serve("/" + relative, kInsert);
        EXPECT_EQ(response.status, 200) << relative;
        EXPECT_EQ(response.body(), readFile(entry.path())) << relative;
    }
    // Equal sets mean nothing is embedded that is not on disk, and nothing on disk is left out.
    EXPECT_EQ(embedded, onDisk);

    // The document: the shell's scripts first in <head>, the rest as built.
    std::string document = readFile(root / "index.html");
    // The fixture has a bare <head>, and 6 is its length, so the insertion goes right after it.
    std::size_t head = document.find("<head>") + 6;
    std::string expected = document.substr(0, head) + std::string(kInsert) + document.substr(head);
    // The query and fragment are dropped, and / and /index.html name the same document.
    for (const char* path : {"/", "/index.html", "/?x=1", "/index.html#top"}) {
        AssetResponse response = server.serve(path, kInsert);
        EXPECT_EQ(response.status, 200) << path;
        EXPECT_EQ(response.contentType, "text/html; charset=utf-8") << path;
        EXPECT_EQ(response.body(), expected) << path;
    }

    // Files keep their place in the executable; nothing is copied per request.
    AssetResponse font = server.serve("/assets/font-9c0d1e2f.woff2", "");
    ASSERT_EQ(font.body().size(), 1024u);
    EXPECT_EQ(font.body()[0], '\0');
    auto embeddedFont = std::find_if(tree.files.begin(), tree.files.end(),
                                     [](const auto& f) { return f.path.ends_with("font-9c0d1e2f.woff2"); });
    // The same data pointer shows the body refers to the embedded bytes.
    EXPECT_EQ(font.body().data(), embeddedFont->bytes.data());

    EXPECT_EQ(server.serve("/assets/app-1a2b3c4d.js", "").contentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(server.serve("/assets/style-5e6f7a8b.css", "").contentType, "text/css; charset=utf-8");
    EXPECT_EQ(server.serve("/assets/font-9c0d1e2f.woff2", "").contentType, "font/woff2");
    // An empty file is still found.
    AssetResponse empty = server.serve("/assets/empty.txt", "");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.contentType, "text/plain; charset=utf-8");
    // A deeper index.html is an ordinary file.
    EXPECT_EQ(server.serve("/sub/index.html", kInsert).body(), readFile(root / "sub/index.html"));
}

TEST(AssetServerServe, ContentTypesFollowTheExtension) {
    // Extensions match in any case, and only the text after the last dot counts. A dot in a
    // directory name, or a name without a dot, gives the default type.
    std::vector<std::pair<std::string, std::string>> types{
        {"a.html", "text/html; charset=utf-8"},  {"a.js", "text/javascript; charset=utf-8"},
        {"a.mjs", "text/javascript; charset=utf-8"}, {"a.css", "text/css; charset=utf-8"},
        {"a.woff2", "font/woff2"},                {"a.woff", "font/woff"},
        {"a.json", "application/json"},           {"a.svg", "image/svg+xml"},
        {"a.png", "image/png"},                   {"a.ico", "image/x-icon"},
        {"a.txt", "text/plain; charset=utf-8"},   {"A.JS", "text/javascript; charset=utf-8"},
        {"a.bin", "application/octet-stream"},    {"noextension", "application/octet-stream"},
        {"a.js.map", "application/octet-stream"}, {"js", "application/octet-stream"},
        {"dir.css/file", "application/octet-stream"},
        // Only the part after the last dot counts.
        {"a.min.js", "text/javascript; charset=utf-8"}, {"x.tar.gz", "application/octet-stream"},
        {"a.json.css", "text/css; charset=utf-8"},      {"a.js.png", "image/png"},
    };
    Tree t{{{"site/index.html", "<html>"}}};
    // Each file's body is its own name, so the body check also proves which file answered.
    for (const auto& [name, type] : types) t.files.push_back({"site/" + name, name});
    shell::AssetTree tree = t.tree();
    AssetServer server = serverFor(tree);
    for (const auto& [name, type] : types) {
        AssetResponse response = server.serve("/" + name, "");
        EXPECT_EQ(response.status, 200) << name;
        EXPECT_EQ(response.contentType, type) << name;
        EXPECT_EQ(response.body(), name);
    }
}

TEST(AssetServerServe, PathsNeverLeaveTheTree) {
    AssetServer server = serverFor(fixtureSite());
    // Directories, paths without a leading slash, dot segments plain or escaped, escaped
    // separators, backslashes, NULs, empty segments, a trailing slash, broken escapes and a
    // 5001-byte path are all refused.
    for (const std::string& path : std::vector<std::string>{
             "/nothing.js", "/assets/app-00000000.js", "/assets/", "/assets", "/sub/", "/sub", "", "index.html",
             "assets/app-1a2b3c4d.js", "?/index.html",
             // traversal and its disguises
             "/../x", "/..", "/.", "/./index.html", "/assets/../index.html", "/assets/./app-1a2b3c4d.js",
             "/%2e%2e/x", "/%2E%2E/index.html", "/assets/%2e%2e/index.html", "/assets/%2e/app-1a2b3c4d.js",
             "/.%2e/index.html", "/assets%2Fapp-1a2b3c4d.js", "/assets%2fapp-1a2b3c4d.js", "/a\\b",
             "/assets\\app-1a2b3c4d.js", "/assets%5Capp-1a2b3c4d.js", "/a%00b", std::string("/index.html\0x", 13),
             "//index.html", "/assets//app-1a2b3c4d.js", "/assets/app-1a2b3c4d.js/",
             // bad escapes
             "/%", "/%2", "/%zz", "/assets/app-1a2b3c4d.j%s", "/assets/app-1a2b3c4d.js%",
             "/" + std::string(5000, 'a'),
         })
        expectNotFound(server.serve(path, kInsert), path);

    // Escapes, queries and fragments that still name a file.
    for (const char* path : {"/assets/%61pp-1a2b3c4d.js", "/assets/app-1a2b3c4d.js?v=1", "/assets/app-1a2b3c4d.js#x",
                             "/assets/app-1a2b3c4d.js?../../x", "/%61ssets/app-1a2b3c4d.js"})
        EXPECT_EQ(server.serve(path, "").status, 200) << path;
}

TEST(AssetServerServe, LongPathsUpTo2048Bytes) {
    // With the leading slash this path is exactly kMaxPathBytes long. One more 'n' makes it too
    // long, even though that file exists.
    std::string longest = std::string(AssetServer::kMaxPathBytes - 1, 'n');
    Tree t{{{"index.html", "<html>"}, {longest, "longest"}, {longest + "n", "too long"}}};
    shell::AssetTree tree = t.tree();
    AssetServer server = serverFor(tree);
    EXPECT_EQ(server.serve("/" + longest, "").body(), "longest");
    expectNotFound(server.serve("/" + longest + "n", ""), "2049 bytes");
    // The limit applies to the path, not to its query.
    EXPECT_EQ(server.serve("/" + longest + "?" + std::string(5000, 'q'), "").body(), "longest");
}

}  // namespace
