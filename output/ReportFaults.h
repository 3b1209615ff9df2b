#pragma once
// Test seams for failures of the report file that cannot be provoked
// reliably on a real disk. Production code never installs a hook; each
// hook returns a non-empty error message to make the operation fail with
// that message, at the point where the real operation would fail.

#include "core/walk/FaultInjection.h"

#include <cstdint>
#include <functional>
#include <string>

namespace report {

struct ReportFaultHooks {
    // Creating the temporary file (or opening a device or FIFO).
    std::function<std::string(const std::string &path)> createFile;
    // Writing line number `line` (0-based) of the report.
    std::function<std::string(const std::string &path, std::int64_t line)> writeLine;
    // Moving the complete, flushed temporary file into place.
    std::function<std::string(const std::string &path)> commitFile;
};

ReportFaultHooks &reportFaultHooks();

// Installs hooks for the lifetime of the object, then removes them.
using ScopedReportFaults = counting::ScopedHooks<ReportFaultHooks, &reportFaultHooks>;

} // namespace report
