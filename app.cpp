/*
 * Builds the App from the command line and the settings file, then serves the page's three bound
 * calls. NewApp fixes Url and settingsPath and loads the stored size; startup later stores the
 * shell's context. SaveWindowSettings reads that context under stateMutex, so a save made before
 * the hook only updates App and the file. Saves take saveMutex first and stateMutex inside it, the
 * declared order.
 */
#include "app.h"

#include <cstdio>

#include "settings.h"

std::unique_ptr<App> NewApp(int argc, const char* const* argv) {
    auto app = std::make_unique<App>();
    app->Url = argc >= 2 ? argv[1] : "";
    app->settingsPath = getSettingsPath();
    WindowSize size = ensureAndLoadWindowSize(app->settingsPath);
    // No other thread has the App yet; the lock only keeps the rule the same everywhere.
    support::MutexLock state(app->stateMutex);
    app->Width = size.width;
    app->Height = size.height;
    return app;
}

void App::startup(shell::Context* context) {
    {
        support::MutexLock state(stateMutex);
        ctx = context;
    }
    shell::WindowShow(context);
    shell::WindowSetAlwaysOnTop(context, true);
}

std::string App::GetUrl() { return Url; }

std::map<std::string, std::int32_t> App::GetWindowSettings() {
    std::int32_t width, height;
    {
        support::MutexLock state(stateMutex);
        width = Width;
        height = Height;
    }
    return {{"width", width}, {"height", height}};
}

shell::MaybeError App::SaveWindowSettings(std::int32_t width, std::int32_t height) {
    // Refused before either lock is taken, so App, the window and the file all keep the old size.
    if (width < kMinWidth || height < kMinHeight) {
        char text[64];
        std::snprintf(text, sizeof text, "width/height too small (min %dx%d)", kMinWidth, kMinHeight);
        return shell::Error{text};
    }

    support::MutexLock save(saveMutex);
    shell::Context* handle;
    {
        support::MutexLock state(stateMutex);
        Width = width;
        Height = height;
        handle = ctx;
    }
    // The resize and the file write run outside stateMutex, so readers are not held up; saveMutex
    // keeps a second save from interleaving.
    if (handle != nullptr) shell::WindowSetSize(handle, width, height);
    // The write's outcome is what the page gets; App and the window already hold the new size even
    // when it fails.
    return writeWindowINI(settingsPath, width, height);
}

shell::BoundObject boundApp(App& app) {
    return shell::bindObject("main.App", {
        shell::method("GetUrl", app, &App::GetUrl),
        shell::method("GetWindowSettings", app, &App::GetWindowSettings),
        shell::method("SaveWindowSettings", app, &App::SaveWindowSettings),
    });
}
