#include "error_line.h"

#include <cstdio>
#include <ctime>

#include <unistd.h>

std::string formatErrorLine(std::string_view text, std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);

    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line = stamp;
    line += text;
    if (!line.ends_with('\n')) line += '\n';
    return line;
}

void writeErrorLine(std::string_view text) {
    std::string line = formatErrorLine(text, std::chrono::system_clock::now());
    // One write, so the line cannot be split by other output; nothing to do if it fails.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}
