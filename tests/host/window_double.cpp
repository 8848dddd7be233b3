/*
 * Records shell window calls instead of performing them. Each shell function below builds a Call
 * and passes it to record, which appends it to a mutex-guarded list that tests read with calls()
 * and clear with reset(), and then runs any hook set by onCall.
 */
#include "window_double.h"

#include <mutex>
#include <ostream>
#include <utility>

namespace window_double {
namespace {

std::mutex mutex;
std::vector<Call> recorded;
std::function<void(const Call&)> hook;

void record(Call call) {
    std::function<void(const Call&)> run;
    {
        std::lock_guard lock(mutex);
        recorded.push_back(call);
        // The hook is copied under the lock and run after the lock is released, so a hook may call
        // calls() or onCall without deadlocking.
        run = hook;
    }
    if (run) run(call);
}

}  // namespace

std::vector<Call> calls() {
    std::lock_guard lock(mutex);
    return recorded;
}

void reset() {
    std::lock_guard lock(mutex);
    recorded.clear();
    // Clearing the hook keeps one test's hook from firing in the next.
    hook = nullptr;
}

void onCall(std::function<void(const Call&)> newHook) {
    std::lock_guard lock(mutex);
    hook = std::move(newHook);
}

void PrintTo(const Call& call, std::ostream* out) {
    *out << call.operation << "(" << call.ctx << ", " << call.first << ", " << call.second << ")";
}

}  // namespace window_double

namespace shell {

void WindowShow(Context* ctx) { window_double::record({"show", ctx}); }

void WindowSetAlwaysOnTop(Context* ctx, bool onTop) {
    // The flag is stored in first as 1 or 0.
    window_double::record({"alwaysOnTop", ctx, onTop ? 1 : 0});
}

void WindowSetSize(Context* ctx, std::int32_t width, std::int32_t height) {
    window_double::record({"setSize", ctx, width, height});
}

}  // namespace shell
