#include "core/walk/ProjectScanner.h"

#include "core/Result.h"

#include "core/walk/FaultInjection.h"
#include "core/walk/NativeFiles.h"
#include "core/walk/Pacer.h"

#include "core/text/Case.h"
#include "core/xojo/ProjectFiles.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <unordered_set>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace counting {

namespace {

// Paths inside the walk are kept as plain native strings: a std::filesystem
// path also holds a list of its components, and with one path per open
// folder and per entry, memory would grow with the square of the depth
// (hundreds of MB for a folder chain that nears the path length limit).
using NativeString = fs::path::string_type;

struct Entry {
    NativeString path;
    NativeString fileName;
    std::string name; // UTF-8 (the system's bytes on POSIX systems)
    bool folder = false;
    bool link = false;
    ListedFile listed;
    std::string error; // the entry could not be examined
};

struct Frame {
    std::string relative; // relative folder with a trailing '/', empty at the root
    std::vector<Entry> entries;
    std::size_t next = 0;
};

// A name as the core keeps it: the system's bytes, or on Windows UTF-8.
std::string nameFromNative(const NativeString &name)
{
#if defined(_WIN32)
    return nameOfPath(fs::path(name));
#else
    return name;
#endif
}

// Name order ignoring case (that of a case-insensitive comparison of the
// names' UTF-16 forms), with a quick path for the plain ASCII stretch at
// the start of two names.
int compareNamesNoCase(const std::string &a, const std::string &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca >= 0x80 || cb >= 0x80)
            return text::compareNoCase(std::string_view(a).substr(i), std::string_view(b).substr(i));
        const unsigned char la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const unsigned char lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool walkOrder(const Entry &a, const Entry &b)
{
    const int c = compareNamesNoCase(a.name, b.name);
    if (c != 0)
        return c < 0;
    return a.fileName < b.fileName;
}

// Sorts a folder's entries into walk order in short steps (sorted runs, then
// merges of neighbouring runs), telling the pacer after each, so a folder of
// a hundred thousand entries does not hold up the event loop.
void sortInSteps(std::vector<Entry> &entries, Pacer *pacer)
{
    constexpr std::size_t kRun = 2048;
    const std::size_t n = entries.size();
    const auto at = [&](std::size_t i) { return entries.begin() + static_cast<std::ptrdiff_t>(std::min(i, n)); };
    for (std::size_t i = 0; i < n; i += kRun) {
        std::sort(at(i), at(i + kRun), walkOrder);
        if (pacer)
            pacer->tick();
    }
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t i = 0; i + width < n; i += 2 * width) {
            std::inplace_merge(at(i), at(i + width), at(i + 2 * width), walkOrder);
            if (pacer)
                pacer->tick();
        }
    }
}

#if !defined(_WIN32)
// The name of the file a link finally leads to, or nothing when it cannot
// be found (a path past the system's limit).
NativeString targetName(const NativeString &linkPath)
{
    char real[PATH_MAX];
    if (!::realpath(linkPath.c_str(), real))
        return {};
    const char *slash = std::strrchr(real, '/');
    return slash ? NativeString(slash + 1) : NativeString(real);
}
#endif

// One folder being listed. open() says whether the folder can be read and
// which folder it is; read() takes its sub-folders, its project files and
// any entry that cannot be examined, in walk order.
class FolderReader {
public:
    explicit FolderReader(bool otherFormats) : m_otherFormats(otherFormats) {}
    ~FolderReader() { close(); }
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // Fails with the reason when the folder cannot be opened; missing()
    // then tells a folder that is gone (or never was one) from one that
    // cannot be read.
    Result<> open(const NativeString &dir)
    {
        m_dir = dir;
        m_missing = false;
        if (const auto &hook = faultHooks().listFolder) {
            if (std::string why = hook(fs::path(dir)); !why.empty())
                return Result<>::failure(std::move(why));
        }
#if !defined(_WIN32)
        m_fd = openLongPath(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0) {
            const int err = errno;
            m_missing = (err == ENOENT || err == ENOTDIR || err == ELOOP);
            return Result<>::failure(systemMessage(err));
        }
        m_hasId = identityOf(m_fd, m_id);
        m_pseudo = onPseudoFileSystem(m_fd);
#else
        m_dir = systemPath(fs::path(dir)).native();
        const DWORD attributes = ::GetFileAttributesW(m_dir.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const DWORD err = attributes == INVALID_FILE_ATTRIBUTES ? ::GetLastError() : ERROR_DIRECTORY;
            m_missing = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_DIRECTORY;
            return Result<>::failure(attributes == INVALID_FILE_ATTRIBUTES ? windowsMessage(err)
                                                                           : std::string("Not a folder"));
        }
        m_hasId = identityOf(fs::path(m_dir), m_id);
#endif
        return Result<>::done();
    }

    // The last open() failed because the folder is not there.
    bool missing() const { return m_missing; }

    // The folder's identity, when the platform gives one.
    const FolderId *id() const { return m_hasId ? &m_id : nullptr; }
    // On a kernel pseudo file system (/proc, /sys).
    bool pseudo() const { return m_pseudo; }

    // Fails with the reason when listing fails part-way. The pacer is told
    // after every entry.
    Result<> read(std::vector<Entry> &out, Pacer *pacer)
    {
#if !defined(_WIN32)
        DIR *d = ::fdopendir(m_fd);
        if (!d) {
            return Result<>::failure(systemMessage(errno));
        }
        m_dirStream = d;
        m_fd = -1;
        const int dfd = ::dirfd(d);
        for (;;) {
            errno = 0;
            const dirent *de = ::readdir(d);
            if (!de)
                break;
            if (pacer)
                pacer->tick();
            const char *n = de->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            Entry e;
            e.fileName = n;
            unsigned char type = de->d_type;
            if (type == DT_UNKNOWN) {
                struct stat ls {};
                if (::fstatat(dfd, n, &ls, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // went away
                type = S_ISLNK(ls.st_mode)   ? DT_LNK
                    : S_ISDIR(ls.st_mode) ? DT_DIR
                    : S_ISREG(ls.st_mode) ? DT_REG
                                          : DT_UNKNOWN; // a device, FIFO or socket: an entry, never read
            }
            e.link = (type == DT_LNK);
            e.folder = (type == DT_DIR);
            if (type == DT_REG && m_hasId && !m_pseudo)
                e.listed = {true, m_id.device};
            e.path = m_dir;
            if (e.path.empty() || e.path.back() != '/')
                e.path += '/';
            e.path += e.fileName;
            // A link stands for what it leads to: a file behind a link is
            // known, counted and shown by that file's own name.
            NativeString shownName;
            if (e.link) {
                struct stat ts {};
                if (::fstatat(dfd, n, &ts, 0) == 0) {
                    e.folder = S_ISDIR(ts.st_mode);
                    if (!e.folder)
                        shownName = targetName(e.path);
                } else {
                    const int err = errno;
                    if (err == ENOENT || err == ENOTDIR || err == ELOOP)
                        continue; // a link that leads nowhere
                    e.error = systemMessage(err);
                }
            }
            e.name = nameFromNative(shownName.empty() ? e.fileName : shownName);
            if (!e.folder && e.error.empty() && !wanted(e.name))
                continue;
            out.push_back(std::move(e));
        }
        if (errno != 0) {
            return Result<>::failure(systemMessage(errno));
        }
#else
        // The system's own listing calls: they take paths of any length in
        // their "\\?\" form, which the C library's do not.
        std::wstring pattern = m_dir;
        if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/')
            pattern += L'\\';
        const std::wstring prefix = pattern;
        pattern += L'*';
        WIN32_FIND_DATAW found{};
        const HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = ::GetLastError();
            if (err == ERROR_FILE_NOT_FOUND)
                return Result<>::done(); // an empty root of a volume
            return Result<>::failure(windowsMessage(err));
        }
        DWORD failure = ERROR_SUCCESS;
        do {
            if (pacer)
                pacer->tick();
            const wchar_t *n = found.cFileName;
            if (n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0)))
                continue;
            Entry e;
            e.fileName = n;
            e.path = prefix + e.fileName;
            e.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
            e.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            NativeString shownName;
            if (e.link) {
                // What the link leads to decides what it is, by its name.
                const DWORD attributes = ::GetFileAttributesW(e.path.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES)
                    continue; // a link that leads nowhere
                e.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                std::error_code tec;
                if (!e.folder) {
                    const fs::path target = fs::canonical(fs::path(e.path), tec);
                    if (!tec)
                        shownName = target.filename().native();
                }
            }
            e.name = nameFromNative(shownName.empty() ? e.fileName : shownName);
            if (!e.folder && !wanted(e.name))
                continue;
            out.push_back(std::move(e));
        } while (::FindNextFileW(h, &found));
        // The listing ends at its last entry, or at an error: never again at
        // the same entry.
        failure = ::GetLastError();
        ::FindClose(h);
        if (failure != ERROR_NO_MORE_FILES) {
            return Result<>::failure(windowsMessage(failure));
        }
#endif
        sortInSteps(out, pacer);
        return Result<>::done();
    }

private:
    void close()
    {
#if !defined(_WIN32)
        if (m_dirStream)
            ::closedir(m_dirStream);
        else if (m_fd >= 0)
            ::close(m_fd);
        m_dirStream = nullptr;
        m_fd = -1;
#endif
    }

    NativeString m_dir;
    FolderId m_id;
    bool m_hasId = false;
    bool m_pseudo = false;
    bool m_missing = false;
    bool m_otherFormats = false;

    bool wanted(std::string_view name) const
    {
        return isProjectFileName(name) || (m_otherFormats && isOtherFormatFileName(name));
    }
#if !defined(_WIN32)
    int m_fd = -1;
    DIR *m_dirStream = nullptr;
#endif
};

// True when path is folder or lies inside it (both canonical).
bool isInside(const NativeString &path, const NativeString &folder)
{
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == fs::path::preferred_separator
        || (!folder.empty() && folder.back() == fs::path::preferred_separator);
}

} // namespace


ScanResult findProjectFiles(const fs::path &root, Pacer *pacer, const WalkFilter &leaveOut,
                            const std::function<void(const ProjectFile &)> &found, WalkMemory *memory,
                            bool otherFormats)
{
    ScanResult result;
    // Only the chosen folder itself failing ends the walk; below it, a
    // folder that cannot be listed, or a link that cannot be followed,
    // becomes an entry with its reason, in the place where it stands.
    const auto fail = [&](const NativeString &where, const std::string &reason) {
        result.status = ScanResult::Status::FolderError;
        result.failedFolder = nameFromNative(fs::path(where).make_preferred().native());
        result.reason = reason;
        return result;
    };
    WalkMemory ownMemory;
    WalkMemory &walks = memory ? *memory : ownMemory;
    // Takes a folder for this walk; false when a walk took it before (an
    // earlier walk of the run is told of).
    const auto take = [&walks](const FolderId &id, const std::string &relative) {
        const auto [it, added] = walks.walked.try_emplace(id, walks.walk);
        if (!added && it->second != walks.walk && walks.repeated)
            walks.repeated(relative);
        return added;
    };
    std::vector<Frame> stack;
    {
        FolderReader reader(otherFormats);
        if (const Result<> opened = reader.open(root.native()); !opened)
            return fail(root.native(), opened.reason());
        if (const FolderId *id = reader.id(); id && !take(*id, std::string()))
            return result;
        Frame frame;
        if (const Result<> listed = reader.read(frame.entries, pacer); !listed)
            return fail(root.native(), listed.reason());
        stack.push_back(std::move(frame));
    }
    // Links into the chosen folder are not followed: what they lead to is
    // walked where it stands.
    std::error_code ec;
    const NativeString rootCanonical = fs::canonical(root, ec).native();

    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        // Each entry's strings move on or are freed as the walk passes it, so
        // leaving a folder of many entries frees nothing in one go.
        Entry &entry = frame.entries[frame.next++];
        if (pacer && !pacer->tick()) {
            result.status = ScanResult::Status::Cancelled;
            return result;
        }
        // A folder left out is never opened, so nothing under it is seen.
        // A link to a file is placed by its own name, which its folder
        // holds once; it is shown by the name of the file it leads to.
        const bool fileLink = entry.link && !entry.folder;
        if (leaveOut
            && leaveOut(frame.relative + (fileLink ? nameFromNative(entry.fileName) : entry.name), entry.folder))
            continue;
        const auto addEntry = [&](std::string error) {
            std::string relative = frame.relative + (fileLink ? nameFromNative(entry.fileName) : entry.name);
            result.files.push_back({std::move(entry.path), std::move(entry.name), std::move(relative),
                                    std::move(error), entry.folder, entry.listed, {}, false});
            NativeString().swap(entry.fileName);
            if (found)
                found(result.files.back());
        };
        if (!entry.error.empty() || !entry.folder) {
            addEntry(std::move(entry.error));
            continue;
        }
        if (entry.link && !rootCanonical.empty()) {
            const NativeString target = fs::canonical(fs::path(entry.path), ec).native();
            if (!ec && isInside(target, rootCanonical))
                continue;
        }
        FolderReader reader(otherFormats);
        if (const Result<> opened = reader.open(entry.path); !opened) {
            if (!reader.missing())
                addEntry(opened.reason());
            continue;
        }
        // Each folder is walked once, however many links lead to it; kernel
        // pseudo file systems hold no projects and /proc leads everywhere.
        if (reader.pseudo())
            continue;
        if (const FolderId *id = reader.id(); id && !take(*id, frame.relative + entry.name))
            continue;
        Frame next;
        if (const Result<> listed = reader.read(next.entries, pacer); !listed) {
            addEntry(listed.reason());
            continue;
        }
        next.relative = frame.relative + entry.name + '/';
        stack.push_back(std::move(next)); // frame is not used after this
    }
    return result;
}

} // namespace counting
