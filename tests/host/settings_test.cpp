/*
 * Tests the settings module. It covers where TolvarnSet.ini lives, how parseWindowINI reads width
 * and height leniently line by line, how writeWindowINI replaces the whole file with the template,
 * and how ensureAndLoadWindowSize combines them at start-up: it falls back to 1024x700 and
 * rewrites the file when it is missing, unusable or unreadable. Error texts take the form
 * "operation path: message" with English messages under any locale. Reads and writes are refused
 * for anything but a regular file, and some loads run in a child process or as an unprivileged
 * user.
 */
#include "settings.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_files.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
// parseWindowINI reports this, with the size 0x0, whenever the file ends without both a nonzero
// width and a nonzero height. A later zero undoes an earlier usable value.
const std::string kMissing = "missing width/height in ini";

// The defaults exactly as the file must hold them.
const std::string kDefaultFile =
    "[PARAM]\nWidth    = 1024\nHeight   = 700\n\n# ipad mini 1024 x 768\n# ipad air 1180 x 820\n# ipad pro 1366 x 1024\n";

// Inserts a CR before each LF, so "a\nb\n" becomes "a\r\nb\r\n".
std::string withCRLF(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// ASCII text as a UTF-16LE file with its byte-order mark, as editors save it.
std::string asUTF16(const std::string& ascii) {
    // Each ASCII byte gets a zero high byte after the FF FE mark. The reader is expected to find
    // no keys in such a file.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// A file that reads as width 800 and height 600 with `line` inserted first.
std::string usableAfter(const std::string& line) { return line + "width=800\nheight=600\n"; }

}  // namespace

// ---- where the file lives ----

TEST(SettingsPath, CleanIsLexical) {
    // Cleaning works on the text alone. Repeated slashes and "." elements are dropped, ".."
    // removes the element before it, and ".." at the root is dropped while a leading relative ".."
    // is kept. Names that only begin with dots stay, a trailing slash goes except on "/", and an
    // empty path becomes ".".
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"/opt/viewer/TolvarnSet.ini", "/opt/viewer/TolvarnSet.ini"},
        {"//opt///viewer//TolvarnSet.ini", "/opt/viewer/TolvarnSet.ini"},
        {"/opt/./viewer/./TolvarnSet.ini", "/opt/viewer/TolvarnSet.ini"},
        {"/opt/bin/../viewer/TolvarnSet.ini", "/opt/viewer/TolvarnSet.ini"},
        {"/opt/a/b/../../TolvarnSet.ini", "/opt/TolvarnSet.ini"},
        {"/../../TolvarnSet.ini", "/TolvarnSet.ini"},
        {"/opt/..viewer/.x/TolvarnSet.ini", "/opt/..viewer/.x/TolvarnSet.ini"},
        {"/opt/viewer/", "/opt/viewer"},
        {"/", "/"},
        {"", "."},
        {"./TolvarnSet.ini", "TolvarnSet.ini"},
        {"a/../../TolvarnSet.ini", "../TolvarnSet.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanPath(c.in), c.out) << "cleaning " << c.in;
}

// The executable's folder wins even when a working directory is known, and its path is cleaned
// first. The working directory is used only when the executable is unknown, and with neither the
// bare file name is returned.
TEST(SettingsPath, BesideTheExecutableElseWorkingDirectoryElseBareName) {
    struct Case {
        std::optional<std::string> executable, workingDirectory;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"/opt/viewer/brimsel-viewer", "/home/user", "/opt/viewer/TolvarnSet.ini"},
        {"/opt//viewer/./bin/../brimsel-viewer", std::nullopt, "/opt/viewer/TolvarnSet.ini"},
        {"/brimsel-viewer", std::nullopt, "/TolvarnSet.ini"},
        {std::nullopt, "/home/user", "/home/user/TolvarnSet.ini"},
        {std::nullopt, "/", "/TolvarnSet.ini"},
        {std::nullopt, std::nullopt, "TolvarnSet.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseSettingsPath(c.executable, c.workingDirectory), c.path)
            << "executable " << c.executable.value_or("(unknown)") << ", working directory "
            << c.workingDirectory.value_or("(unknown)");
    }
}

TEST(SettingsPath, IsBesideThisExecutable) {
    // /proc/self/exe is Linux's link to the running executable, so this compares getSettingsPath
    // with the real folder of the test binary.
    fs::path executable = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(getSettingsPath(), (executable.parent_path() / "TolvarnSet.ini").string());
}

// ---- reading ----

class SettingsFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("TolvarnSet.ini");

    // A missing error is compared as the text "(no error)", so the check fails with a readable
    // message rather than dereferencing an empty optional.
    void expectRead(const std::string& content, std::int32_t width, std::int32_t height,
                    const std::optional<std::string>& error) {
        writeFile(path, content);
        WindowINIResult result = parseWindowINI(path);
        EXPECT_EQ(result.size.width, width);
        EXPECT_EQ(result.size.height, height);
        if (error) {
            EXPECT_EQ(result.error.value_or(shell::Error{"(no error)"}).text, *error);
        } else {
            EXPECT_FALSE(result.error.has_value()) << result.error->text;
        }
    }
};

// Each recognised line sets its key, so a later line overrides an earlier one, while an unreadable
// value is skipped and the previous value stands. Only once the whole file has been read do a zero
// or an absent value become the error. Negative values pass here, because the 320x240 minimum is
// checked by the loader and by App, not by the reader.
TEST_F(SettingsFile, ReadsLeniently) {
    struct Case {
        std::string name, content;
        std::int32_t width, height;
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"the template", kDefaultFile, 1024, 700, std::nullopt},
        {"last line without line feed", "Width=800\nHeight=600", 800, 600, std::nullopt},
        {"empty file", "", 0, 0, kMissing},
        {"section line only", "[PARAM]\n", 0, 0, kMissing},
        {"width only", "width=800\n", 0, 0, kMissing},
        {"width 0", "width=0\nheight=600\n", 0, 0, kMissing},
        {"width 0 after a usable width", "width=800\nheight=600\nwidth=0\n", 0, 0, kMissing},
        {"negative passes the reader", "width=-5\nheight=600\n", -5, 600, std::nullopt},
        {"plus sign and leading zeros", "width=+800\nheight=0600\n", 800, 600, std::nullopt},
        {"unreadable values skipped, earlier one stands",
         "width=800\nwidth=800 px\nwidth=8 00\nwidth=1_000\nwidth=0x10\nwidth=2147483648\nwidth=1e3\n"
         "width=800.0\nwidth=\nwidth=+\nwidth=--8\nwidth=\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x90\nwidth=800=1\n"
         "width = =900\nheight=600\n",
         800, 600, std::nullopt},
        // A value that a lenient parser would read as 800 leaves the earlier 900 standing.
        {"unreadable values that look like 800 skipped",
         "width=900\nwidth=8 00\nwidth=800 # x\nwidth=800 ; x\nwidth=800#\nwidth=\"800\"\nheight=600\n", 900, 600,
         std::nullopt},
        {"inline comment makes the value unreadable", "width=800 # x\nheight=600\n", 0, 0, kMissing},
        {"space inside the digits makes the value unreadable", "width=8 00\nheight=600\n", 0, 0, kMissing},
        {"32-bit limits", "width=2147483647\nheight=-2147483648\n", kInt32Max, kInt32Min, std::nullopt},
        {"one below the 32-bit range skipped", "width=-2147483649\nwidth=800\nheight=-2147483649\n", 0, 0,
         kMissing},
        {"key in any case, spaces anywhere", "  WIDTH   =   800  \n\tHeight\t=\t600\t\n", 800, 600, std::nullopt},
        {"keys that only begin like ours", "width2=800\nwidths=800\nwid th=800\nheight=600\n", 0, 0, kMissing},
        {"later line wins", "width=800\nheight=600\nwidth=900\nheight=700\n", 900, 700, std::nullopt},
        {"keys before and under any section", "width=800\n[OTHER]\nheight=600\n", 800, 600, std::nullopt},
        {"BOM before the section line", "\xEF\xBB\xBF[PARAM]\nwidth=800\nheight=600\n", 800, 600, std::nullopt},
        {"BOM before a key line", "\xEF\xBB\xBFwidth=800\nheight=600\n", 0, 0, kMissing},
        {"CRLF lines", withCRLF(kDefaultFile), 1024, 700, std::nullopt},
        {"one CR dropped, a second trimmed", "width=800\r\r\nheight=600\r", 800, 600, std::nullopt},
        {"CR-only lines are one line", "[PARAM]\rWidth=800\rHeight=600\r", 0, 0, kMissing},
        {"CR-only lines, key first", "Width=800\rHeight=600\r", 0, 0, kMissing},
        {"UTF-16", asUTF16("[PARAM]\r\nWidth=800\r\nHeight=600\r\n"), 0, 0, kMissing},
        {"capital I with dot above lowers to i", "W\xC4\xB0" "DTH=800\nHE\xC4\xB0GHT=600\n", 800, 600,
         std::nullopt},
        {"dotless i is another letter", "w\xC4\xB1" "dth=800\nheight=600\n", 0, 0, kMissing},
        {"NUL is not white space", "width=800\0\nheight=600\n"s, 0, 0, kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRead(c.content, c.width, c.height, c.error);
    }
}

// Each string of the first list is trimmed wherever it stands around the key, the '=' and the
// value, even doubled. Each string of the second list, placed directly before or after the digits,
// leaves the width unreadable, so the file ends with no usable width.
TEST_F(SettingsFile, TrimsExactlyUnicodeWhiteSpace) {
    const std::vector<std::string> whiteSpace = {
        "\t", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
        "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
        "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    for (const std::string& w : whiteSpace) {
        SCOPED_TRACE(testing::PrintToString(w));
        expectRead(w + "width" + w + w + "=" + w + "800" + w + w + "\nheight=600\n", 800, 600, std::nullopt);
    }

    const std::vector<std::string> notWhiteSpace = {
        "\xEF\xBB\xBF",  // byte-order mark
        "\0"s,
        "\xE2\x80\x8B",  // zero width space
        "\xE1\xA0\x8E",  // Mongolian vowel separator
        "\x85", "\xA0", "\xC2", "\xE2\x80",  // broken UTF-8
        "\xC0\xA0",                          // overlong space
    };
    for (const std::string& x : notWhiteSpace) {
        SCOPED_TRACE(testing::PrintToString(x));
        expectRead("width=" + x + "800\nheight=600\n", 0, 0, kMissing);
        expectRead("width=800" + x + "\nheight=600\n", 0, 0, kMissing);
    }
}

// 65535 bytes before the line feed is the longest line read, whether the line ends the file
// unterminated or comes before usable keys. The CR LF case shows that a CR counts toward the
// limit: 65534 + 1 = 65535. The 65535-byte width line is 6 + 65526 + 3 bytes and still reads as
// 800. The 10000 short lines show that the number of lines is not limited.
TEST_F(SettingsFile, LinesUpTo65535BytesAreRead) {
    const std::string line65535(65535, 'x');
    const std::vector<std::string> contents = {
        line65535 + "\n" + "width=800\nheight=600\n",
        usableAfter("") + line65535 + "\n",
        usableAfter("") + line65535,
        usableAfter(std::string(65534, '#') + "\r\n"),
        "width=" + std::string(65535 - 9, '0') + "800\nheight=600\n",
        usableAfter(std::string(65529, '#') + "\n"),  // the width line straddles the first buffer's end
    };
    std::string manyLines;
    for (int i = 0; i < 10000; ++i) manyLines += "# line " + std::to_string(i) + "\n";
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.size());
        expectRead(content, 800, 600, std::nullopt);
    }
    expectRead(manyLines + usableAfter(""), 800, 600, std::nullopt);
}

// One byte more, 65536 or 65535 plus a CR, fails the whole read, even for a comment line and even
// after usable keys. The size then comes back as 0x0 rather than the values read so far.
TEST_F(SettingsFile, LongerLinesFailTheRead) {
    const std::string tooLong = "read " + path + ": line too long";
    const std::vector<std::string> contents = {
        usableAfter("") + std::string(65536, 'x') + "\n",
        usableAfter("") + std::string(65536, 'x'),
        usableAfter("") + std::string(65535, 'x') + "\r\n",
        usableAfter("") + "# " + std::string(70000, 'x') + "\nwidth=900\nheight=700\n",
        usableAfter(std::string(70000, ';') + "\n"),
    };
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.size());
        expectRead(content, 0, 0, tooLong);
    }
}

// A directory opens without error but fails on the read, so its error names "read". The size stays
// 0x0.
TEST_F(SettingsFile, OpenAndReadErrorsNameThePath) {
    WindowINIResult missing = parseWindowINI(path);
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->text, "open " + path + ": no such file or directory");

    fs::create_directory(path);
    WindowINIResult directory = parseWindowINI(path);
    ASSERT_TRUE(directory.error);
    EXPECT_EQ(directory.error->text, "read " + path + ": is a directory");
    EXPECT_EQ(directory.size.width, 0);
    EXPECT_EQ(directory.size.height, 0);
}

// ---- writing ----

TEST_F(SettingsFile, WritesTheTemplateWithMode0644) {
    mode_t saved = ::umask(0);  // so the mode seen is exactly the one asked for
    shell::MaybeError error = writeWindowINI(path, 1024, 700);
    ::umask(saved);

    ASSERT_FALSE(error) << error->text;
    EXPECT_EQ(readFile(path), kDefaultFile);
    // The template is 8 + 16 + 15 + 1 + 23 + 22 + 23 = 108 bytes for 1024x700.
    EXPECT_EQ(fs::file_size(path), 108u);
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// The starting file holds notes, other keys and a second section, and each write leaves exactly
// settingsTemplate's text. The reader returns the same numbers, negatives and INT32_MIN included,
// because writeWindowINI does not check the minimum.
TEST_F(SettingsFile, WriteReplacesEverythingAndReadsBack) {
    writeFile(path, "; notes\n[PARAM]\nWidth=1366\nHeight=1024\n" + std::string(500, '#') + "\n[OTHER]\nkey=1\n");
    struct Size {
        std::int32_t width, height;
    };
    for (Size s : {Size{320, 240}, Size{1024, 700}, Size{5000, 4000}, Size{kInt32Max, kInt32Max},
                   Size{-5, 600}, Size{kInt32Min, 1}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        ASSERT_FALSE(writeWindowINI(path, s.width, s.height));
        EXPECT_EQ(readFile(path), settingsTemplate(s.width, s.height));
        WindowINIResult read = parseWindowINI(path);
        EXPECT_FALSE(read.error);
        EXPECT_EQ(read.size.width, s.width);
        EXPECT_EQ(read.size.height, s.height);
    }
    ASSERT_FALSE(writeWindowINI(path, 320, 240));
    // The file shrinks from the 108 bytes of 1024x700 to 107 bytes, since 320 has one digit fewer
    // than 1024. This shows that the write truncates the old content.
    EXPECT_EQ(fs::file_size(path), 107u);
}

// /dev/full is refused at open as not regular before any write could fail on it. The last case
// shows that a write does not create missing folders.
TEST_F(SettingsFile, WriteErrorsNameTheOperationAndPath) {
    writeFile(dir.file("plain"), "a file, not a folder");
    struct Case {
        std::string path, error;
    };
    const std::vector<Case> cases = {
        {"/dev/full", "open /dev/full: not a regular file"},
        {dir.path().string(), "open " + dir.path().string() + ": is a directory"},
        {dir.file("plain") + "/TolvarnSet.ini", "open " + dir.file("plain") + "/TolvarnSet.ini: not a directory"},
        {dir.file("gone") + "/TolvarnSet.ini", "open " + dir.file("gone") + "/TolvarnSet.ini: no such file or directory"},
    };
    for (const Case& c : cases) {
        shell::MaybeError error = writeWindowINI(c.path, 800, 600);
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->text, c.error);
    }

    // A write that the system refuses: no byte may be added to any file.
    std::optional<std::string> refused = runInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // A zero file-size limit with SIGXFSZ ignored makes the write fail with EFBIG rather than
        // ending the process. It runs in a child so that the limit never reaches the test process.
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        return writeWindowINI(path, 800, 600).value_or(shell::Error{"(no error)"}).text;
    });
    EXPECT_EQ(refused, "write " + path + ": file too large");
}

// ---- the start-up load ----

TEST_F(SettingsFile, MissingFileIsCreatedWithTheDefaults) {
    // With no file, the loader writes the defaults and also uses them.
    WindowSize size = ensureAndLoadWindowSize(path);
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(size.height, 700);
    EXPECT_EQ(readFile(path), kDefaultFile);
}

// A file whose read gives both values at or above 320x240 is used and left untouched, extra keys
// and notes included. Any read error or smaller value gives 1024x700 and replaces the file with
// the default template.
TEST_F(SettingsFile, LoaderTakesUsableSizesAndReplacesTheRest) {
    struct Case {
        std::string name, content;
        std::int32_t width, height;  // what start-up uses
        bool replaced;               // by the defaults; else left byte for byte
    };
    const std::vector<Case> cases = {
        {"smallest usable size, with notes", "; mine\n[PARAM]\nWidth = 320\nHeight = 240\nextra = 1\n", 320, 240,
         false},
        {"CRLF file", withCRLF(settingsTemplate(1180, 820)), 1180, 820, false},
        {"BOM before the section line", "\xEF\xBB\xBF" + settingsTemplate(1366, 1024), 1366, 1024, false},
        {"empty", "", 1024, 700, true},
        {"section line only", "[PARAM]\n", 1024, 700, true},
        {"width below 320", settingsTemplate(319, 240), 1024, 700, true},
        {"height below 240", settingsTemplate(320, 239), 1024, 700, true},
        {"negative width", "width=-5\nheight=600\n", 1024, 700, true},
        {"width 0 after a usable width", "width=800\nheight=600\nwidth=0\n", 1024, 700, true},
        {"usable width, no height", "width=800\n", 1024, 700, true},
        {"usable lines before a too-long line", usableAfter("") + std::string(70000, 'x') + "\n", 1024, 700, true},
        {"CR-only lines", "[PARAM]\rWidth=800\rHeight=600\r", 1024, 700, true},
        {"UTF-16", asUTF16("[PARAM]\r\nWidth=800\r\nHeight=600\r\n"), 1024, 700, true},
        {"BOM before a key line", "\xEF\xBB\xBFwidth=800\nheight=600\n", 1024, 700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.content);
        WindowSize size = ensureAndLoadWindowSize(path);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(readFile(path), c.replaced ? kDefaultFile : c.content);
    }
}

// When the defaults cannot be written, start-up still gets 1024x700, and the directory or the
// blocking file is left as it was.
TEST_F(SettingsFile, LoaderFallsBackWhenNothingCanBeWritten) {
    fs::create_directory(path);
    WindowSize size = ensureAndLoadWindowSize(path);
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(size.height, 700);
    EXPECT_TRUE(fs::is_directory(path));

    // A file where a folder should be: "does not exist", and cannot be created.
    writeFile(dir.file("plain"), "x");
    size = ensureAndLoadWindowSize(dir.file("plain") + "/TolvarnSet.ini");
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(size.height, 700);
    EXPECT_EQ(readFile(dir.file("plain")), "x");
}

// ---- what is not a regular file ----

namespace {

// The file type at `path` itself (a symbolic link stays a link).
mode_t typeAt(const std::string& path) {
    struct stat status;
    // lstat does not follow a link. The result is 0 when nothing is at the path, as after
    // fs::remove.
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

// Every byte that can be read at once from a non-blocking descriptor.
std::string pendingBytes(int fd) {
    // On an empty non-blocking descriptor read returns -1 with EAGAIN, which ends the loop just as
    // end of file does.
    std::string got;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    return got;
}

// Descriptors a case keeps open; whatever the program wrote to them is read back.
struct Listeners {
    std::vector<int> fds;
    ~Listeners() {
        for (int fd : fds) ::close(fd);
    }
    std::string written() {
        std::string all;
        for (int fd : fds) all += pendingBytes(fd);
        return all;
    }
};

}  // namespace

// For each kind of file that is not regular, the child's load must give 1024x700, and its read and
// write must fail at open as not regular; a directory instead fails on the read and at open for
// the write. The path must keep its type, and the FIFO's, socket's and terminal's open ends must
// receive no byte.
TEST_F(SettingsFile, WhatIsNotARegularFileIsNeitherReadNorWrittenAndTheStartGoesOn) {
    const std::string notRegular = "open " + path + ": not a regular file";
    struct Case {
        std::string name;
        std::function<void(Listeners&)> make;
        mode_t type;
        std::string readError, writeError;
    };
    const std::vector<Case> cases = {
        {"FIFO, no one at the other end", [&](Listeners&) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         S_IFIFO, notRegular, notRegular},
        {"FIFO with a reader",
         [&](Listeners& l) {
             ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
             // The read end opens without blocking even with no writer, and keeping it open lets a
             // write-side open succeed. Anything the program then wrote would show in written().
             l.fds.push_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
         },
         S_IFIFO, notRegular, notRegular},
        {"socket",
         [&](Listeners& l) {
             int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             l.fds.push_back(fd);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // sun_path must also hold the terminating NUL, which the zero-initialised address
             // supplies.
             ASSERT_LT(path.size(), sizeof address.sun_path);
             std::memcpy(address.sun_path, path.c_str(), path.size());
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             ASSERT_EQ(::listen(fd, 1), 0);
         },
         S_IFSOCK, notRegular, notRegular},
        {"link to /dev/null", [&](Listeners&) { ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); }, S_IFLNK,
         notRegular, notRegular},
        {"link to a terminal",
         [&](Listeners& l) {
             // This is a pseudo-terminal's master side. With the link pointing at its slave,
             // anything written through the link would become readable here.
             int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
             ASSERT_GE(master, 0);
             l.fds.push_back(master);
             ASSERT_EQ(::grantpt(master), 0);
             ASSERT_EQ(::unlockpt(master), 0);
             ASSERT_EQ(::symlink(::ptsname(master), path.c_str()), 0);
         },
         S_IFLNK, notRegular, notRegular},
        {"directory", [&](Listeners&) { fs::create_directory(path); }, S_IFDIR, "read " + path + ": is a directory",
         "open " + path + ": is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listeners listeners;
        c.make(listeners);
        // An ASSERT inside make only returns from the lambda, so the failure is checked here
        // before the child runs.
        if (HasFatalFailure()) return;

        // In a child, so a loader that blocks fails the test instead of hanging it.
        std::optional<std::string> outcome = runInChild([&] {
            WindowSize size = ensureAndLoadWindowSize(path);
            return std::to_string(size.width) + "x" + std::to_string(size.height) + "\n" +
                   parseWindowINI(path).error.value_or(shell::Error{"(no error)"}).text + "\n" +
                   writeWindowINI(path, 800, 600).value_or(shell::Error{"(no error)"}).text;
        });
        EXPECT_EQ(outcome, "1024x700\n" + c.readError + "\n" + c.writeError);
        EXPECT_EQ(typeAt(path), c.type);
        EXPECT_EQ(listeners.written(), "");
        fs::remove(path);
    }
}

// ---- error texts ----

// The system's error texts under a German locale built for the test: taken
// from plain strerror they would read "datei oder verzeichnis nicht gefunden".
TEST_F(SettingsFile, ErrorTextsAreEnglishUnderAnotherLocale) {
    // The German locale is built in a temporary folder and found through LOCPATH, so the test does
    // not depend on installed locales. LANGUAGE is unset because it would otherwise choose the
    // language of the messages.
    TempDir locales;
    std::string build = "localedef -i de_DE -f UTF-8 " + locales.file("de_DE.UTF-8");
    ASSERT_EQ(std::system(build.c_str()), 0) << "cannot build de_DE.UTF-8 with localedef (package locales)";
    ASSERT_EQ(::setenv("LOCPATH", locales.path().c_str(), 1), 0);
    ASSERT_EQ(::unsetenv("LANGUAGE"), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // The guard restores the C locale and drops LOCPATH even when an assertion ends the test
    // early.
    struct BackToC {
        ~BackToC() {
            std::setlocale(LC_ALL, "C");
            ::unsetenv("LOCPATH");
        }
    } backToC;
    ASSERT_STREQ(std::strerror(ENOENT), "Datei oder Verzeichnis nicht gefunden") << "the locale is not in force";

    writeFile(dir.file("plain"), "a file, not a folder");
    fs::create_directory(dir.file("folder"));
    EXPECT_EQ(parseWindowINI(path).error.value_or(shell::Error{}).text,
              "open " + path + ": no such file or directory");
    EXPECT_EQ(parseWindowINI(dir.file("folder")).error.value_or(shell::Error{}).text,
              "read " + dir.file("folder") + ": is a directory");
    const std::string underPlain = dir.file("plain") + "/TolvarnSet.ini";
    EXPECT_EQ(writeWindowINI(underPlain, 800, 600).value_or(shell::Error{}).text,
              "open " + underPlain + ": not a directory");
}

// Root ignores permission bits, so these run the loader as another user.

TEST_F(SettingsFile, ReadOnlyFileIsUsedWhenUsableAndNeverChanged) {
    // On a read-only file a usable size is taken as it is. An unusable one falls back to 1024x700,
    // and because the rewrite fails, the file keeps its content.
    struct Case {
        std::string content;
        std::int32_t width, height;
    };
    for (const Case& c : {Case{settingsTemplate(800, 600), 800, 600}, Case{settingsTemplate(319, 240), 1024, 700}}) {
        SCOPED_TRACE(c.content);
        fs::remove(path);
        writeFile(path, c.content);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        WindowSize size = loadAsUnprivilegedUser(path);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(readFile(path), c.content);
    }
}

// The other user owns the file with write permission only, so the read fails and the loader writes
// the defaults over the file.
TEST_F(SettingsFile, UnreadableFileIsReplacedWithTheDefaults) {
    writeFile(path, settingsTemplate(800, 600));
    giveToUnprivilegedUser(path);
    fs::permissions(path, fs::perms::owner_write);
    WindowSize size = loadAsUnprivilegedUser(path);
    EXPECT_EQ(size.width, 1024);
    EXPECT_EQ(size.height, 700);
    EXPECT_EQ(readFile(path), kDefaultFile);
}

// Two starts in a row each give the defaults and leave no file behind, so a failed first start
// changes nothing for the second.
TEST_F(SettingsFile, UnwritableFolderWithoutFileGivesDefaultsEveryTime) {
    fs::path folder = dir.path() / "readonly";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::string inFolder = (folder / "TolvarnSet.ini").string();
    for (int start = 0; start < 2; ++start) {
        WindowSize size = loadAsUnprivilegedUser(inFolder);
        EXPECT_EQ(size.width, 1024);
        EXPECT_EQ(size.height, 700);
        EXPECT_FALSE(fs::exists(inFolder));
    }
}
