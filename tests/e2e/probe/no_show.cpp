// The shell alone, with a start-up hook that never shows the window: only the
// shell's own show after the first completed load can bring it up.
#include <utility>

#include "page_tree.h"
#include "shell/shell.h"

int main() {
    shell::Options options;
    options.Title = "Brimsel Viewer";
    options.Frameless = true;
    options.AssetServer = shell::AssetServerOptions{&pageTree()};
    options.OnStartup = [](shell::Context*) {};
    return shell::Run(std::move(options)) ? 1 : 0;
}
