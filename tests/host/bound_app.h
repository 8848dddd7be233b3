// App's methods bound for the page the way the entry point binds them, for
// tests and fuzz targets that drive App through the bridge.
#pragma once

#include "app.h"
#include "shell/bind.h"

shell::BoundObject boundApp(App& app);
