// The error values that the host's functions and bound methods return.
#pragma once

#include <optional>
#include <string>

namespace shell {

// A failure, described by a short lower-case English phrase.
struct Error {
    std::string text;
};

// No value means success.
using MaybeError = std::optional<Error>;

}  // namespace shell
