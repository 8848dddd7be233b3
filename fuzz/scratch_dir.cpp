/*
 * Makes one private scratch folder per process, under /dev/shm when it is writable and otherwise
 * under the system's temporary folder, and deletes it with its contents at exit. The first call
 * creates it; later calls return the same path.
 */
#include "scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path makeScratchDir() {
    std::error_code ignored;
    for (fs::path base : {fs::path("/dev/shm"), fs::temp_directory_path(ignored)}) {
        // Empty or unwritable bases are skipped; when neither works, the process aborts.
        if (base.empty() || ::access(base.c_str(), W_OK) != 0) continue;
        std::string pattern = (base / "brimsel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    std::perror("no folder for scratch files");
    std::abort();
}

}  // namespace

const std::string& scratchDir() {
    // Never destroyed, so the exit handler below can still read it.
    static const std::string* dir = [] {
        auto made = new std::string(makeScratchDir().string());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*dir, ignored);
        });
        return made;
    }();
    return *dir;
}
