// The web view that fills the window and shows the page from app://page.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/context.h"

namespace shell::gtk {

WebKitWebView* createWebView(Context& ctx, const Options& options);

}  // namespace shell::gtk
