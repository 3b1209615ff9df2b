#pragma once
// Discovery of the project files under a folder.
//
// The walk is depth-first: within a folder, entries are taken in name order
// ignoring case (ties broken by the exact name), and a sub-folder's files
// stand where the sub-folder stands among its siblings. Links are followed;
// a link that leads nowhere is skipped. Every folder (by device and inode,
// or the platform's file id) is walked at most once per run: a folder link
// into the chosen folder is not entered (what it leads to is walked where it
// stands), and a later link to a folder already walked is skipped, so link
// cycles and link graphs end. Folders on kernel pseudo file systems (/proc,
// /sys) are not entered.
//
// Only the chosen folder failing to open ends the walk. Below it, a folder
// that cannot be listed or a link that cannot be followed is an entry of
// the result with the reason (ProjectFile::error). Paths longer than the
// system's limit are opened relative to a folder on the way.

#include "core/walk/NativeFiles.h"
#include "core/xojo/ProjectFiles.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Pacer;

namespace counting {

struct ProjectFile {
    // The file's path in native form. Kept as a plain string, which converts
    // to std::filesystem::path where a file is opened: a path object keeps a
    // list of its components, several times the memory, for every file of a
    // large project.
    std::filesystem::path::string_type path;
    // The file's own name as the file system reports it (on POSIX systems
    // its very bytes, on Windows UTF-8), and its path from the scanned
    // folder with '/' separators, in the same form.
    std::string name;
    std::string relativePath;
    // Set for an entry that could not be examined: a folder that cannot be
    // listed or a link that cannot be followed. It is not counted; it
    // stands in the results as an error row with this reason.
    std::string error;
    bool folder = false; // the entry is a folder (error set)
    ListedFile listed;   // what the folder's listing said of the file
    // An item of a project kept in XML or binary format, written out as the
    // text format holds it: it is counted from these bytes, not from path
    // (the project's file).
    std::shared_ptr<const std::string> text;
    // Its layout and metadata lines are estimated (see TextRebuild).
    bool estimated = false;
};

struct ScanResult {
    enum class Status {
        Completed,
        FolderError, // the chosen folder could not be listed (or is gone); failedFolder and reason say why
        Cancelled,   // the pacer asked to stop
    };
    Status status = Status::Completed;
    std::vector<ProjectFile> files;
    std::string failedFolder; // native path, in the form of names
    std::string reason;
};

// Says whether the walk leaves out an entry, given its path relative to the
// root ('/' separators) and whether it is a folder. A folder left out is
// never opened.
using WalkFilter = std::function<bool(const std::string &relativePath, bool folder)>;

// What the walks of one run share, so that the run walks every folder at
// most once even when its inputs overlap (a folder given twice, a folder
// and a folder inside it, a link and what it leads to).
struct WalkMemory {
    // Each folder walked so far, with the number of the walk that took it.
    std::unordered_map<FolderId, unsigned, FolderIdHash> walked;
    unsigned walk = 0; // the number of the walk under way
    // Told of a folder that an earlier walk took, so this one leaves it out:
    // its path relative to this walk's root (empty: the root itself).
    std::function<void(const std::string &relativePath)> repeated;
};

// A chosen folder that does not exist, is not a folder or cannot be listed
// gives FolderError. found, if given, is told of each entry as soon as it
// takes its place in the result, in the result's order, so that work on
// the files can begin while the walk goes on.
ScanResult findProjectFiles(const std::filesystem::path &root, Pacer *pacer = nullptr,
                            const WalkFilter &leaveOut = {},
                            const std::function<void(const ProjectFile &)> &found = {},
                            WalkMemory *memory = nullptr, bool otherFormats = false);

} // namespace counting
