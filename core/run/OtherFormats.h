#pragma once
// Projects and items kept in Xojo's XML or binary format, found by a walk,
// turned into the items the run counts: each item is written out as the
// text format holds it and counted like a file of a text project.

#include "core/walk/ProjectScanner.h"

#include <cstddef>
#include <string>
#include <vector>

namespace counting {

// What a run found in the other formats.
struct OtherFormatTally {
    std::size_t xmlFiles = 0;     // .xojo_xml_project and .xojo_xml_code files
    std::size_t binaryFiles = 0;  // .xojo_binary_project and .xojo_binary_code files
    std::size_t xmlItems = 0;     // items read from them (counted as rows)
    std::size_t binaryItems = 0;
    std::size_t encrypted = 0;    // items whose code is encrypted
    std::size_t unreadable = 0;   // files that could not be read
    std::size_t estimated = 0;    // items whose layout and metadata are estimated
    std::size_t outside = 0;      // external items kept outside the folder (not counted)
    // The files, by their path from the folder walked, when they are left
    // out of the run.
    std::vector<std::string> leftOut;

    std::size_t files() const { return xmlFiles + binaryFiles; }
};

// Files larger than this are not read (no Xojo project comes near it).
inline constexpr std::size_t kMaxOtherFormatBytes = std::size_t(1) << 30;

// The rows of one such file: its items, each named from the file's own
// path as the text format would name it; a file that cannot be read is one
// row with the reason, an encrypted item one row that says so.
std::vector<ProjectFile> otherFormatItems(const ProjectFile &file, OtherFormatTally &tally);

// Counts the file in the tally without reading it.
void noteOtherFormat(const ProjectFile &file, OtherFormatTally &tally);

} // namespace counting
