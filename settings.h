// The settings file TolvarnSet.ini beside the executable: where it lives, how
// it is written, how it is read, and the start-up policy that either takes the
// stored window size or replaces the file with the defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/error.h"

inline constexpr std::string_view kSettingsFileName = "TolvarnSet.ini";
// The size written into a new or unusable settings file.
inline constexpr std::int32_t kDefaultFileWidth = 1024;
inline constexpr std::int32_t kDefaultFileHeight = 700;
inline constexpr std::int32_t kMinWidth = 320;   // inclusive
inline constexpr std::int32_t kMinHeight = 240;  // inclusive
// The reader's line buffer; a line holds at most one byte less before its LF.
inline constexpr std::size_t kLineBufferSize = 65536;

struct WindowSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// What parseWindowINI found. Whenever there is an error, the size is 0 x 0.
struct WindowINIResult {
    WindowSize size;
    shell::MaybeError error;
};

// The settings path: beside the executable, else in the working directory,
// else the bare file name. Never fails.
std::string getSettingsPath();

// The choice getSettingsPath makes from what the system answered (nullopt:
// that question failed), without touching the disk.
std::string chooseSettingsPath(const std::optional<std::string>& executablePath,
                               const std::optional<std::string>& workingDirectory);

// Lexical clean: runs of "/" become one, "." elements go, each ".." removes
// the element before it ("/.." stays "/"). An empty result is ".".
std::string cleanPath(std::string_view path);

// The size to open the window with, always at least kMinWidth x kMinHeight.
// Writes the defaults when the file is missing or unusable; never fails.
WindowSize ensureAndLoadWindowSize(const std::string& path);

// Reads width and height from the file, leniently (any section, any key case).
WindowINIResult parseWindowINI(const std::string& path);

// Replaces the whole file with the template filled with width and height.
// The values are not tested here.
shell::MaybeError writeWindowINI(const std::string& path, std::int32_t width, std::int32_t height);
