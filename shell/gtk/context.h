// The one running shell: what the user-interface thread and the tasks share.
// This is what the host's context handle points to.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/assets.h"
#include "core/bridge.h"
#include "core/internal_origin.h"
#include "shell/shell.h"
#include "thread_safety.h"

namespace shell {

struct Context {
    // Set before the first task starts and never changed afterwards.
    std::optional<core::Bridge> bridge;
    std::optional<core::AssetServer> assets;
    std::string key;  // this run's channel key; only channel.js hands it out
    GThreadPool* tasks = nullptr;

    // User-interface thread only.
    GtkWindow* window = nullptr;  // null once the run has ended
    WebKitWebView* webView = nullptr;
    bool firstLoadDone = false;  // toggles and edge resizing wait for it
    guint32 lastPressTime = 0;   // the X time of the last press in the web view
    std::optional<core::InternalOrigin> origin;      // made with the scheme's registration
    std::vector<core::CallMessage> readCalls;        // read since the last hand-over to the pool

    // Calls waiting for a runner, and the runners on the pool (at most maxRunners).
    support::Mutex callsMutex;
    std::deque<core::CallMessage> waitingCalls GUARDED_BY(callsMutex);
    int runners GUARDED_BY(callsMutex) = 0;
    int maxRunners = 0;  // user-interface thread only: set with the pool, read by the hand-over

    // Encoded replies waiting for the user-interface thread.
    support::Mutex repliesMutex;
    std::vector<std::string> replies GUARDED_BY(repliesMutex);
    bool flushQueued GUARDED_BY(repliesMutex) = false;
};

}  // namespace shell
