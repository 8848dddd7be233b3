// Leaving GL alone on a machine without a GPU.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

namespace shell::gtk {

// Without a GPU (no DRM render node in /dev/dri) GL here is a software
// renderer: compositing through it costs the web view start-up time and
// memory and gains nothing, and GDK loads it at start-up only to probe it
// (bench/README.md). This tells both to draw without GL, unless the
// environment already says otherwise; the web processes inherit it. Changes
// the environment: call before GTK starts and before any other thread exists.
void leaveSoftwareGlAlone();

}  // namespace shell::gtk
