/*
 * Picks the website data and cache folders for the web context and builds a data manager over
 * them, naming the default folders after the running executable.
 */
#include "gtk/profile.h"

namespace shell::gtk {

std::string executableFileName() {
    std::string name = "shell";
    // Resolves the link to the running executable; if that fails, the name stays "shell".
    if (gchar* path = g_file_read_link("/proc/self/exe", nullptr)) {
        gchar* base = g_path_get_basename(path);
        name = base;
        g_free(base);
        g_free(path);
    }
    return name;
}

WebKitWebsiteDataManager* newDataManager(const Options& options) {
    std::string name = executableFileName();
    gchar* data;
    gchar* cache;
    // An empty profile folder counts as none and falls back to the XDG directories.
    if (options.Linux && !options.Linux->ProfileFolder.empty()) {
        // Duplicated so both branches can free data and cache with g_free alike.
        data = g_strdup(options.Linux->ProfileFolder.c_str());
        cache = g_build_filename(data, "cache", nullptr);
    } else {
        data = g_build_filename(g_get_user_data_dir(), name.c_str(), nullptr);
        cache = g_build_filename(g_get_user_cache_dir(), name.c_str(), nullptr);
    }
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, nullptr);
    g_free(data);
    g_free(cache);
    return manager;
}

}  // namespace shell::gtk
