// What the web view may do beyond showing the page: the top-level document
// stays on the internal origin, and the framed site gets no new windows,
// downloads or permissions. Context menu off.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <webkit2/webkit2.h>

namespace shell::gtk {

void restrictWebView(WebKitWebView* webView, WebKitWebContext* webContext);

}  // namespace shell::gtk
