// A fresh folder for the files a fuzz target writes on every run.
#pragma once

#include <string>

// Made once, on a memory-backed file system when the machine has one (so the
// many small writes never reach a disk), and removed when the process exits.
const std::string& scratchDir();
