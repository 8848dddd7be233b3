// Hands the embedded icon images to the shell before main runs. Compiled into
// the executable itself, never into a library, so the linker cannot leave it out.
#include "app_icon_images.h"
#include "shell/shell.h"

namespace {

struct ApplicationIconRegistration {
    ApplicationIconRegistration() { shell::RegisterApplicationIcon(&appIconImages()); }
} const registration;

}  // namespace
