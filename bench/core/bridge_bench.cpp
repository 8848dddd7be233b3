// Prints what the portable half of one page call costs: reading the posted
// message, dispatching it and writing the reply text; and serving a file.
//   shell_core_bench [calls]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/assets.h"
#include "core/bridge.h"
#include "core_bench_site.h"

namespace {

// Fixed answers with no window or file work, so the timings are of parsing, dispatch and reply
// encoding alone.
struct Host {
    std::string GetUrl() const { return "https://example.org/some/page?with=query"; }
    std::map<std::string, std::int32_t> GetWindowSettings() { return {{"width", 1024}, {"height", 700}}; }
    shell::MaybeError SaveWindowSettings(std::int32_t, std::int32_t) { return std::nullopt; }
};

// Runs fn count times, then prints the mean time per call and the calls per second.
template <class Fn>
void measure(const char* what, long count, Fn&& fn) {
    // Summing every result into sink and printing sink % 10 keeps each call's result in use, so
    // the loop cannot be dropped as dead work.
    std::size_t sink = 0;
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) sink += fn(i);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%-44s %8.2f us each, %10.0f per second  (%zu)\n", what, took.count() / count * 1e6,
                count / took.count(), sink % 10);
}

}  // namespace

int main(int argc, char** argv) {
    long count = argc > 1 ? std::atol(argv[1]) : 200000;
    Host host;
    shell::Error error;
    auto bridge = shell::core::Bridge::create(
        {shell::bindObject("main.App", {shell::method("GetUrl", host, &Host::GetUrl),
                                        shell::method("GetWindowSettings", host, &Host::GetWindowSettings),
                                        shell::method("SaveWindowSettings", host, &Host::SaveWindowSettings)})},
        error);
    // Ends with status 1 when binding fails; the error text is not printed.
    if (!bridge) return 1;
    const std::string secret = "0d393ba089e492ace734c2e458c85010";
    // Builds the text the page would post, carrying the same key that parseMessage is given below.
    auto posted = [&](const char* name, const char* args) {
        return "{\"key\":\"" + secret + "\",\"id\":\"1234\",\"type\":\"call\",\"name\":\"" + name + "\",\"args\":" +
               args + "}";
    };

    for (auto [name, args] : {std::pair{"main.App.GetUrl", "[]"}, std::pair{"main.App.GetWindowSettings", "[]"},
                              std::pair{"main.App.SaveWindowSettings", "[800,600]"}}) {
        std::string text = posted(name, args);
        // name + 9 skips the nine characters of "main.App.", so the label reads, for example,
        // "parse + call + reply text: GetUrl".
        std::string label = std::string("parse + call + reply text: ") + (name + 9);
        measure(label.c_str(), count, [&](long) {
            // Parsing happens inside the timed loop, so every measured call pays for reading the
            // message afresh.
            auto message = shell::core::parseMessage(text, secret);
            return shell::core::encodeReplyText(bridge->call(*message.call)).size();
        });
    }
    std::string wrongKey = posted("main.App.GetUrl", "[]");
    // The text begins with the eight characters {"key":", so index 9 is the key's second
    // character; flipping its low bit makes the key differ from secret.
    wrongKey[9] ^= 1;
    measure("parse, wrong key (dropped)", count,
            [&](long) { return std::size_t(shell::core::parseMessage(wrongKey, secret).kind); });

    auto server = shell::core::AssetServer::create(fixtureSite(), error);
    if (!server) return 1;
    // An empty second argument for a plain file; the next case passes two script tags along with
    // the document at /.
    measure("serve /assets/app-1a2b3c4d.js", count,
            [&](long) { return server->serve("/assets/app-1a2b3c4d.js", "").body().size(); });
    measure("serve / with two script tags", count, [&](long) {
        return server->serve("/", "<script src=\"/__shell/channel.js\"></script><script src=\"/__shell/page.js\"></script>")
            .body()
            .size();
    });
}
