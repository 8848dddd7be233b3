// The web view that fills the window and shows the page from app://page.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <webkit2/webkit2.h>

#include "gtk/context.h"

namespace shell::gtk {

WebKitWebView* createWebView(Context& ctx, const Options& options);

}  // namespace shell::gtk
