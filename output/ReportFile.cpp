#include "output/ReportFile.h"

#include "core/walk/NativeFiles.h"
#include "core/walk/Pacer.h"
#include "core/walk/ProjectScanner.h"
#include "output/ReportFaults.h"

#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <system_error>

#if !defined(_WIN32)
#include <cerrno>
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

SaveOutcome failed(const QString &reason)
{
    return {SaveOutcome::Status::Failed, reason};
}

QString systemMessage(int error) { return QString::fromStdString(counting::systemMessage(error)); }

// Bytes gathered before they are handed to the file in one write.
constexpr qsizetype kWriteChunk = 64 * 1024;

// Writes the lines through write(), which returns an empty string or the
// reason it failed. Returns the first failure; stopped is set when the
// pacer asks to stop.
// Hands every line of an output, encoded and with its terminator, to take,
// one after the other, while take returns true.
using EncodedLines = std::function<void(const std::function<bool(const QByteArray &)> &take)>;

EncodedLines encodedList(const QStringList &lines, const QString &lineTerminator, NameBytes names)
{
    return [&lines, &lineTerminator, names](const std::function<bool(const QByteArray &)> &take) {
        for (const QString &line : lines) {
            if (!take(encodeLine(line, lineTerminator, names)))
                return;
        }
    };
}

EncodedLines encodedStream(const LineProducer &produce, const QString &lineTerminator)
{
    return [&produce, &lineTerminator](const std::function<bool(const QByteArray &)> &take) {
        const QByteArray end = lineTerminator.toUtf8();
        bool going = true;
        QByteArray line;
        produce([&](std::string_view bytes) {
            if (!going)
                return; // the output failed or was stopped: the rest goes nowhere
            line.resize(0);
            line.append(bytes.data(), qsizetype(bytes.size()));
            line += end;
            going = take(line);
        });
    };
}

// Writes the lines through write(), which returns an empty string or the
// reason it failed, in chunks. Returns the first failure; stopped is set
// when the pacer asks to stop.
QString writeLines(const QString &shownPath, const EncodedLines &lines, Pacer *pacer, bool &stopped,
                   const std::function<QString(const QByteArray &)> &write)
{
    const ReportFaultHooks &hooks = reportFaultHooks();
    QByteArray pending;
    pending.reserve(kWriteChunk + 4096);
    QString err;
    qint64 index = 0;
    lines([&](const QByteArray &line) {
        if (hooks.writeLine) {
            if (err = hooks.writeLine(shownPath, index); !err.isEmpty())
                return false;
        }
        ++index;
        pending += line;
        if (pending.size() >= kWriteChunk) {
            if (err = write(pending); !err.isEmpty())
                return false;
            pending.clear();
        }
        if (pacer && !pacer->tick()) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (!err.isEmpty() || stopped)
        return err;
    return pending.isEmpty() ? QString() : write(pending);
}

QString hookedCreate(const QString &shownPath)
{
    const auto &hook = reportFaultHooks().createFile;
    return hook ? hook(shownPath) : QString();
}

QString hookedCommit(const QString &shownPath)
{
    const auto &hook = reportFaultHooks().commitFile;
    return hook ? hook(shownPath) : QString();
}

#if !defined(_WIN32)

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

QString writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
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

// While it lives, a write to a pipe whose reader has gone fails with
// EPIPE instead of ending the whole program with SIGPIPE.
class PipeSignalBlock {
public:
    PipeSignalBlock()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~PipeSignalBlock()
    {
        // A SIGPIPE raised by this thread's write is taken back before the
        // signal is unblocked.
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&m_pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalBlock(const PipeSignalBlock &) = delete;
    PipeSignalBlock &operator=(const PipeSignalBlock &) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};

// The options of one write, passed down as one.
struct Job {
    QString shownPath;
    EncodedLines lines;
    Pacer *pacer;
};

QString writeJob(const Job &job, bool &stopped, int fd)
{
    return writeLines(job.shownPath, job.lines, job.pacer, stopped,
                      [fd](const QByteArray &bytes) { return writeAll(fd, bytes); });
}

// Writes straight into an open descriptor: a device, a FIFO or a stream
// the program was given. Nothing to replace, so nothing to keep.
SaveOutcome writeDirect(int fd, bool close, const Job &job)
{
    const PipeSignalBlock noPipeSignal;
    bool stopped = false;
    QString err = writeJob(job, stopped, fd);
    const bool readerGone = !err.isEmpty() && errno == EPIPE;
    if (close && ::close(fd) != 0 && err.isEmpty() && errno != EINTR)
        err = systemMessage(errno);
    if (!err.isEmpty()) {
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

// Writes the report into a new file next to target and moves it over target
// once it is complete and on the disk.
SaveOutcome replaceAtomically(const std::string &target, const Keep &keep, const Job &job)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const mode_t mode = keep.existed ? keep.mode : (0666 & ~currentUmask());

    if (QString err = hookedCreate(job.shownPath); !err.isEmpty())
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
            return failed(QStringLiteral("the folder allows no new file, so the report cannot replace the earlier "
                                         "one safely (%1)")
                              .arg(systemMessage(err)));
        return failed(systemMessage(err));
    }

    bool stopped = false;
    QString err;
    keepOwnerAndMode(fd, keep);
    if (::fchmod(fd, mode) != 0)
        err = systemMessage(errno);
    if (err.isEmpty())
        err = writeJob(job, stopped, fd);
    // A full disk may show only when the data is flushed, or at the close.
    if (err.isEmpty() && !stopped && ::fsync(fd) != 0)
        err = systemMessage(errno);
    if (err.isEmpty() && !stopped)
        err = hookedCommit(job.shownPath);
    if (err.isEmpty() && !stopped && unnamed) {
        // A new report takes its name in one step; an earlier one is
        // replaced by a rename from a temporary name.
        if (!keep.existed && nameUnnamed(fd, target) == 0) {
            temp.clear();
        } else {
            std::random_device random;
            for (int attempt = 0; attempt < 100 && temp.empty() && err.isEmpty(); ++attempt) {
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
            if (err.isEmpty() && temp.empty())
                err = systemMessage(EEXIST);
        }
    }
    if (::close(fd) != 0 && err.isEmpty() && !stopped && errno != EINTR)
        err = systemMessage(errno);
    if (err.isEmpty() && !stopped && !temp.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
        err = systemMessage(errno);
    if (!err.isEmpty() || stopped) {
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
            return failed(QStringLiteral("%1 (the descriptor is closed)").arg(systemMessage(errno)));
        if ((flags & O_ACCMODE) == O_RDONLY)
            return failed(QStringLiteral("%1 (the descriptor is open only for reading)").arg(systemMessage(EBADF)));
        if (QString err = hookedCreate(job.shownPath); !err.isEmpty())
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
            return failed(QStringLiteral("%1 (the link leads to nothing)").arg(systemMessage(err)));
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
            return failed(QStringLiteral("it is a file of a kernel pseudo file system, which is not written to"));
        if (!known)
            return failed(systemMessage(EIO));
        std::string target = path;
        if (link) {
            // The file the link leads to is replaced, and only that file.
            char real[PATH_MAX];
            struct stat resolved {};
            if (!::realpath(path.c_str(), real) || ::stat(real, &resolved) != 0 || resolved.st_dev != opened.st_dev
                || resolved.st_ino != opened.st_ino)
                return failed(QStringLiteral("the link changed while the report was being saved"));
            target = real;
        }
        return replaceAtomically(target, Keep{opened.st_mode & 07777, true, opened.st_uid, opened.st_gid}, job);
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        if (QString err = hookedCreate(job.shownPath); !err.isEmpty())
            return failed(err);
        // Not blocking on a FIFO that nobody reads; writes block again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENXIO && S_ISFIFO(st.st_mode))
                return failed(QStringLiteral("no program is reading from the FIFO"));
            return failed(systemMessage(errno));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return writeDirect(fd, true, job);
    }
    if (S_ISDIR(st.st_mode))
        return failed(systemMessage(EISDIR));
    return failed(QStringLiteral("it is neither a regular file nor a device or FIFO that takes writes; it is not "
                                 "replaced"));
}

#else

// Other platforms: QSaveFile writes a temporary file and renames it; every
// write and the commit are checked.
SaveOutcome writeTo(const fs::path &file, const Job &job)
{
    if (QString err = hookedCreate(job.shownPath); !err.isEmpty())
        return failed(err);
    QSaveFile out(QString::fromStdWString(file.wstring()));
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    bool stopped = false;
    QString err = writeLines(job.shownPath, job.lines, job.pacer, stopped, [&out](const QByteArray &bytes) {
        return out.write(bytes) == bytes.size() ? QString() : out.errorString();
    });
    if (err.isEmpty() && !stopped)
        err = hookedCommit(job.shownPath);
    if (err.isEmpty() && !stopped && !out.commit())
        err = out.errorString();
    if (err.isEmpty() && !stopped)
        return {};
    out.cancelWriting();
    return stopped ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : failed(err);
}

#endif

SaveOutcome toStandardOutput(const EncodedLines &lines)
{
    std::fflush(stdout);
#if !defined(_WIN32)
    return writeTo(fs::path("/dev/stdout"), Job{QStringLiteral("-"), lines, nullptr});
#else
    bool stopped = false;
    const QString err = writeLines(QStringLiteral("-"), lines, nullptr, stopped, [](const QByteArray &bytes) {
        errno = 0;
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size())
            && std::fflush(stdout) == 0)
            return QString();
        return systemMessage(errno ? errno : EIO);
    });
    SaveOutcome out = err.isEmpty() ? SaveOutcome{} : failed(err);
    out.readerGone = !err.isEmpty() && (errno == EPIPE || errno == EINVAL);
    return out;
#endif
}

} // namespace

SaveOutcome writeReportLines(const fs::path &file, const QStringList &lines, const QString &lineTerminator,
                             Pacer *pacer, NameBytes names)
{
    return writeTo(file, Job{counting::nativePath(file), encodedList(lines, lineTerminator, names), pacer});
}

SaveOutcome writeReportToStandardOutput(const QStringList &lines, const QString &lineTerminator, NameBytes names)
{
    return toStandardOutput(encodedList(lines, lineTerminator, names));
}

SaveOutcome writeReportStream(const fs::path &file, const LineProducer &lines, const QString &lineTerminator)
{
    return writeTo(file, Job{counting::nativePath(file), encodedStream(lines, lineTerminator), nullptr});
}

SaveOutcome writeStreamToStandardOutput(const LineProducer &lines, const QString &lineTerminator)
{
    return toStandardOutput(encodedStream(lines, lineTerminator));
}

SaveOutcome saveReport(const fs::path &file, const ReportInput &input, Pacer *pacer)
{
    const std::optional<QStringList> lines = reportLines(input, pacer);
    if (!lines)
        return {SaveOutcome::Status::Cancelled, {}};
    return writeReportLines(file, *lines, input.lineTerminator, pacer);
}

SaveOutcome saveReport(const QString &filePath, const ReportInput &input, Pacer *pacer)
{
    return saveReport(counting::pathFromDisplay(filePath), input, pacer);
}

SaveOutcome writeReportLines(const QString &filePath, const QStringList &lines, const QString &lineTerminator,
                             Pacer *pacer, NameBytes names)
{
    return writeReportLines(counting::pathFromDisplay(filePath), lines, lineTerminator, pacer, names);
}

QString savedMessage(const QString &nativeFilePath, const QString &lineTerminator)
{
    return kSavedMessage + lineTerminator + nativeFilePath;
}

QString saveErrorMessage(const QString &reason, const QString &nativeFilePath, const QString &lineTerminator)
{
    return kSaveErrorPrefix + reason + lineTerminator + nativeFilePath;
}

} // namespace report
