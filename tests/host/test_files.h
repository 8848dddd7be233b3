// Real files for the host's tests: a temporary folder, whole-file reads and
// writes, and the settings template as the file must hold it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>

#include "settings.h"

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, const std::string& bytes);
// nullopt when the file cannot be read (missing, a directory, ...).
std::optional<std::string> readFile(const std::string& path);

// The settings file's template, written out independently of the code under test.
std::string settingsTemplate(std::int32_t width, std::int32_t height);

// The user that permission tests run as: root ignores permission bits.
inline constexpr unsigned kUnprivilegedId = 65534;

// Hands a file to the unprivileged user (a no-op when not running as root).
void giveToUnprivilegedUser(const std::string& path);

// Runs ensureAndLoadWindowSize in a child process as the unprivileged user.
WindowSize loadAsUnprivilegedUser(const std::string& path);

// Runs `work` in a child process and gives back the text it returned. A child
// still running after `limit` is killed and fails the test (nullopt): what may
// hang in a system call cannot be stopped from a thread.
std::optional<std::string> runInChild(const std::function<std::string()>& work,
                                      std::chrono::seconds limit = std::chrono::seconds(20));
