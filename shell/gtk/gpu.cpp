/*
 * Looks in /dev/dri for a DRM render node. When there is none, it sets the two variables that make
 * GDK and the web view draw without GL.
 */
#include "gtk/gpu.h"

#include <glib.h>

namespace shell::gtk {

namespace {

bool hasRenderNode() {
    bool found = false;
    // A directory that cannot be opened counts as having no render node.
    if (GDir* dri = g_dir_open("/dev/dri", 0, nullptr)) {
        while (const char* name = g_dir_read_name(dri)) found = found || g_str_has_prefix(name, "renderD");
        g_dir_close(dri);
    }
    return found;
}

}  // namespace

void leaveSoftwareGlAlone() {
    if (hasRenderNode()) return;
    // FALSE leaves a value already in the environment untouched.
    g_setenv("GDK_GL", "disable", FALSE);
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

}  // namespace shell::gtk
