// The bridge's GTK half: messages from the page in, replies back out.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <webkit2/webkit2.h>

#include "gtk/context.h"

namespace shell::gtk {

inline constexpr const char* kMessageHandler = "shell";

// The pool on which the calls' runners and every toggle or quit command run.
GThreadPool* newTaskPool(Context& ctx);

// Connected to the user content manager's "script-message-received::shell".
void onScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer ctx);

}  // namespace shell::gtk
