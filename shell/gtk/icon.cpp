// The application icon that the executable registers before main runs.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "gtk/window.h"

namespace {

// Constant-initialised, so it is set before any registering initialiser runs.
const shell::AssetTree* applicationIcon = nullptr;

GdkPixbuf* decodeImage(std::string_view bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);  // always, or the loader complains when freed
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (image) g_object_ref(image);
    g_object_unref(loader);
    return image;
}

}  // namespace

void shell::RegisterApplicationIcon(const AssetTree* images) { applicationIcon = images; }

void shell::gtk::setApplicationIcon(GtkWindow* window) {
    if (!applicationIcon) return;
    GList* images = nullptr;
    for (const AssetFile& file : applicationIcon->files) {
        if (GdkPixbuf* image = decodeImage(file.bytes)) images = g_list_append(images, image);
    }
    if (images) gtk_window_set_icon_list(window, images);
    g_list_free_full(images, g_object_unref);
}
