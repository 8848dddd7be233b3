/*
 * Fills a buffer from getrandom, retrying on interruption and short reads, and writes each byte as
 * two lower-case hex digits.
 */
#include "gtk/secret.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace shell::gtk {

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        ssize_t got = getrandom(random.data() + filled, bytes - filled, 0);
        // An interrupted call is retried; any other error, or zero bytes read, ends the process.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            std::fputs("cannot read random bytes\n", stderr);
            std::exit(1);
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes * 2);
    for (unsigned char byte : random) {
        // High nibble first: byte 0x3c becomes "3c".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

}  // namespace shell::gtk
