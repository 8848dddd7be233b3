/*
 * Binds App's GetUrl, GetWindowSettings and SaveWindowSettings under main.App, as the page calls
 * them.
 */
#include "bound_app.h"

shell::BoundObject boundApp(App& app) {
    return shell::bindObject("main.App", {
        shell::method("GetUrl", app, &App::GetUrl),
        shell::method("GetWindowSettings", app, &App::GetWindowSettings),
        shell::method("SaveWindowSettings", app, &App::SaveWindowSettings),
    });
}
