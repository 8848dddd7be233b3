// Any text as a message posted to the shell, read and dispatched to the real
// App methods as the shell does it. Every reply must be JSON the page can
// read, and App and its settings file must always agree on one whole size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app.h"
#include "core/bridge.h"
#include "scratch_dir.h"
#include "settings.h"
#include "window_double.h"

namespace {

using nlohmann::json;
using shell::core::Message;

// The seed corpus and the dictionary carry this key.
constexpr std::string_view kSecret = "fuzz-key";

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// The exact text the file must hold for a size; the last check compares the whole file against it,
// so any change to the written layout must be made here too.
std::string settingsText(std::int32_t width, std::int32_t height) {
    return "[PARAM]\nWidth    = " + std::to_string(width) + "\nHeight   = " + std::to_string(height) +
           "\n\n# ipad mini 1024 x 768\n# ipad air 1180 x 820\n# ipad pro 1366 x 1024\n";
}

std::optional<std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives nullopt, which the last check treats as nothing to compare.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nesting depth: 0 for a scalar and 1 for an array or object of scalars, or for an empty one; for
// example, [[1]] gives 1 for the inner array and 2 for the outer one.
int depth(const json& value) {
    int deepest = 0;
    if (value.is_structured())
        for (const json& member : value) deepest = std::max(deepest, depth(member));
    return value.is_structured() ? deepest + 1 : 0;
}

// The App as main() builds it, after the start-up hook has run.
struct Host {
    App app;
    shell::Context window{1};
    std::optional<shell::core::Bridge> bridge;

    Host() {
        app.Url = "https://example.org/";
        // The fields are set directly instead of through NewApp, so nothing is read or written at
        // start, and the file check is skipped until a save writes the file.
        app.Width = kDefaultFileWidth;
        app.Height = kDefaultFileHeight;
        app.settingsPath = scratchDir() + "/TolvarnSet.ini";
        // startup stores the address of window, so saves take the resize path as they would after
        // the shell's hook.
        app.startup(&window);
        shell::Error error;
        bridge = shell::core::Bridge::create({boundApp(app)}, error);
        if (!bridge) broken("cannot bind App");
    }
};

void checkReply(const shell::core::Reply& reply) {
    if (reply.error && !reply.result.is_null()) broken("a failed call carried a result");
    const std::string text = shell::core::encodeReplyText(reply);
    json read = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (read.is_discarded()) broken("a reply is not JSON");
    if (read != shell::core::encodeReply(reply)) broken("the two reply encodings differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once and kept across inputs, so a size saved by one input carries into the checks of
    // later ones.
    static Host host;
    window_double::reset();  // keeps the recorded calls from piling up

    Message message = shell::core::parseMessage(std::string_view(reinterpret_cast<const char*>(data), size), kSecret);
    switch (message.kind) {
    case Message::Kind::Call: {
        // Each kind must carry exactly its own part and none of the others.
        if (!message.call || message.reply || message.window) broken("a call came with the wrong parts");
        if (!message.call->args.is_array()) broken("call arguments are not an array");
        // The parser must refuse anything nested to kMaxMessageDepth or deeper, so accepted
        // arguments always stay below it.
        if (depth(message.call->args) >= shell::core::kMaxMessageDepth) broken("a too deep value left the parser");
        shell::core::Reply reply = host.bridge->call(*message.call);
        if (reply.id != message.call->id) broken("a reply lost its callback id");
        checkReply(reply);
        break;
    }
    case Message::Kind::Invalid:
        // An invalid message still yields an error reply for the page, and that reply must encode
        // like any other.
        if (!message.reply || !message.reply->error || message.call || message.window) broken("an invalid message came with the wrong parts");
        checkReply(*message.reply);
        break;
    case Message::Kind::Window:
        if (!message.window || message.call || message.reply) broken("a window command came with the wrong parts");
        break;
    case Message::Kind::Drop:
        if (message.call || message.window || message.reply) broken("a dropped message came with parts");
        break;
    }

    // These checks run after every input, whatever its kind: App's size never falls below the
    // minimum, and an existing file holds exactly the text for that same size.
    std::map<std::string, std::int32_t> stored = host.app.GetWindowSettings();
    if (stored.at("width") < kMinWidth || stored.at("height") < kMinHeight) broken("App holds a size below the minimum");
    std::optional<std::string> file = readAll(host.app.settingsPath);
    if (file && *file != settingsText(stored.at("width"), stored.at("height"))) broken("the file and App disagree");
    return 0;
}
