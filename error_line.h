// The one line main writes to the error stream when the shell cannot run.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

// "YYYY/MM/DD HH:MM:SS text" in local time, with a line break added only when
// the text does not already end in one.
std::string formatErrorLine(std::string_view text, std::chrono::system_clock::time_point when);

// Formats the line for now and writes it to fd 2 in one write.
void writeErrorLine(std::string_view text);
