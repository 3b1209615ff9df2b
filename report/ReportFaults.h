#pragma once
// Test seams for failures of the report file that cannot be provoked
// reliably on a real disk (tests may run as root, where permissions stop
// nothing). Production code never installs a hook; each hook returns a
// non-empty error message to make the operation fail with that message.

#include "counting/FaultInjection.h"

#include <QString>

#include <functional>

namespace report {

struct ReportFaultHooks {
    // Creating the file. The flag is true on the attempt that may write in
    // place because no temporary file could be made next to the target.
    std::function<QString(const QString &path, bool inPlace)> createFile;
    // Writing line number `line` (0-based) of the report.
    std::function<QString(const QString &path, qint64 line)> writeLine;
    // Finishing the file (flushing it and moving it into place).
    std::function<QString(const QString &path)> commitFile;
};

ReportFaultHooks &reportFaultHooks();

// Installs hooks for the lifetime of the object, then removes them.
using ScopedReportFaults = counting::ScopedHooks<ReportFaultHooks, &reportFaultHooks>;

} // namespace report
