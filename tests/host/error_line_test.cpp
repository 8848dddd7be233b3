/*
 * Tests formatErrorLine, which stamps a text with the local date and time as "YYYY/MM/DD hh:mm:ss
 * " and ends it with a line feed, and writeErrorLine, which sends such a line to standard error.
 * Each formatting test pins the time zone through TZ with a guard that puts the old value back, so
 * the expected stamps do not depend on the machine.
 */
#include "error_line.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Sets the local time zone for one test and puts the old one back.
class TimeZone {
public:
    // TZ is saved only when it is set, so the destructor can tell an unset TZ, which it unsets
    // again, from a set one. tzset makes the C library read the new value.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

std::chrono::system_clock::time_point at(std::time_t secondsSinceEpoch) {
    return std::chrono::system_clock::from_time_t(secondsSinceEpoch);
}

}  // namespace

// In POSIX TZ syntax the offset's sign is reversed, so CST-8 is eight hours ahead of UTC. The 750
// ms must be dropped, not rounded up to the next second.
TEST(ErrorLine, StampsLocalDateAndTimeWithoutFraction) {
    TimeZone taipei("CST-8");
    // 2023-12-31 20:00:00.750 UTC is already the new year in UTC+8.
    EXPECT_EQ(formatErrorLine("cannot open display", at(1704052800) + std::chrono::milliseconds(750)),
              "2024/01/01 04:00:00 cannot open display\n");
}

TEST(ErrorLine, PadsEveryField) {
    TimeZone utc("UTC0");
    EXPECT_EQ(formatErrorLine("x", at(1704164645)), "2024/01/02 03:04:05 x\n");  // 2024-01-02 03:04:05 UTC
}

// Only a final line feed counts as an ending. A trailing CR still gets a line feed added, inner
// line feeds stay, and text ending in two line feeds is kept as it is.
TEST(ErrorLine, AddsALineBreakOnlyWhenTheTextLacksOne) {
    TimeZone utc("UTC0");
    const std::string stamp = "2024/01/02 03:04:05 ";
    struct Case {
        std::string text, line;
    };
    for (const Case& c : {Case{"failed", "failed\n"}, Case{"failed\n", "failed\n"}, Case{"", "\n"},
                          Case{"two\nlines", "two\nlines\n"}, Case{"ends twice\n\n", "ends twice\n\n"},
                          Case{"carriage\r", "carriage\r\n"}}) {
        EXPECT_EQ(formatErrorLine(c.text, at(1704164645)), stamp + c.line) << testing::PrintToString(c.text);
    }
}

// Standard error points at the pipe's write end only for the call and is restored right after. The
// regex checks only the shape of the stamp, because this test uses the real clock and leaves TZ as
// it is.
TEST(ErrorLine, IsWrittenToTheErrorStream) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    writeErrorLine("cannot open display");
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(pipeFds[1]);

    char buffer[256];
    ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    ::close(pipeFds[0]);
    ASSERT_GT(n, 0);
    std::string line(buffer, static_cast<std::size_t>(n));
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d cannot open display\n)")))
        << line;
}
