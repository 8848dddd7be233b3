// The host's one object: what it learns before the window exists, the shell's
// context handle once the shell has started, and the methods bound to the page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/error.h"
#include "shell/shell.h"
#include "thread_safety.h"

struct App {
    // Set by startup; empty until the shell has called the hook. Guarded by stateMutex.
    shell::Context* ctx GUARDED_BY(stateMutex) = nullptr;
    // The address to show; fixed by NewApp before any task exists, so read freely.
    std::string Url;
    // The stored window size in device-independent pixels. Guarded by stateMutex.
    std::int32_t Width GUARDED_BY(stateMutex) = 0;
    std::int32_t Height GUARDED_BY(stateMutex) = 0;
    // Fixed by NewApp before any task exists.
    std::string settingsPath;

    // Two locks, because a save waits on the window and the disk while a
    // reader should not: stateMutex is held only for the few instructions
    // that copy ctx, Width and Height, so readers never see a torn size or
    // handle and are never held up by a save; saveMutex is held by a whole
    // save (store, resize, write), so overlapping saves run one after the
    // other and the window, the file and App end on the same size.
    support::Mutex stateMutex;
    support::Mutex saveMutex ACQUIRED_BEFORE(stateMutex);

    // The start-up hook: keeps the handle, shows the window, makes it topmost.
    void startup(shell::Context* context) EXCLUDES(stateMutex);

    // Bound to the page.
    std::string GetUrl();
    std::map<std::string, std::int32_t> GetWindowSettings() EXCLUDES(stateMutex);
    shell::MaybeError SaveWindowSettings(std::int32_t width, std::int32_t height) EXCLUDES(saveMutex, stateMutex);
};

// App's methods as the page reaches them: "main.App.GetUrl" and so on. Only
// these three are exposed; startup and the fields are not.
shell::BoundObject boundApp(App& app);

// Builds the one App: the address is argv[1] when there is one, unchanged;
// later arguments are never read. Loads (or writes) the settings file.
std::unique_ptr<App> NewApp(int argc, const char* const* argv);
