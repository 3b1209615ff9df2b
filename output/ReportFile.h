#pragma once
// Writing the results report to a file or to standard output.
//
// A regular file (or a new one) is written to a temporary file next to it,
// every write checked, flushed to the disk, and then renamed over the
// target, so a save that fails at any step (a full disk included) leaves
// whatever file was there before byte for byte, and removes the temporary
// file. On Linux the temporary file has no name until it is complete, so
// not even SIGKILL leaves one behind; elsewhere SIGINT and SIGTERM remove
// it. Where the folder allows no new file, nothing is written: an in-place
// write could not keep the earlier report safe.
// A file is replaced only where the user could open it for writing (a
// write-protected report is refused; through a link, the system's rules
// for links in shared folders apply), and it keeps its permission bits and,
// where the process may, its owner. A link is followed to the file it
// leads to, which is replaced; a link that leads nowhere is refused. Other
// hard links to a replaced file keep the earlier contents.
// A target that exists and is not a regular file is never replaced: a
// character device or a FIFO (and the program's own standard output or
// error, /dev/fd/N) is written to directly, every write checked; anything
// else, and files of kernel pseudo file systems, are refused.

#include "output/ReportLayout.h"

#include <filesystem>
#include <functional>
#include <string_view>

class Pacer;

namespace report {

struct SaveOutcome {
    enum class Status {
        Saved,
        Failed,    // error says why; an earlier file is untouched
        Cancelled, // the pacer asked to stop; an earlier file is untouched
    };
    Status status = Status::Saved;
    std::string error;
    // The write failed because the program reading a pipe has gone.
    bool readerGone = false;
};

// Lays out the report and writes it to file, replacing a regular file there.
SaveOutcome saveReport(const std::filesystem::path &file, const ReportInput &input, Pacer *pacer = nullptr);
// Writes already laid-out lines (see reportLines) to file. The pacer is
// told after every line; when it asks to stop, nothing is left changed.
SaveOutcome writeReportLines(const std::filesystem::path &file, const Lines &lines, std::string_view lineTerminator,
                             Pacer *pacer = nullptr, NameBytes names = NameBytes::Readable);

// Lines made one at a time: the producer calls line() with each line's
// bytes, without its terminator, written as they are. Nothing is held but
// a chunk of output, so an output of any size can be written.
using LineProducer = std::function<void(const std::function<void(std::string_view)> &line)>;
SaveOutcome writeReportStream(const std::filesystem::path &file, const LineProducer &lines,
                              std::string_view lineTerminator);
SaveOutcome writeStreamToStandardOutput(const LineProducer &lines, std::string_view lineTerminator);

// Writes the lines to the program's standard output, every write checked.
SaveOutcome writeReportToStandardOutput(const Lines &lines, std::string_view lineTerminator,
                                        NameBytes names = NameBytes::Readable);

} // namespace report
