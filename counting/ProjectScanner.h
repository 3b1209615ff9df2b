#pragma once
// Discovery of the project files under a folder.
//
// The walk is depth-first: within a folder, entries are taken in name order
// ignoring case (ties broken by the exact name), and a sub-folder's files
// stand where the sub-folder stands among its siblings. Links are followed;
// a link that leads nowhere is skipped, and a folder link that leads back to
// a folder the walk is already inside is not entered, so link cycles end.

#include <QString>
#include <QStringView>

#include <filesystem>
#include <functional>
#include <vector>

class Pacer;

namespace counting {

struct ProjectFile {
    // The file's path in native form. Kept as a plain string, which converts
    // to std::filesystem::path where a file is opened: a path object keeps a
    // list of its components, several times the memory, for every file of a
    // large project.
    std::filesystem::path::string_type path;
    QString name;         // the file's own name, as the file system reports it
    QString relativePath; // from the scanned folder, with '/' separators
};

struct ScanResult {
    enum class Status {
        Completed,
        FolderError, // a folder could not be listed; failedFolder and reason say which and why
        Cancelled,   // the pacer asked to stop
    };
    Status status = Status::Completed;
    std::vector<ProjectFile> files;
    QString failedFolder; // native path
    QString reason;
};

// True when the text after the last '.' of name, in lower case, is one of
// the project extensions (xojo_code, xojo_window, xojo_menu, xojo_project,
// xojo_toolbar, xojo_report).
bool isProjectFileName(QStringView name);

// A path's full native form, for display.
QString nativePath(const std::filesystem::path &path);
// The file-system path for a folder the user chose by its displayed path.
std::filesystem::path pathFromDisplay(const QString &path);

// Says whether the walk leaves out an entry, given its path relative to the
// root ('/' separators) and whether it is a folder. A folder left out is
// never opened.
using WalkFilter = std::function<bool(QStringView relativePath, bool folder)>;

// A folder that does not exist gives an empty, completed result.
ScanResult findProjectFiles(const std::filesystem::path &root, Pacer *pacer = nullptr,
                            const WalkFilter &leaveOut = {});

} // namespace counting
