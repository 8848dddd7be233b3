// Getting work onto the user-interface thread, which owns every GTK and
// WebKit object, from any thread.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <functional>

namespace shell::gtk {

// Marks the calling thread as the user-interface thread. Called once by Run.
void claimUiThread();
bool onUiThread();

// Ends the process with a message naming `where` unless called on the
// user-interface thread. Kept in every build: GTK and WebKit touched from
// another thread fail later and far from the cause.
void assertUiThread(const char* where);

// Queues `work` for the user-interface thread and returns at once, also when
// called on that thread.
void runOnUiThread(std::function<void()> work);

// Runs `work` on the user-interface thread and returns once it has run;
// directly when already on that thread.
void runOnUiThreadAndWait(const std::function<void()>& work);

}  // namespace shell::gtk
