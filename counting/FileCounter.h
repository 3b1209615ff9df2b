#pragma once
// Reads one project file and counts it with the rule of LineCounter.
// The file is read in slices, so memory stays near one slice (or the longest
// line) whatever the file's size, and the pacer is told after every slice.
// Only regular files are read: a FIFO, socket or device fails at once.

#include "counting/LineCounter.h"
#include "counting/Structure.h"

#include <QString>

#include <filesystem>
#include <memory>

class Pacer;

namespace counting {

struct FileOutcome {
    enum class Status {
        Counted,   // counts are valid
        Failed,    // the file exists but could not be read; error says why
        Vanished,  // the file no longer exists
        Cancelled, // the pacer asked to stop
    };
    Status status = Status::Counted;
    LineCounts counts;
    QString error;
    // Where the counted lines sit; only when asked for, and only when Counted.
    std::shared_ptr<const FileStructure> structure;
};

// withStructure also runs the structure pass over the same lines.
FileOutcome countFile(const std::filesystem::path &file, Pacer *pacer = nullptr, bool withStructure = false);

// Bytes read per slice.
inline constexpr std::size_t kReadSliceBytes = 1u << 20;
// The smallest read buffer.
inline constexpr std::size_t kMinBufferBytes = 4096;
// The read buffer countFile starts with for a file of this size: one byte
// more than the file (so the first read can already meet its end), at
// least kMinBufferBytes, at most one slice.
std::size_t initialBufferBytes(qint64 fileSize);

} // namespace counting
