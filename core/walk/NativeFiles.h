#pragma once
// The few file-system calls that differ by platform, each behind one small
// function: opening by a path longer than the system's limit, a folder's
// identity, and kernel pseudo file systems.


#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <filesystem>
#include <functional>

#if !defined(_WIN32)
#include <csignal>
struct stat;
#endif

namespace counting {

// The system's own text for an errno value.
std::string systemMessage(int error);
#if defined(_WIN32)
// The system's own text for a Windows error code (GetLastError), in UTF-8.
std::string windowsMessage(unsigned long error);
#endif


// What makes a folder the same folder however it was reached: device and
// inode, or on Windows the volume serial number and file index.
struct FolderId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FolderId &, const FolderId &) = default;
};

struct FolderIdHash {
    std::size_t operator()(const FolderId &id) const noexcept
    {
        return std::hash<std::uint64_t>()(id.inode * 0x9e3779b97f4a7c15ULL ^ id.device);
    }
};

// What discovery learnt of a file while listing its folder: it was listed
// as a regular file, not as a link, by a folder on device `device` that is
// no kernel pseudo file system. Counting then opens it at once (without
// following a link) and checks its type on the open file; a file on that
// same device needs no pseudo file system check.
struct ListedFile {
    bool regular = false;
    std::uint64_t device = 0;
};

#if !defined(_WIN32)
// open(2) for a path of any length: a path longer than the system allows is
// reached in steps, each relative to the folder the step before opened.
// Returns the descriptor, or -1 with errno set.
int openLongPath(const std::filesystem::path::string_type &path, int flags);
// stat(2) (links followed) for a path of any length; 0 or -1 with errno set.
int statLongPath(const std::filesystem::path::string_type &path, struct stat *st);
#endif

// The identity of an open folder or file (a descriptor on Unix).
#if !defined(_WIN32)
bool identityOf(int fd, FolderId &id);
#else
bool identityOf(const std::filesystem::path &path, FolderId &id);
#endif

// A path from a name or relative path as the core keeps it (the system's
// bytes; on Windows UTF-8).
std::filesystem::path pathFromName(std::string_view name);
// A path as the core keeps names: the system's bytes; on Windows UTF-8 of
// the wide path (an unpaired surrogate as its three-byte form).
std::string nameOfPath(const std::filesystem::path &path);

// The path in the form the system's calls take at any length and with any
// name: on Windows made absolute and given the prefix "\\?\" ("\\?\UNC\"
// for a network path), so a name such as "aux.xojo_code" or "Folder." is
// that very file and not a device or its namesake; "NUL" is the null
// device. Elsewhere the path as it is.
std::filesystem::path systemPath(const std::filesystem::path &path);
// The conversion itself, for any system's tests: absolute makes a path
// absolute (GetFullPathNameW on Windows), "" when it cannot.
std::wstring windowsSystemPath(const std::wstring &path,
                               const std::function<std::wstring(const std::wstring &)> &absolute);

// The identity of the file or folder a path leads to (links followed).
bool identityOfPath(const std::filesystem::path &path, FolderId &id);

// True for a descriptor on a kernel pseudo file system (/proc, /sys and
// the like), whose files say they are empty and may never end. Always
// false where there is no such thing.
bool onPseudoFileSystem(int fd);

#if !defined(_WIN32)
// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// in this thread instead of ending the whole program with SIGPIPE; a
// SIGPIPE the thread raised meanwhile is taken back before it ends.
class PipeSignalBlock {
public:
    PipeSignalBlock();
    ~PipeSignalBlock();
    PipeSignalBlock(const PipeSignalBlock &) = delete;
    PipeSignalBlock &operator=(const PipeSignalBlock &) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};
#endif

} // namespace counting
