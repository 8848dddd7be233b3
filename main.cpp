// Entry point: builds the App, fills the window options and runs the shell.
#include <cstdlib>
#include <utility>

#include "app.h"
#include "error_line.h"
#include "page_tree.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    // Never destroyed: the shell's tasks may still be calling it when Run returns.
    App& app = *NewApp(argc, argv).release();

    shell::Options options;
    options.Title = "Brimsel Viewer";
    {
        // No other task exists yet; the lock only keeps the rule the same everywhere.
        support::MutexLock state(app.stateMutex);
        options.Width = app.Width;
        options.Height = app.Height;
    }
    options.Frameless = true;
    options.BackgroundColour = shell::Colour{255, 255, 255, 255};
    options.AssetServer = shell::AssetServerOptions{&pageTree()};
    options.OnStartup = [&app](shell::Context* ctx) { app.startup(ctx); };
    options.Bind = {boundApp(app)};
    options.Linux = shell::PlatformOptions{};

    if (shell::MaybeError error = shell::Run(std::move(options))) {
        writeErrorLine(error->text);
        std::_Exit(1);
    }
    return 0;
}
