// Figures, not a test: the bridge's round trip through the real web view.
//   shell_bridge_bench [calls]      (needs a display)
// The page makes `calls` calls one after another, then `calls` at once. The
// gaps between consecutive sequential calls, taken here, are round trips.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "bench_page.h"
#include "shell/bind.h"
#include "shell/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

// The object the bench page calls. Calls tells the page how many calls to make, Echo records
// arrival times and Burst prints the figures. The mutex guards arrivals, because calls run on pool
// threads.
struct Bench {
    std::int32_t calls = 20000;
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;

    std::int32_t Calls() { return calls; }

    std::int32_t Echo(std::int32_t value) {
        std::lock_guard lock(mutex);
        // Arrivals past the first `calls` are not recorded, so later Echo calls leave the
        // sequential timings unchanged.
        if (arrivals.size() < static_cast<std::size_t>(calls)) arrivals.push_back(Clock::now());
        return value;
    }

    // `micros` is the page's own measure of the burst. For example, calls 20000 and micros 2000000
    // print 2.000 s and 10000 calls/s.
    shell::MaybeError Burst(std::int32_t micros) {
        std::lock_guard lock(mutex);
        std::vector<double> gaps;
        // n arrivals give n-1 gaps. The median is gaps[size/2] and p99 is gaps[size*99/100], e.g.
        // 19999 gaps give indices 9999 and 19799.
        for (std::size_t i = 1; i < arrivals.size(); ++i) {
            gaps.push_back(std::chrono::duration<double, std::micro>(arrivals[i] - arrivals[i - 1]).count());
        }
        std::sort(gaps.begin(), gaps.end());
        double total = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
        // The rate divides the gap count, not the arrival count, by the time from the first
        // arrival to the last.
        std::printf("sequential: %d calls in %.3f s, %.0f calls/s; round trip median %.0f us, p99 %.0f us\n",
                    calls, total, (arrivals.size() - 1) / total, gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100]);
        std::printf("at once:    %d calls in %.3f s, %.0f calls/s\n", calls, micros / 1e6, calls / (micros / 1e6));
        return std::nullopt;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Static storage keeps the bound object alive for the whole Run.
    static Bench bench;
    // At least 2, so that there are two arrivals to give one gap. atoi turns a non-number into 0,
    // which becomes 2.
    if (argc > 1) bench.calls = std::max(2, std::atoi(argv[1]));
    shell::Options options;
    options.Title = "bridge bench";
    options.Width = 400;
    options.Height = 300;
    options.AssetServer = shell::AssetServerOptions{&benchPage()};
    options.Bind = {shell::bindObject("bench.Bench", {
                                                         shell::method("Calls", bench, &Bench::Calls),
                                                         shell::method("Echo", bench, &Bench::Echo),
                                                         shell::method("Burst", bench, &Bench::Burst),
                                                     })};
    if (shell::MaybeError error = shell::Run(std::move(options))) {
        std::fprintf(stderr, "%s\n", error->text.c_str());
        return 1;
    }
    return 0;
}
