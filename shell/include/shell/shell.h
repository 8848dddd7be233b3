// Public interface of our window shell: one frameless-capable window hosting a
// web view that shows a page served from files embedded in the executable, with
// a bridge through which the page calls methods of bound host objects.
//
// Everything here is free of GTK; the backend lives in shell/gtk/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bind.h"
#include "shell/error.h"

namespace shell {

// The handle that the start-up hook receives and every window operation takes.
// Opaque to the host: it is stored and handed back, never looked into.
struct Context;

// One file of an embedded tree: its path from the repository root
// (e.g. "frontend/dist/assets/index-XXXX.js") and its bytes.
struct AssetFile {
    std::string_view path;
    std::string_view bytes;
};

// A read-only file tree held in the executable.
struct AssetTree {
    std::vector<AssetFile> files;
};

struct Colour {
    std::uint8_t R = 0, G = 0, B = 0, A = 0;
};

struct AssetServerOptions {
    const AssetTree* Assets = nullptr;  // served on the internal origin
};

// Settings that only make sense for this platform's backend. Empty means the
// shell's defaults.
struct PlatformOptions {
    bool DisableWindowIcon = false;  // no icon on the window
    std::string ProfileFolder;       // web view data; default: $XDG_DATA_HOME/<exe name>
};

// The record with which the shell is run. Every setting starts empty; the
// shell completes empty ones with its defaults.
struct Options {
    std::string Title;
    std::int32_t Width = 0;   // device-independent pixels; <= 0 gives 1024
    std::int32_t Height = 0;  // device-independent pixels; <= 0 gives 768
    bool Frameless = false;
    std::optional<Colour> BackgroundColour;
    std::optional<AssetServerOptions> AssetServer;
    std::function<void(Context*)> OnStartup;  // once per run, on a task of its own
    std::vector<BoundObject> Bind;
    std::optional<PlatformOptions> Linux;
};

// Runs the application on the calling thread, which must be the process's
// first thread. Returns only after the application has quit (no error) or when
// it could not start (an error, before any window exists). Ends the process
// itself with status 1 when the asset tree has no index.html or the web view
// fails, and with status 255 after telling the user that the web view's
// process crashed.
MaybeError Run(Options options);

// The executable's application icon: PNG images of several sizes. The
// executable registers them from a static initialiser of a source compiled
// into it (see cmake/resources.cmake), the way a resource is part of the
// file; the shell sets them on the window unless DisableWindowIcon is set.
void RegisterApplicationIcon(const AssetTree* images);

// Window operations. Each ends the process with status 1 when given no context.
void WindowShow(Context* ctx);                       // queued to the UI thread; presents the window
void WindowSetAlwaysOnTop(Context* ctx, bool onTop); // done before returning
void WindowSetSize(Context* ctx, std::int32_t width, std::int32_t height);  // DIPs, done before returning

}  // namespace shell
