/* The engine's floor: one WebKitGTK window showing a folder's index.html from
 * a custom scheme, with no bridge and nothing else.
 *   bare_webkit [--no-gl] DIR [WIDTH HEIGHT]
 * The scheme is registered as the viewer registers its own (secure, display
 * isolated), so the same built page loads the same way. --no-gl leaves GL
 * alone as the viewer does on a machine without a GPU (shell/gtk/gpu.h). */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char *root;

static const char *content_type(const char *path) {
    static const struct { const char *suffix, *type; } types[] = {
        {".html", "text/html"},  {".js", "text/javascript"}, {".css", "text/css"},
        {".woff2", "font/woff2"}, {".svg", "image/svg+xml"},  {".png", "image/png"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(types); i++)
        if (g_str_has_suffix(path, types[i].suffix)) return types[i].type;
    return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest *request, gpointer unused) {
    (void)unused;
    const char *path = webkit_uri_scheme_request_get_path(request);
    if (!path || !*path || strcmp(path, "/") == 0) path = "/index.html";
    gchar *file = g_build_filename(root, path, NULL);
    gchar *bytes = NULL;
    gsize size = 0;
    GError *error = NULL;
    if (strstr(path, "..") || !g_file_get_contents(file, &bytes, &size, &error)) {
        if (!error) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file);
        return;
    }
    GInputStream *stream = g_memory_input_stream_new_from_data(bytes, (gssize)size, g_free);
    webkit_uri_scheme_request_finish(request, stream, (gint64)size, content_type(path));
    g_object_unref(stream);
    g_free(file);
}

int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "--no-gl") == 0) {
        g_setenv("GDK_GL", "disable", FALSE);
        g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
        argv++;
        argc--;
    }
    if (argc < 2) {
        g_printerr("usage: bare_webkit [--no-gl] DIR [WIDTH HEIGHT]\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    root = argv[1];
    int width = argc > 3 ? atoi(argv[2]) : 1024, height = argc > 3 ? atoi(argv[3]) : 700;

    WebKitWebContext *context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "app", serve, NULL, NULL);
    WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, "app");

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare webkit");
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget *view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://page/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
