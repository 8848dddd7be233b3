// Where the web view keeps its data: a folder named after the executable.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <webkit2/webkit2.h>

#include <string>

#include "shell/shell.h"

namespace shell::gtk {

// The executable's file name, e.g. "brimsel-viewer".
std::string executableFileName();

// Data under $XDG_DATA_HOME/<exe name>, cache under $XDG_CACHE_HOME/<exe name>;
// both in the options' profile folder when one is given.
WebKitWebsiteDataManager* newDataManager(const Options& options);

}  // namespace shell::gtk
