// The bridge's GTK half: messages from the page in, replies back out.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/context.h"

namespace shell::gtk {

inline constexpr const char* kMessageHandler = "shell";

// The pool on which every call and every toggle or quit command runs as a
// task of its own.
GThreadPool* newTaskPool(Context& ctx);

// Connected to the user content manager's "script-message-received::shell".
void onScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* message, gpointer ctx);

}  // namespace shell::gtk
