#pragma once
// The few file-system calls that differ by platform, each behind one small
// function: opening by a path longer than the system's limit, a folder's
// identity, and kernel pseudo file systems.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <filesystem>
#include <functional>

#if defined(Q_OS_UNIX)
struct stat;
#endif

namespace counting {

// The system's own text for an errno value.
QString systemMessage(int error);

// Names and paths the system gives as bytes, kept exactly. Valid UTF-8 is
// decoded; each byte that is not part of valid UTF-8 becomes one of the
// code units U+DC80..U+DCFF, which no valid text holds, so two names that
// differ in such bytes stay different and nativeBytes gives the bytes back.
QString nameFromBytes(const char *bytes, std::size_t size);
// The exact bytes of such a name.
QByteArray nativeBytes(QStringView name);
// The name as UTF-8 for people: each byte that was not UTF-8 shows as
// U+FFFD (as do other unpaired surrogates).
QByteArray readableUtf8(QStringView text);
// True when the text holds a byte that was not UTF-8.
bool holdsRawBytes(QStringView text);

// What makes a folder the same folder however it was reached: device and
// inode, or on Windows the volume serial number and file index.
struct FolderId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FolderId &, const FolderId &) = default;
};

struct FolderIdHash {
    std::size_t operator()(const FolderId &id) const noexcept
    {
        return std::hash<quint64>()(id.inode * 0x9e3779b97f4a7c15ULL ^ id.device);
    }
};

// What discovery learnt of a file while listing its folder: it was listed
// as a regular file, not as a link, by a folder on device `device` that is
// no kernel pseudo file system. Counting then opens it at once (without
// following a link) and checks its type on the open file; a file on that
// same device needs no pseudo file system check.
struct ListedFile {
    bool regular = false;
    quint64 device = 0;
};

#if defined(Q_OS_UNIX)
// open(2) for a path of any length: a path longer than the system allows is
// reached in steps, each relative to the folder the step before opened.
// Returns the descriptor, or -1 with errno set.
int openLongPath(const std::filesystem::path::string_type &path, int flags);
// stat(2) (links followed) for a path of any length; 0 or -1 with errno set.
int statLongPath(const std::filesystem::path::string_type &path, struct stat *st);
#endif

// The identity of an open folder or file (a descriptor on Unix).
#if defined(Q_OS_UNIX)
bool identityOf(int fd, FolderId &id);
#else
bool identityOf(const std::filesystem::path &path, FolderId &id);
#endif

// The identity of the file or folder a path leads to (links followed).
bool identityOfPath(const std::filesystem::path &path, FolderId &id);

// True for a descriptor on a kernel pseudo file system (/proc, /sys and
// the like), whose files say they are empty and may never end. Always
// false where there is no such thing.
bool onPseudoFileSystem(int fd);

} // namespace counting
