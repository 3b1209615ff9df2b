#include "output/ReportFile.h"

#include "core/walk/NativeFiles.h"
#include "core/walk/Pacer.h"
#include "core/walk/ProjectScanner.h"
#include "output/ReportFaults.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <climits>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace report {

ReportFaultHooks &reportFaultHooks()
{
    static ReportFaultHooks hooks;
    return hooks;
}

namespace {

SaveOutcome failed(const std::string &reason)
{
    return {SaveOutcome::Status::Failed, reason};
}

using counting::systemMessage;

// Bytes gathered before they are handed to the file in one write.
constexpr std::size_t kWriteChunk = 64 * 1024;

// Hands every line of an output, encoded and with its terminator, to take,
// one after the other, while take returns true.
using EncodedLines = std::function<void(const std::function<bool(const std::string &)> &take)>;

EncodedLines encodedList(const Lines &lines, std::string_view lineTerminator, NameBytes names)
{
    return [&lines, lineTerminator, names](const std::function<bool(const std::string &)> &take) {
        for (const std::string &line : lines) {
            if (!take(encodeLine(line, lineTerminator, names)))
                return;
        }
    };
}

EncodedLines encodedStream(const LineProducer &produce, std::string_view lineTerminator)
{
    return [&produce, lineTerminator](const std::function<bool(const std::string &)> &take) {
        bool going = true;
        std::string line;
        produce([&](std::string_view bytes) {
            if (!going)
                return; // the output failed or was stopped: the rest goes nowhere
            line.assign(bytes);
            line += lineTerminator;
            going = take(line);
        });
    };
}

// Writes the lines through write(), which returns an empty string or the
// reason it failed, in chunks. Returns the first failure; stopped is set
// when the pacer asks to stop.
std::string writeLines(const std::string &shownPath, const EncodedLines &lines, Pacer *pacer, bool &stopped,
                       const std::function<std::string(const std::string &)> &write)
{
    const ReportFaultHooks &hooks = reportFaultHooks();
    std::string pending;
    pending.reserve(kWriteChunk + 4096);
    std::string err;
    std::int64_t index = 0;
    lines([&](const std::string &line) {
        if (hooks.writeLine) {
            if (err = hooks.writeLine(shownPath, index); !err.empty())
                return false;
        }
        ++index;
        pending += line;
        if (pending.size() >= kWriteChunk) {
            if (err = write(pending); !err.empty())
                return false;
            pending.clear();
        }
        if (pacer && !pacer->tick()) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (!err.empty() || stopped)
        return err;
    return pending.empty() ? std::string() : write(pending);
}

std::string hookedCreate(const std::string &shownPath)
{
    const auto &hook = reportFaultHooks().createFile;
    return hook ? hook(shownPath) : std::string();
}

std::string hookedCommit(const std::string &shownPath)
{
    const auto &hook = reportFaultHooks().commitFile;
    return hook ? hook(shownPath) : std::string();
}

// The options of one write, passed down as one.
struct Job {
    std::string shownPath;
    EncodedLines lines;
    Pacer *pacer;
};

#if !defined(_WIN32)

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string writeAll(int fd, const std::string &bytes)
{
    const char *p = bytes.data();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return systemMessage(errno);
        }
        if (n == 0)
            return systemMessage(EIO);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N names in this process, or -1 for any other path.
int ownDescriptor(const std::string &path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.size() <= prefix.size() || path.size() > prefix.size() + 6 || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        int fd = 0;
        for (std::size_t i = prefix.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9')
                return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

std::string writeJob(const Job &job, bool &stopped, int fd)
{
    return writeLines(job.shownPath, job.lines, job.pacer, stopped,
                      [fd](const std::string &bytes) { return writeAll(fd, bytes); });
}

// Writes straight into an open descriptor: a device, a FIFO or a stream
// the program was given. Nothing to replace, so nothing to keep.
SaveOutcome writeDirect(int fd, bool close, const Job &job)
{
    const counting::PipeSignalBlock noPipeSignal;
    bool stopped = false;
    std::string err = writeJob(job, stopped, fd);
    const bool readerGone = !err.empty() && errno == EPIPE;
    if (close && ::close(fd) != 0 && err.empty() && errno != EINTR)
        err = systemMessage(errno);
    if (!err.empty()) {
        SaveOutcome out = failed(err);
        out.readerGone = readerGone;
        return out;
    }
    return stopped ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : SaveOutcome{};
}

// The temporary file of a save under way, named so that SIGINT or SIGTERM
// can remove it before the program ends. Only one save runs at a time.
char g_pendingTemp[PATH_MAX + 16];
volatile sig_atomic_t g_hasPendingTemp = 0;

extern "C" void removePendingTemp(int sig)
{
    if (g_hasPendingTemp)
        ::unlink(g_pendingTemp);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// While it lives, SIGINT and SIGTERM remove the named temporary file before
// they end the program as they would have. A signal the program ignores, or
// handles itself, is left as it is.
class TempFileGuard {
public:
    TempFileGuard()
    {
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            struct sigaction now {};
            now.sa_handler = removePendingTemp;
            sigemptyset(&now.sa_mask);
            m_installed[i] = ::sigaction(kSignals[i], nullptr, &m_old[i]) == 0 && m_old[i].sa_handler == SIG_DFL
                && ::sigaction(kSignals[i], &now, nullptr) == 0;
        }
    }
    ~TempFileGuard()
    {
        forget();
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            if (m_installed[i])
                ::sigaction(kSignals[i], &m_old[i], nullptr);
        }
    }
    TempFileGuard(const TempFileGuard &) = delete;
    TempFileGuard &operator=(const TempFileGuard &) = delete;

    void name(const std::string &path)
    {
        g_hasPendingTemp = 0;
        if (path.size() >= sizeof g_pendingTemp)
            return;
        std::memcpy(g_pendingTemp, path.c_str(), path.size() + 1);
        g_hasPendingTemp = 1;
    }
    void forget() { g_hasPendingTemp = 0; }

private:
    static constexpr std::array<int, 2> kSignals{SIGINT, SIGTERM};
    std::array<struct sigaction, 2> m_old{};
    std::array<bool, 2> m_installed{};
};

// What an existing file that a save replaces keeps: its permission bits
// and, where the process may set them, its owner and group.
struct Keep {
    mode_t mode = 0;
    bool existed = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

void keepOwnerAndMode(int fd, const Keep &keep)
{
    if (keep.existed && ::fchown(fd, keep.uid, keep.gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), keep.gid);
}

// A name beside target for a temporary file: ".NAME.XXXXXX".
std::string tempTemplate(const std::string &folder, const std::string &name)
{
    return folder + "." + name.substr(0, 200) + ".XXXXXX";
}

// A file in folder that has no name yet (Linux): if the program ends before
// it gets one, even by SIGKILL, nothing is left behind. -1 where the system
// or the file system has no such files, or its name cannot be given later.
int openUnnamed(const std::string &folder, mode_t mode)
{
#if defined(O_TMPFILE)
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)folder;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives an unnamed file the name path; fails if path exists.
int nameUnnamed(int fd, const std::string &path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

// The folder takes no new file, but the earlier report may be written: the
// report is written in place, as editors do. The new text first goes after
// the earlier one and to the disk, so a disk without room for it fails
// before the earlier report is touched (and the file is cut back to it);
// then it is moved to the start and the file cut to its length. Nothing
// is said that a save beside it would not say.
SaveOutcome writeInPlace(const std::string &target, const Job &job, int folderError)
{
    const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed("the folder allows no new file, and the earlier report cannot be written either ("
                      + systemMessage(folderError) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(systemMessage(folderError));
    }
    const off_t earlier = st.st_size;
    bool stopped = false;
    std::string err;
    if (::lseek(fd, earlier, SEEK_SET) != earlier)
        err = systemMessage(errno);
    if (err.empty())
        err = writeJob(job, stopped, fd);
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (err.empty() && !stopped && end < earlier)
        err = systemMessage(errno);
    if (err.empty() && !stopped && ::fsync(fd) != 0)
        err = systemMessage(errno);
    if (err.empty() && !stopped)
        err = hookedCommit(job.shownPath);
    if (!err.empty() || stopped) {
        // The earlier report is as it was: what was added goes.
        if (::ftruncate(fd, earlier) == 0)
            ::fsync(fd);
        ::close(fd);
        return stopped && err.empty() ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : failed(err);
    }
    // The new text to the start: each piece is read from ahead of where it
    // goes, so nothing is overwritten before it is read.
    const off_t length = end - earlier;
    std::vector<char> piece(kWriteChunk);
    for (off_t at = 0; at < length && err.empty();) {
        const std::size_t want = std::size_t(std::min<off_t>(off_t(piece.size()), length - at));
        const ssize_t got = ::pread(fd, piece.data(), want, earlier + at);
        if (got <= 0) {
            err = systemMessage(got < 0 ? errno : EIO);
            break;
        }
        for (ssize_t done = 0; done < got && err.empty();) {
            const ssize_t put = ::pwrite(fd, piece.data() + done, std::size_t(got - done), at + done);
            if (put < 0 && errno != EINTR)
                err = systemMessage(errno);
            else if (put > 0)
                done += put;
        }
        at += got;
    }
    if (err.empty() && ::ftruncate(fd, length) != 0)
        err = systemMessage(errno);
    if (err.empty() && ::fsync(fd) != 0)
        err = systemMessage(errno);
    if (::close(fd) != 0 && err.empty() && errno != EINTR)
        err = systemMessage(errno);
    return err.empty() ? SaveOutcome{} : failed(err);
}

// Writes the report into a new file next to target and moves it over target
// once it is complete and on the disk.
SaveOutcome replaceAtomically(const std::string &target, const Keep &keep, const Job &job)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const mode_t mode = keep.existed ? keep.mode : (0666 & ~currentUmask());

    if (std::string err = hookedCreate(job.shownPath); !err.empty())
        return failed(err);
    TempFileGuard guard;
    std::string temp;
    bool unnamed = true;
    int fd = openUnnamed(folder, mode);
    if (fd < 0 && errno != EACCES && errno != EPERM && errno != EROFS && errno != ENOSPC && errno != EDQUOT) {
        unnamed = false;
        temp = tempTemplate(folder, name);
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd >= 0)
            guard.name(temp);
    }
    if (fd < 0) {
        const int err = errno;
        if (keep.existed && (err == EACCES || err == EPERM))
            return writeInPlace(target, job, err);
        return failed(systemMessage(err));
    }

    bool stopped = false;
    std::string err;
    keepOwnerAndMode(fd, keep);
    if (::fchmod(fd, mode) != 0)
        err = systemMessage(errno);
    if (err.empty())
        err = writeJob(job, stopped, fd);
    // A full disk may show only when the data is flushed, or at the close.
    if (err.empty() && !stopped && ::fsync(fd) != 0)
        err = systemMessage(errno);
    if (err.empty() && !stopped)
        err = hookedCommit(job.shownPath);
    if (err.empty() && !stopped && unnamed) {
        // A new report takes its name in one step; an earlier one is
        // replaced by a rename from a temporary name.
        if (!keep.existed && nameUnnamed(fd, target) == 0) {
            temp.clear();
        } else {
            std::random_device random;
            for (int attempt = 0; attempt < 100 && temp.empty() && err.empty(); ++attempt) {
                std::string candidate = tempTemplate(folder, name);
                for (std::size_t i = candidate.size() - 6; i < candidate.size(); ++i)
                    candidate[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
                if (nameUnnamed(fd, candidate) == 0) {
                    temp = std::move(candidate);
                    guard.name(temp);
                } else if (errno != EEXIST) {
                    err = systemMessage(errno);
                }
            }
            if (err.empty() && temp.empty())
                err = systemMessage(EEXIST);
        }
    }
    if (::close(fd) != 0 && err.empty() && !stopped && errno != EINTR)
        err = systemMessage(errno);
    if (err.empty() && !stopped && !temp.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
        err = systemMessage(errno);
    if (!err.empty() || stopped) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        return stopped ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : failed(err);
    }
    guard.forget();
    // The new name reaches the disk with the folder.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

SaveOutcome writeTo(const fs::path &file, const Job &job)
{
    const std::string &path = file.native();
    if (path.empty())
        return failed(systemMessage(ENOENT));

    if (const int fd = ownDescriptor(path); fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0)
            return failed(systemMessage(errno) + " (the descriptor is closed)");
        if ((flags & O_ACCMODE) == O_RDONLY)
            return failed(systemMessage(EBADF) + " (the descriptor is open only for reading)");
        if (std::string err = hookedCreate(job.shownPath); !err.empty())
            return failed(err);
        return writeDirect(fd, false, job);
    }

    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        if (errno != ENOENT)
            return failed(systemMessage(errno));
        return replaceAtomically(path, Keep{}, job);
    }
    const bool link = S_ISLNK(own.st_mode);
    struct stat st = own;
    if (link && ::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            return failed(systemMessage(err) + " (the link leads to nothing)");
        return failed(systemMessage(err));
    }
    if (S_ISREG(st.st_mode)) {
        // The file is replaced only where the user could open it for
        // writing: its own permission, and through a link the system's
        // rules for following links in shared folders, decide as they
        // would for any program.
        const int probe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (probe < 0)
            return failed(systemMessage(errno));
        struct stat opened {};
        const bool known = ::fstat(probe, &opened) == 0;
        const bool pseudo = counting::onPseudoFileSystem(probe);
        ::close(probe);
        if (pseudo)
            return failed("it is a file of a kernel pseudo file system, which is not written to");
        if (!known)
            return failed(systemMessage(EIO));
        std::string target = path;
        if (link) {
            // The file the link leads to is replaced, and only that file.
            char real[PATH_MAX];
            struct stat resolved {};
            if (!::realpath(path.c_str(), real) || ::stat(real, &resolved) != 0 || resolved.st_dev != opened.st_dev
                || resolved.st_ino != opened.st_ino)
                return failed("the link changed while the report was being saved");
            target = real;
        }
        return replaceAtomically(target, Keep{opened.st_mode & 07777, true, opened.st_uid, opened.st_gid}, job);
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        if (std::string err = hookedCreate(job.shownPath); !err.empty())
            return failed(err);
        // Not blocking on a FIFO that nobody reads; writes block again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENXIO && S_ISFIFO(st.st_mode))
                return failed("no program is reading from the FIFO");
            return failed(systemMessage(errno));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return writeDirect(fd, true, job);
    }
    if (S_ISDIR(st.st_mode))
        return failed(systemMessage(EISDIR));
    return failed("it is neither a regular file nor a device or FIFO that takes writes; it is not replaced");
}

#else

// Windows: the report is written to a new file beside the target, every
// write checked, flushed to the disk, and then moved over the target in
// one step; if anything fails the new file is removed and the earlier
// report stays as it was.
SaveOutcome writeTo(const fs::path &file, const Job &job)
{
    if (file.empty())
        return failed(systemMessage(ENOENT));
    if (std::string err = hookedCreate(job.shownPath); !err.empty())
        return failed(err);
    const fs::path target = counting::systemPath(file);
    if (target.native() == L"\\\\.\\NUL") {
        // The null device takes the report as it is: nothing to replace.
        HANDLE device = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE)
            return failed(counting::windowsMessage(::GetLastError()));
        bool stopped = false;
        const std::string err = writeLines(job.shownPath, job.lines, job.pacer, stopped, [device](const std::string &bytes) {
            DWORD wrote = 0;
            if (!bytes.empty() && !::WriteFile(device, bytes.data(), DWORD(bytes.size()), &wrote, nullptr))
                return counting::windowsMessage(::GetLastError());
            return std::string();
        });
        ::CloseHandle(device);
        if (stopped)
            return SaveOutcome{SaveOutcome::Status::Cancelled, {}};
        return err.empty() ? SaveOutcome{} : failed(err);
    }
    if (const DWORD attributes = ::GetFileAttributesW(target.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failed(systemMessage(EISDIR));
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = L".";
    std::random_device random;
    fs::path temp;
    HANDLE out = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && out == INVALID_HANDLE_VALUE; ++attempt) {
        std::wstring name = L"." + target.filename().wstring().substr(0, 200) + L".";
        for (int i = 0; i < 6; ++i)
            name += L"abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        temp = folder / name;
        out = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return failed(counting::windowsMessage(::GetLastError()));
    }
    if (out == INVALID_HANDLE_VALUE)
        return failed(systemMessage(EEXIST));
    bool stopped = false;
    std::string err = writeLines(job.shownPath, job.lines, job.pacer, stopped, [out](const std::string &bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD wrote = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(bytes.size() - done, std::size_t(1) << 30));
            if (!::WriteFile(out, bytes.data() + done, chunk, &wrote, nullptr))
                return counting::windowsMessage(::GetLastError());
            if (wrote == 0)
                return systemMessage(EIO);
            done += wrote;
        }
        return std::string();
    });
    // A full disk may show only when the data is flushed, or at the close.
    if (err.empty() && !stopped && !::FlushFileBuffers(out))
        err = counting::windowsMessage(::GetLastError());
    if (!::CloseHandle(out) && err.empty() && !stopped)
        err = counting::windowsMessage(::GetLastError());
    if (err.empty() && !stopped)
        err = hookedCommit(job.shownPath);
    if (err.empty() && !stopped
        && !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        err = counting::windowsMessage(::GetLastError());
    if (err.empty() && !stopped)
        return {};
    ::DeleteFileW(temp.c_str());
    return stopped ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : failed(err);
}

#endif

SaveOutcome toStandardOutput(const EncodedLines &lines)
{
    std::fflush(stdout);
#if !defined(_WIN32)
    return writeTo(fs::path("/dev/stdout"), Job{"-", lines, nullptr});
#else
    // Bytes as they are: a line end is not made CR LF a second time.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    bool stopped = false;
    const std::string err = writeLines("-", lines, nullptr, stopped, [](const std::string &bytes) {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0)
            return std::string();
        return systemMessage(errno ? errno : EIO);
    });
    SaveOutcome out = err.empty() ? SaveOutcome{} : failed(err);
    out.readerGone = !err.empty() && (errno == EPIPE || errno == EINVAL);
    return out;
#endif
}

} // namespace

SaveOutcome writeReportLines(const fs::path &file, const Lines &lines, std::string_view lineTerminator, Pacer *pacer,
                             NameBytes names)
{
    return writeTo(file, Job{nativePath(file), encodedList(lines, lineTerminator, names), pacer});
}

SaveOutcome writeReportToStandardOutput(const Lines &lines, std::string_view lineTerminator, NameBytes names)
{
    return toStandardOutput(encodedList(lines, lineTerminator, names));
}

SaveOutcome writeReportStream(const fs::path &file, const LineProducer &lines, std::string_view lineTerminator)
{
    return writeTo(file, Job{nativePath(file), encodedStream(lines, lineTerminator), nullptr});
}

SaveOutcome writeStreamToStandardOutput(const LineProducer &lines, std::string_view lineTerminator)
{
    return toStandardOutput(encodedStream(lines, lineTerminator));
}

SaveOutcome saveReport(const fs::path &file, const ReportInput &input, Pacer *pacer)
{
    const std::optional<Lines> lines = reportLines(input, pacer);
    if (!lines)
        return {SaveOutcome::Status::Cancelled, {}};
    return writeReportLines(file, *lines, input.lineTerminator, pacer);
}

} // namespace report
