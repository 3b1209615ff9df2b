/*
 * Sits between the walk and the operating system. Names are kept as UTF-8 bytes; pathFromName
 * turns them into native paths and nameOfPath turns paths back into names, while on Windows
 * systemPath gives the "\\?\" form that system calls take. On POSIX, paths past the length limit
 * are opened or stat-ed by descending through folder descriptors piece by piece, and files are
 * identified by device and inode. The rest turns error codes into messages, recognises Linux
 * pseudo file systems by descriptor, and keeps SIGPIPE from ending the process while a
 * PipeSignalBlock lives.
 */
#include "core/walk/NativeFiles.h"

#include "core/text/Case.h"
#include "core/text/Utf8.h"

#if !defined(_WIN32)
#include <cerrno>
#include <climits>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#endif

namespace counting {

std::string systemMessage(int error)
{
    return std::generic_category().message(error);
}


#if !defined(_WIN32)

int openLongPath(const std::filesystem::path::string_type &path, int flags)
{
#if defined(PATH_MAX)
    constexpr std::size_t kLimit = PATH_MAX - 1;
#else
    constexpr std::size_t kLimit = 1023;
#endif
    // Example with a limit of 4095: a 6000-byte absolute path opens "/" first. It then opens the
    // longest run of folders whose closing slash lies within 4095 bytes of the start, and repeats
    // from just past that slash until the rest fits.
    if (path.size() <= kLimit)
        return ::open(path.c_str(), flags);
    // Open the folders on the way in pieces that each fit the limit; every
    // piece is resolved like the rest of a path, links included.
    int dir = AT_FDCWD;
    std::size_t at = 0;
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
        // Searching back from at + kLimit keeps each piece at most kLimit bytes. A slash at or
        // before at means no piece fits.
        const std::size_t cut = path.rfind('/', at + kLimit);
        if (cut == std::string::npos || cut <= at) {
            errno = ENAMETOOLONG; // one name longer than the limit
            break;
        }
        const std::string piece = path.substr(at, cut - at);
        const int next = ::openat(dir, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            break;
        // The previous folder descriptor is closed as soon as the next one is open, so depth does
        // not pile up descriptors.
        if (dir != AT_FDCWD)
            ::close(dir);
        dir = next;
        at = cut + 1;
    }
    // close may change errno, and callers read errno after a -1 result.
    const int saved = errno;
    if (dir != AT_FDCWD)
        ::close(dir);
    errno = saved;
    return result;
}

int statLongPath(const std::filesystem::path::string_type &path, struct stat *st)
{
    const std::size_t slash = path.rfind('/');
    // A short path, or one whose only slash is the leading one, goes straight to stat. Otherwise
    // the parent is opened through openLongPath and the last name is stat-ed inside it, following
    // links as stat does.
    if (path.size() < 1024 || slash == std::string::npos || slash == 0)
        return ::stat(path.c_str(), st);
    const int dir = openLongPath(path.substr(0, slash), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return -1;
    const int result = ::fstatat(dir, path.c_str() + slash + 1, st, 0);
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return result;
}

bool identityOf(int fd, FolderId &id)
{
    // Device and inode together identify one file, whichever path led to it.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

#else

bool identityOf(const std::filesystem::path &path, FolderId &id)
{
#if defined(_WIN32)
    // No access rights are requested and every sharing mode is granted, so the handle does not
    // lock the file against others. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a
    // folder.
    const HANDLE h = ::CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
    ::CloseHandle(h);
    if (!ok)
        return false;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
#else
    (void)path;
    (void)id;
    return false;
#endif
}

#endif

#if defined(_WIN32)
std::string windowsMessage(unsigned long error)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    if (text)
        ::LocalFree(text);
    // Trailing CR, LF and full stops are trimmed so the text can sit inside a longer message.
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "Windows error " + std::to_string(error);
    return nameOfPath(std::filesystem::path(message));
}
#endif

std::filesystem::path systemPath(const std::filesystem::path &path)
{
#if defined(_WIN32)
    return std::filesystem::path(windowsSystemPath(path.native(), [](const std::wstring &relative) {
        std::error_code ec;
        // As GetFullPathNameW would: absolute, "." and ".." resolved by name.
        std::filesystem::path absolute = std::filesystem::absolute(relative, ec).lexically_normal();
        return ec ? std::wstring() : absolute.native();
    }));
#else
    return path;
#endif
}

std::wstring windowsSystemPath(const std::wstring &path, const std::function<std::wstring(const std::wstring &)> &absolute)
{
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.empty() || path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return path; // already the system's own form, or a device
    // The null device by its old name stays a device.
    if (path.size() == 3 && (path[0] | 0x20) == L'n' && (path[1] | 0x20) == L'u' && (path[2] | 0x20) == L'l')
        return L"\\\\.\\NUL";
    // "\\?\" takes the path as it is: no "." or "..", no "/", no relative
    // part, no device names, and trailing dots and spaces kept. So the path
    // is made absolute first (which also resolves "." and ".."), and only
    // then are names kept exactly.
    std::wstring full = path;
    const bool driveAbsolute = full.size() >= 3 && full[1] == L':' && separator(full[2]);
    const bool unc = full.size() >= 2 && separator(full[0]) && separator(full[1]);
    bool dotted = false;
    // Looks for a "." or ".." component. For example, "C:\a\..\b" is drive-absolute but still goes
    // through absolute and comes back as "C:\b".
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i] == L'.' && (i == 0 || separator(full[i - 1]))
            && (i + 1 == full.size() || separator(full[i + 1]) || (full[i + 1] == L'.' && (i + 2 == full.size() || separator(full[i + 2])))))
            dotted = true;
    }
    if (!(driveAbsolute || unc) || dotted) {
        full = absolute(full);
        // A path that cannot be made absolute is returned unchanged rather than prefixed.
        if (full.empty())
            return path;
    }
    for (wchar_t &c : full) {
        if (c == L'/')
            c = L'\\';
    }
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') // a network path: \\?\UNC\server\share
        return L"\\\\?\\UNC\\" + full.substr(2);
    // For example, C:\x becomes \\?\C:\x.
    return L"\\\\?\\" + full;
}

std::filesystem::path pathFromName(std::string_view name)
{
#if defined(_WIN32)
    // Bytes that are not UTF-8 travel as U+DC00 plus the byte, so any name converts to a wide
    // path. On other systems the bytes themselves are the path.
    const std::u16string units = text::utf16Units(name);
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
#else
    return std::filesystem::path(std::string(name));
#endif
}

std::string nameOfPath(const std::filesystem::path &path)
{
#if defined(_WIN32)
    const std::wstring &wide = path.native();
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = char16_t(wide[i]);
        // A high surrogate followed by a low one becomes one character; for example, D83D DE00
        // gives U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && char16_t(wide[i + 1]) >= 0xDC00
            && char16_t(wide[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char16_t(wide[i + 1]) - 0xDC00);
            ++i;
        }
        // For example, a lone D800 is written as ED A0 80, bytes that validSequence rejects.
        if (c >= 0xD800 && c <= 0xDFFF) { // unpaired: its three-byte form
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            text::appendUtf8(out, c);
        }
    }
    return out;
#else
    return path.native();
#endif
}

bool identityOfPath(const std::filesystem::path &path, FolderId &id)
{
#if !defined(_WIN32)
    struct stat st {};
    // Follows links, so a link to a folder gives the folder's identity.
    if (statLongPath(path.native(), &st) != 0)
        return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
#else
    return identityOf(path, id);
#endif
}

bool onPseudoFileSystem([[maybe_unused]] int fd)
{
#if defined(__linux__)
    struct statfs fs {};
    // A descriptor whose file system cannot be queried is treated as an ordinary one.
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

#if !defined(_WIN32)

PipeSignalBlock::PipeSignalBlock()
{
    // SIGPIPE's pending state before blocking is recorded, so the destructor can tell a signal
    // raised inside the block from one that was already waiting.
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    // While SIGPIPE is blocked, a write to a pipe with no reader fails with EPIPE instead of
    // ending the process.
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
}

PipeSignalBlock::~PipeSignalBlock()
{
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that became pending during the block is taken off before the old mask is restored,
    // since restoring the mask would otherwise deliver it. Because the signal is already pending,
    // neither wait blocks.
    if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
#if defined(__APPLE__)
        int taken = 0; // pending, so sigwait returns at once
        sigwait(&m_pipe, &taken);
#else
        const timespec now{};
        sigtimedwait(&m_pipe, nullptr, &now);
#endif
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

#endif

} // namespace counting
