// Unguessable per-run values: the channel key and the document tokens.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

#include <string>

namespace shell::gtk {

// `bytes` bytes from the kernel's random source, as lower-case hex. Ends the
// process when the kernel cannot give them: a guessable key would open the
// bridge to every framed site.
std::string randomHex(std::size_t bytes);

}  // namespace shell::gtk
