#pragma once
// Reads one project file and counts it with the rule of LineCounter.
// The file is read in slices and only the start of a long line is kept, so
// memory stays within one slice whatever the file's size or its longest
// line, and the pacer is told after every slice. Only regular files are
// read: a FIFO, socket or device fails at once. Any failure, running out of
// memory included, becomes a Failed outcome; countFile never throws.

#include "core/xojo/LineCounter.h"
#include "core/walk/NativeFiles.h"
#include "core/xojo/Structure.h"

#include <cstdint>
#include <string>

#include <filesystem>
#include <memory>

class Pacer;

namespace counting {

struct ManifestListing;

struct FileOutcome {
    enum class Status {
        Counted,   // counts are valid
        Failed,    // the file exists but could not be read; error says why
        Vanished,  // the file no longer exists
        Cancelled, // the pacer asked to stop
    };
    Status status = Status::Counted;
    LineCounts counts;
    std::string error;
    // Where the counted lines sit; only when asked for, and only when Counted.
    std::shared_ptr<const FileStructure> structure;
    // What a project manifest lists; only when asked for, and only when Counted.
    std::shared_ptr<const ManifestListing> manifest;
};

// A sink, if given, sees every line of the file with its class. listed is
// what discovery saw of the file, when it saw it as a regular file.
FileOutcome countFile(const std::filesystem::path &file, Pacer *pacer = nullptr, LineSink *sink = nullptr,
                      const ListedFile &listed = {});
// Counts text held in memory (an item of a project kept in one file) as
// countFile counts a file's bytes.
FileOutcome countBytes(std::string_view bytes, Pacer *pacer = nullptr, LineSink *sink = nullptr);
// countFile with the structure pass over the same lines. owner names the
// members of a file that declares no class, module or window of its own.
FileOutcome countFileWithStructure(const std::filesystem::path &file, const std::string &owner,
                                   StructureDetail detail = StructureDetail::Members, Pacer *pacer = nullptr,
                                   const ListedFile &listed = {});

// Bytes read per slice.
inline constexpr std::size_t kReadSliceBytes = 1u << 20;
// The smallest read buffer.
inline constexpr std::size_t kMinBufferBytes = 4096;
// The read buffer countFile starts with for a file of this size: one byte
// more than the file (so the first read can already meet its end), at
// least kMinBufferBytes, at most one slice.
std::size_t initialBufferBytes(std::int64_t fileSize);

} // namespace counting
