#include "gtk/display_backend.h"

#include <gdk/gdk.h>

namespace shell::gtk {

void preferX11Backend() {
    // GDK_BACKEND, when set, overrides this list; "*" keeps every backend allowed for it.
    gdk_set_allowed_backends("x11,*");
}

}  // namespace shell::gtk
