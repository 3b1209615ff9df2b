#pragma once
// Running a program and reading what it writes, the one place where the
// system's ways of starting programs differ: posix_spawn on Unix,
// CreateProcess on Windows. The program's standard input is a file (or
// nothing), its output is handed over piece by piece as it comes, and what
// it writes to standard error is kept for the message when it fails.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace counting {

struct ProcessResult {
    bool started = false;   // false: the program could not be started (error says why)
    int exitCode = -1;      // its exit status; -1 when it ended by a signal
    std::string error;      // why it could not be started
    std::string errorText;  // what it wrote to standard error (the first 64 KB)
};

// Runs program (looked up on the PATH) with args (UTF-8 on Windows), its
// standard input read from input (none: an empty input). output gets each
// piece of its standard output as it comes; when it returns false, the
// program is stopped and the result says so by its exit code.
ProcessResult runProcess(const std::string &program, const std::vector<std::string> &args,
                         const std::optional<std::filesystem::path> &input,
                         const std::function<bool(std::string_view)> &output);

} // namespace counting
