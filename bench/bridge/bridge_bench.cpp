// Figures, not a test: the bridge's round trip through the real web view, to
// the viewer's own App and bound methods.
//   bridge_bench [calls]      (needs a display; prints one JSON line)
// The page warms up, makes `calls`/4 sequential calls of GetWindowSettings,
// then `calls` at once. GetWindowSettings is bound through a wrapper that only
// notes when each call arrives; the gaps between consecutive sequential
// arrivals are round trips (reply to the page, the page's next call, its
// dispatch to a task).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app.h"
#include "bridge_bench_page.h"
#include "shell/bind.h"
#include "shell/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Bench {
    App* app = nullptr;
    std::int32_t calls = 20000;
    std::atomic<bool> recording{false};
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;

    // The viewer's method, noting the arrival first.
    std::map<std::string, std::int32_t> GetWindowSettings() {
        if (recording.load(std::memory_order_relaxed)) {
            std::lock_guard lock(mutex);
            arrivals.push_back(Clock::now());
        }
        return app->GetWindowSettings();
    }

    std::int32_t Calls() { return calls; }

    void Record(std::int32_t on) {
        if (on) {
            std::lock_guard lock(mutex);
            arrivals.clear();
            arrivals.reserve(calls);
        }
        recording = on != 0;
    }

    // The page's figures for the burst; prints everything and ends the run.
    // `postMicros` is how long the page took to send the burst.
    shell::MaybeError Report(std::int32_t burstMicros, std::int32_t postMicros, std::int32_t burstAnswered,
                             std::int32_t burstRefused) {
        std::vector<double> gaps;
        {
            std::lock_guard lock(mutex);
            for (std::size_t i = 1; i < arrivals.size(); ++i) {
                gaps.push_back(std::chrono::duration<double, std::micro>(arrivals[i] - arrivals[i - 1]).count());
            }
        }
        if (gaps.empty()) return shell::Error{"no sequential calls recorded"};
        std::sort(gaps.begin(), gaps.end());
        std::printf("{\"sequential\":%zu,\"median_us\":%.1f,\"p99_us\":%.1f,\"burst\":%d,\"burst_us\":%d,"
                    "\"post_us\":%d,\"answered\":%d,\"refused\":%d}\n",
                    gaps.size() + 1, gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], calls, burstMicros,
                    postMicros, burstAnswered, burstRefused);
        std::fflush(stdout);
        return std::nullopt;
    }
};

}  // namespace

int main(int argc, char** argv) {
    static Bench bench;
    App& app = *NewApp(1, argv).release();  // the viewer's App, with no address
    bench.app = &app;
    if (argc > 1) bench.calls = std::max(8, std::atoi(argv[1]));

    shell::Options options;
    options.Title = "bridge bench";
    {
        support::MutexLock state(app.stateMutex);
        options.Width = app.Width;
        options.Height = app.Height;
    }
    options.Frameless = true;
    options.BackgroundColour = shell::Colour{255, 255, 255, 255};
    options.AssetServer = shell::AssetServerOptions{&bridgeBenchPage()};
    options.OnStartup = [&app](shell::Context* ctx) { app.startup(ctx); };
    options.Bind = {shell::bindObject("main.App",
                                      {
                                          shell::method("GetUrl", app, &App::GetUrl),
                                          shell::method("GetWindowSettings", bench, &Bench::GetWindowSettings),
                                          shell::method("SaveWindowSettings", app, &App::SaveWindowSettings),
                                      }),
                    shell::bindObject("bench.Bench", {
                                                         shell::method("Calls", bench, &Bench::Calls),
                                                         shell::method("Record", bench, &Bench::Record),
                                                         shell::method("Report", bench, &Bench::Report),
                                                     })};
    if (shell::MaybeError error = shell::Run(std::move(options))) {
        std::fprintf(stderr, "%s\n", error->text.c_str());
        return 1;
    }
    return 0;
}
