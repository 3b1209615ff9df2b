#pragma once
// Running a program and reading what it writes, the one place where the
// system's ways of starting programs differ: posix_spawn on Unix,
// CreateProcess in a job object on Windows. The program is found on the
// PATH only (never in the current folder nor beside this program) and
// started by its full path, with an environment given whole. Its standard
// input is a text handed to it through a pipe, its output is handed over
// piece by piece as it comes, and what it writes to standard error is kept
// for the message when it fails. Nothing is written to disk.
//
// A stop flag is looked at every few milliseconds whatever the program is
// doing: once it is set the program and everything it started are killed at
// once, so a program that hangs (on a FIFO, say) never holds the caller.

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace counting {

struct ProcessResult {
    bool started = false;  // false: the program could not be started (error says why)
    bool stopped = false;  // killed because the stop flag was set or output wanted no more
    int exitCode = -1;     // its exit status; -1 when it ended by a signal
    std::string error;     // why it could not be started
    std::string errorText; // what it wrote to standard error (the first 64 KB)
};

struct ProcessRequest {
    std::string program;           // a full path (see findProgram)
    std::vector<std::string> args; // UTF-8 on Windows
    std::string input;             // its standard input, then end of file
    // The whole environment, "NAME=value" each; nothing: this process's own.
    std::optional<std::vector<std::string>> environment;
    // Each piece of standard output as it comes; false: the program is
    // killed and no more is read.
    std::function<bool(std::string_view)> output;
    const std::atomic<bool> *stop = nullptr;
};

ProcessResult runProcess(const ProcessRequest &request);

// The full path of a program found in a folder of the PATH ("git" is
// git.exe on Windows); nothing when no folder of the PATH holds it.
std::optional<std::string> findProgram(const std::string &name);

// This process's environment, "NAME=value" each (UTF-8 on Windows).
std::vector<std::string> currentEnvironment();

} // namespace counting
