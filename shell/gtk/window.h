// The native window: created hidden, sized, centred and painted.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <gtk/gtk.h>

#include "shell/shell.h"

namespace shell::gtk {

GtkWindow* createWindow(const Options& options);

// Sets the images that the executable registered, if any.
void setApplicationIcon(GtkWindow* window);

}  // namespace shell::gtk
