#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The C locale, made once: error texts stay English whatever the user's locale.
locale_t cLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The system's text for errno, lower-cased to match the host's error phrases.
std::string systemErrorText(int err) {
    locale_t locale = cLocale();
    if (locale == static_cast<locale_t>(0)) return "error " + std::to_string(err);
    std::string text = ::strerror_l(err, locale);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

shell::Error pathError(std::string_view operation, const std::string& path, std::string_view what) {
    std::string text(operation);
    text += ' ';
    text += path;
    text += ": ";
    text += what;
    return shell::Error{std::move(text)};
}

shell::Error pathError(std::string_view operation, const std::string& path, int err) {
    return pathError(operation, path, systemErrorText(err));
}

// Closes the descriptor on every way out; an error of the close is ignored.
struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

constexpr std::string_view kNotRegular = "not a regular file";

// An open fails with ENXIO only for what is not a regular file: a socket, a
// FIFO without a reader (opened non-blocking for writing), a missing device.
shell::Error openError(const std::string& path, int err) {
    return err == ENXIO ? pathError("open", path, kNotRegular) : pathError("open", path, err);
}

// A FIFO, socket or device in the file's place is never read or written; a
// directory keeps the system's own text.
shell::MaybeError requireRegularFile(int fd, const std::string& path) {
    struct stat status;
    if (::fstat(fd, &status) != 0) return pathError("stat", path, errno);
    if (S_ISREG(status.st_mode)) return std::nullopt;
    if (S_ISDIR(status.st_mode)) return pathError("read", path, EISDIR);
    return pathError("open", path, kNotRegular);
}

std::optional<std::string> executablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
    }
}

std::optional<std::string> workingDirectory() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += name;
    return cleanPath(joined);
}

// ---- reading ----

// Unicode White_Space in UTF-8. Matching whole encodings at a code point
// boundary is the same as decoding: invalid bytes never match, and a BOM
// (EF BB BF) and NUL are not in the list.
constexpr std::string_view kWhiteSpace[] = {
    "\x09", "\x0A", "\x0B", "\x0C", "\x0D", "\x20",
    "\xC2\x85",      // U+0085 next line
    "\xC2\xA0",      // U+00A0 no-break space
    "\xE1\x9A\x80",  // U+1680 ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",  // U+2000..U+200A
    "\xE2\x80\xA8",  // U+2028 line separator
    "\xE2\x80\xA9",  // U+2029 paragraph separator
    "\xE2\x80\xAF",  // U+202F narrow no-break space
    "\xE2\x81\x9F",  // U+205F medium mathematical space
    "\xE3\x80\x80",  // U+3000 ideographic space
};

std::size_t leadingWhiteSpace(std::string_view s) {
    for (std::string_view w : kWhiteSpace) {
        if (s.starts_with(w)) return w.size();
    }
    return 0;
}

std::size_t trailingWhiteSpace(std::string_view s) {
    for (std::string_view w : kWhiteSpace) {
        if (s.ends_with(w)) return w.size();
    }
    return 0;
}

std::string_view trimWhiteSpace(std::string_view s) {
    while (std::size_t n = leadingWhiteSpace(s)) s.remove_prefix(n);
    while (std::size_t n = trailingWhiteSpace(s)) s.remove_suffix(n);
    return s;
}

// Unicode simple lower-case mapping as far as it can matter here: the keys
// compared against are ASCII, and apart from ASCII capitals only U+0130 and
// the Kelvin sign U+212A lower to ASCII letters. Every other byte stays, and
// a non-ASCII byte can never match "width" or "height".
std::string lowerKey(std::string_view key) {
    std::string lowered;
    lowered.reserve(key.size());
    while (!key.empty()) {
        if (key.starts_with("\xC4\xB0")) {  // U+0130 capital I with dot above
            lowered += 'i';
            key.remove_prefix(2);
        } else if (key.starts_with("\xE2\x84\xAA")) {  // U+212A Kelvin sign
            lowered += 'k';
            key.remove_prefix(3);
        } else {
            char c = key.front();
            lowered += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            key.remove_prefix(1);
        }
    }
    return lowered;
}

// An optional sign, one or more ASCII digits and nothing else, within int32.
std::optional<std::int32_t> parseInt32(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

void readLine(std::string_view line, WindowSize& size) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trimWhiteSpace(line);
    if (line.empty()) return;
    if (line.front() == '#' || line.front() == ';') return;
    if (line.front() == '[' && line.back() == ']') return;  // a lone "[" is not a section line
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    std::string key = lowerKey(trimWhiteSpace(line.substr(0, equals)));
    std::optional<std::int32_t> value = parseInt32(trimWhiteSpace(line.substr(equals + 1)));
    if (!value) return;
    if (key == "width") size.width = *value;
    if (key == "height") size.height = *value;
}

// Feeds every line of the file to readLine, holding one line at a time in a
// buffer of kLineBufferSize bytes.
shell::MaybeError readLines(int fd, const std::string& path, WindowSize& size) {
    auto buffer = std::make_unique<char[]>(kLineBufferSize);
    std::size_t start = 0, end = 0;
    for (;;) {
        std::string_view pending(buffer.get() + start, end - start);
        if (std::size_t lf = pending.find('\n'); lf != std::string_view::npos) {
            readLine(pending.substr(0, lf), size);
            start += lf + 1;
            continue;
        }
        if (start > 0) {  // keep the unfinished line at the front
            std::memmove(buffer.get(), buffer.get() + start, pending.size());
            start = 0;
            end = pending.size();
        }
        if (end == kLineBufferSize) return pathError("read", path, "line too long");
        ssize_t n = ::read(fd, buffer.get() + end, kLineBufferSize - end);
        if (n < 0) {
            if (errno == EINTR) continue;
            return pathError("read", path, errno);
        }
        if (n == 0) {
            if (end > 0) readLine(std::string_view(buffer.get(), end), size);  // last line, no LF
            return std::nullopt;
        }
        end += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string cleanPath(std::string_view path) {
    const bool rooted = path.starts_with('/');
    std::vector<std::string_view> elements;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view element = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (element.empty() || element == ".") continue;
        if (element == "..") {
            if (!elements.empty() && elements.back() != "..") {
                elements.pop_back();
            } else if (!rooted) {
                elements.push_back(element);  // a relative path may climb above its start
            }
            continue;
        }
        elements.push_back(element);
    }
    std::string cleaned = rooted ? "/" : "";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) cleaned += '/';
        cleaned += elements[i];
    }
    return cleaned.empty() ? "." : cleaned;
}

std::string chooseSettingsPath(const std::optional<std::string>& executablePath,
                               const std::optional<std::string>& workingDirectory) {
    if (executablePath) {
        std::size_t slash = executablePath->rfind('/');
        std::string_view directory =
            slash == std::string::npos ? "." : std::string_view(*executablePath).substr(0, slash + 1);
        return joinPath(directory, kSettingsFileName);
    }
    if (workingDirectory) return joinPath(*workingDirectory, kSettingsFileName);
    return std::string(kSettingsFileName);
}

std::string getSettingsPath() { return chooseSettingsPath(executablePath(), workingDirectory()); }

WindowINIResult parseWindowINI(const std::string& path) {
    // Non-blocking, so a FIFO in the file's place cannot hold up the start;
    // what is not a regular file is then refused before any read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {{}, openError(path, errno)};
    FileCloser closer{fd};
    if (shell::MaybeError error = requireRegularFile(fd, path)) return {{}, std::move(error)};

    WindowSize size;
    if (shell::MaybeError error = readLines(fd, path, size)) return {{}, std::move(error)};
    if (size.width == 0 || size.height == 0) return {{}, shell::Error{"missing width/height in ini"}};
    return {size, std::nullopt};
}

shell::MaybeError writeWindowINI(const std::string& path, std::int32_t width, std::int32_t height) {
    char text[160];
    int length = std::snprintf(text, sizeof text,
                               "[PARAM]\nWidth    = %d\nHeight   = %d\n\n"
                               "# ipad mini 1024 x 768\n# ipad air 1180 x 820\n# ipad pro 1366 x 1024\n",
                               width, height);

    // CLOEXEC keeps the descriptor out of processes the window shell starts.
    // Non-blocking, so a FIFO without a reader fails at once instead of
    // hanging; a file that exists keeps its inode and mode, and is truncated
    // only once it is known to be a regular file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return openError(path, errno);

    shell::MaybeError error = requireRegularFile(fd, path);
    if (!error && ::ftruncate(fd, 0) != 0) error = pathError("truncate", path, errno);
    if (!error) {
        ssize_t written = ::write(fd, text, static_cast<std::size_t>(length));
        if (written < 0) {
            error = pathError("write", path, errno);
        } else if (written != length) {
            error = pathError("write", path, "short write");
        }
    }
    if (::close(fd) != 0 && !error) error = pathError("close", path, errno);
    return error;
}

WindowSize ensureAndLoadWindowSize(const std::string& path) {
    struct stat status;
    bool missing = ::stat(path.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (!missing) {
        WindowINIResult read = parseWindowINI(path);
        if (!read.error && read.size.width >= kMinWidth && read.size.height >= kMinHeight) return read.size;
    }
    (void)writeWindowINI(path, kDefaultFileWidth, kDefaultFileHeight);  // a file that cannot be written stays as it is
    return {kDefaultFileWidth, kDefaultFileHeight};
}
