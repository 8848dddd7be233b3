// The internal origin app://page: the embedded tree, and the two scripts that
// the shell puts into the document.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <webkit2/webkit2.h>

#include "gtk/context.h"

namespace shell::gtk {

inline constexpr const char* kPageUri = "app://page/";

void registerAppScheme(WebKitWebContext* webContext, Context& ctx);

// Whether `uri` lies on the internal origin.
bool isInternalUri(const char* uri);

}  // namespace shell::gtk
