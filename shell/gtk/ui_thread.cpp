/*
 * Records which thread is the user-interface thread and moves work onto it through GLib sources on
 * the default main context. Work is boxed in a heap std::function, run once and deleted by the
 * source's destroy notify. The waiting variant blocks its caller on a condition variable until
 * that work has run.
 */
#include "gtk/ui_thread.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <glib.h>

namespace shell::gtk {

namespace {

// Null until claimUiThread runs, so before then onUiThread is false on every thread.
GThread* uiThread = nullptr;

gboolean runQueued(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    // Runs once: the source is removed, and its destroy notify then frees the function.
    return G_SOURCE_REMOVE;
}

void deleteQueued(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void claimUiThread() { uiThread = g_thread_self(); }

bool onUiThread() { return g_thread_self() == uiThread; }

void assertUiThread(const char* where) {
    if (onUiThread()) return;
    std::fprintf(stderr, "%s called off the user-interface thread\n", where);
    std::abort();
}

void runOnUiThread(std::function<void()> work) {
    // Default priority, so the work runs ahead of idle-priority sources.
    g_idle_add_full(G_PRIORITY_DEFAULT, runQueued, new std::function<void()>(std::move(work)),
                    deleteQueued);
}

void runOnUiThreadAndWait(const std::function<void()>& work) {
    // Running directly avoids waiting for work that could only run after this call returns.
    if (onUiThread()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    runOnUiThread([&] {
        work();
        // done is set under the lock, so the waiter cannot miss the notification between its check
        // and its sleep.
        std::lock_guard lock(mutex);
        done = true;
        ran.notify_one();
    });
    std::unique_lock lock(mutex);
    // The predicate guards against spurious wake-ups. The locals stay alive because this frame
    // waits until the lambda has released the lock.
    ran.wait(lock, [&] { return done; });
}

}  // namespace shell::gtk
