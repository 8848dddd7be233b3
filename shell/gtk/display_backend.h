// Which of GDK's backends opens the display.
#pragma once
#if !defined(SHELL_COMPILATION)
#error "private to the shell: include \"shell/shell.h\""
#endif

namespace shell::gtk {

// The window asks to stay on top, to be centred and to carry its icon; a Wayland
// compositor gives a client no way to ask for any of them, Xwayland gives all three.
// So GDK tries its X11 backend first and falls back to the others only when no X
// display can be opened; a GDK_BACKEND in the environment still decides. Call before
// GTK starts.
void preferX11Backend();

}  // namespace shell::gtk
