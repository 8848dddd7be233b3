/*
 * Helpers that let host tests work on real files and processes. TempDir makes a unique folder
 * under the system temp path that other users can read and enter, and deletes it with all its
 * contents on destruction. writeFile and readFile move whole files as raw bytes. For permission
 * tests, giveToUnprivilegedUser hands a file to kUnprivilegedId. loadAsUnprivilegedUser then runs
 * ensureAndLoadWindowSize in a forked child that has dropped to that id, and receives the
 * WindowSize back as raw bytes through runInChild's pipe, whose wait is bounded by a deadline.
 */
#include "test_files.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must end with exactly those
    // six characters and its own buffer is passed.
    std::string pattern = (fs::temp_directory_path() / "host-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // Reachable by the unprivileged user of the permission tests.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
        // Owner permissions are restored first because a test may strip them, and remove_all could
        // not then delete the folder's entries; errors are ignored so the destructor never throws.
        if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms::owner_all, ignored);
    }
    fs::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A file that failed to open leaves the stream failed too, so this one check reports both open
    // and write failures.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> readFile(const std::string& path) {
    // Missing paths and directories are rejected before any open is attempted.
    if (!fs::is_regular_file(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// For example, (1024, 768) gives "[PARAM]\nWidth    = 1024\nHeight   = 768\n\n" followed by the
// three comment lines.
std::string settingsTemplate(std::int32_t width, std::int32_t height) {
    return "[PARAM]\nWidth    = " + std::to_string(width) + "\nHeight   = " + std::to_string(height) +
           "\n\n# ipad mini 1024 x 768\n# ipad air 1180 x 820\n# ipad pro 1366 x 1024\n";
}

void giveToUnprivilegedUser(const std::string& path) {
    // Only root may give a file to another user, so for other users this does nothing.
    if (::geteuid() == 0 && ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
        throw std::runtime_error("cannot chown " + path);
    }
}

WindowSize loadAsUnprivilegedUser(const std::string& path) {
    std::optional<std::string> got = runInChild([&path] {
        // Groups and gid are dropped before uid, since a process that is no longer root cannot
        // change them; exit code 2 marks a failed drop.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
             ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0)) {
            std::_Exit(2);
        }
        WindowSize size = ensureAndLoadWindowSize(path);
        // Bytes are copied raw; the parent rebuilds the value with memcpy, as the forked child
        // shares its layout.
        return std::string(reinterpret_cast<const char*>(&size), sizeof size);
    });
    WindowSize size{};
    // A missing or short result fails the test and leaves size zeroed.
    EXPECT_EQ(got.value_or("").size(), sizeof size);
    if (got && got->size() == sizeof size) std::memcpy(&size, got->data(), sizeof size);
    return size;
}

std::optional<std::string> runInChild(const std::function<std::string()>& work, std::chrono::seconds limit) {
    int result[2];
    if (::pipe(result) != 0) throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(result[0]);
        std::string text = work();
        // _Exit skips the exit handlers and stdio flushing that the forked copy of the test
        // process would otherwise run a second time.
        std::_Exit(::write(result[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    ::close(result[1]);
    std::string text;
    bool finished = false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The remaining time is recomputed on each pass, so poll never waits past the deadline:
        // with a 20 s limit and 19.5 s gone, it waits 500 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{result[0], POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(result[0], buffer, sizeof buffer);
        if (n <= 0) {
            // End of file means the child closed its end; a read error counts as unfinished and
            // gets the child killed.
            finished = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(result[0]);
    // The kill comes before waitpid so that a hung child cannot block the reap.
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished) {
        ADD_FAILURE() << "still running after " << limit.count() << " s";
        return std::nullopt;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return text;
}
