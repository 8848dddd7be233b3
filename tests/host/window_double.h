// A recording stand-in for the shell's window operations, so App can be
// tested without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "shell/shell.h"

struct shell::Context {
    int id = 0;
};

namespace window_double {

struct Call {
    std::string operation;  // "show", "alwaysOnTop" or "setSize"
    shell::Context* ctx = nullptr;
    std::int32_t first = 0;   // alwaysOnTop: the flag; setSize: the width
    std::int32_t second = 0;  // setSize: the height
    bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* out);

std::vector<Call> calls();
void reset();
// Runs inside every operation, on the caller's thread, before it returns.
void onCall(std::function<void(const Call&)> hook);

}  // namespace window_double
