/*
 * Wraps the system calls that the file counting needs beyond the standard library: error text for
 * an errno value, opening and stat-ing Unix paths longer than the path limit by stepping into them
 * folder by folder with openat, reading a folder's device and file-index identity, and spotting
 * Linux pseudo file systems. statLongPath reaches the parent folder through openLongPath and then
 * stats only the last name. Each long-path helper closes the descriptors it opened but leaves
 * errno as the failing call set it. Off Unix, identityOf takes a path instead of a descriptor, and
 * only Windows fills it in.
 */
#include "counting/NativeFiles.h"

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <climits>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace counting {

QString systemMessage(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

#if defined(Q_OS_UNIX)

int openLongPath(const std::filesystem::path::string_type &path, int flags)
{
#if defined(PATH_MAX)
    // PATH_MAX counts the terminating NUL, so one less is the longest path text that a single call
    // takes.
    constexpr std::size_t kLimit = PATH_MAX - 1;
#else
    constexpr std::size_t kLimit = 1023;
#endif
    if (path.size() <= kLimit)
        return ::open(path.c_str(), flags);
    // Open the folders on the way in pieces that each fit the limit; every
    // piece is resolved like the rest of a path, links included.
    int dir = AT_FDCWD;
    std::size_t at = 0;
    // The path cannot be empty here, because it is longer than the limit. An absolute path starts
    // from a descriptor for "/" and drops its slash, so every piece is opened relative to dir.
    if (path.front() == '/') {
        dir = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return -1;
        at = 1;
    }
    int result = -1;
    for (;;) {
        const std::size_t left = path.size() - at;
        if (left <= kLimit) {
            result = ::openat(dir, path.c_str() + at, flags);
            break;
        }
        // Takes the last slash within the next kLimit characters, so each piece fits. For example,
        // with a limit of 1023 and at 1, the search ends at 1024 and the piece is at most 1023
        // long.
        const std::size_t cut = path.rfind('/', at + kLimit);
        if (cut == std::string::npos || cut <= at) {
            errno = ENAMETOOLONG; // one name longer than the limit
            break;
        }
        const std::string piece = path.substr(at, cut - at);
        const int next = ::openat(dir, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            break;
        // The outer folder is closed only after the inner one is open, so at most two descriptors
        // are held at once.
        if (dir != AT_FDCWD)
            ::close(dir);
        dir = next;
        at = cut + 1;
    }
    // The close calls may change errno, so the value from the failed open is put back for the
    // caller.
    const int saved = errno;
    if (dir != AT_FDCWD)
        ::close(dir);
    errno = saved;
    return result;
}

int statLongPath(const std::filesystem::path::string_type &path, struct stat *st)
{
    const std::size_t slash = path.rfind('/');
    // Short paths go straight to stat, as do paths with no slash or with only a leading slash,
    // which have no parent to open.
    if (path.size() < 1024 || slash == std::string::npos || slash == 0)
        return ::stat(path.c_str(), st);
    const int dir = openLongPath(path.substr(0, slash), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    // With flags 0, fstatat follows a link in the last name, the same as stat.
    const int result = ::fstatat(dir, path.c_str() + slash + 1, st, 0);
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return result;
}

bool identityOf(int fd, FolderId &id)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    id.device = static_cast<quint64>(st.st_dev);
    id.inode = static_cast<quint64>(st.st_ino);
    return true;
}

#else

bool identityOf(const std::filesystem::path &path, FolderId &id)
{
#if defined(Q_OS_WIN)
    // Access 0 together with backup semantics opens even a folder just to read its information.
    // The share flags keep other users of the file from being blocked.
    const HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    if (!ok)
        return false;
    id.device = info.dwVolumeSerialNumber;
    // The two 32-bit halves make one index: high 1 and low 2 give 0x100000002.
    id.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(id);
    return false;
#endif
}

#endif

// Gives false when fstatfs fails and on every platform except Linux.
bool onPseudoFileSystem([[maybe_unused]] int fd)
{
#if defined(Q_OS_LINUX)
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0UL:     // proc
    case 0x62656572UL: // sysfs
    case 0x64626720UL: // debugfs
    case 0x74726163UL: // tracefs
    case 0x73636673UL: // securityfs
    case 0x27e0ebUL:   // cgroup
    case 0x63677270UL: // cgroup2
    case 0xcafe4a11UL: // bpf
    case 0x62656570UL: // configfs
        return true;
    default:
        return false;
    }
#else
    return false;
#endif
}

} // namespace counting
