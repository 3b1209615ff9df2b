/*
 * Writes laid-out report lines to a path, choosing a route by what the path names. A descriptor
 * the process already holds is written directly, a new or existing regular file is replaced
 * through a temporary file and a rename, and a character device or FIFO is opened and written
 * directly. Every route sends its bytes through writeLines, which batches encoded lines into
 * chunks of at least 64 KiB and consults the pacer after each line. writeLines also calls the
 * fault hooks, where a non-empty message becomes the failure. The outcome is Saved, Failed with a
 * reason, or Cancelled when the pacer stops; on platforms other than Unix, QSaveFile does the
 * temporary-file work.
 */
#include "report/ReportFile.h"

#include "counting/NativeFiles.h"
#include "counting/Pacer.h"
#include "counting/ProjectScanner.h"
#include "report/ReportFaults.h"

#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>

#if defined(Q_OS_UNIX)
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

// One process-wide hook set, created on first use; until hooks are installed every member is
// empty, so each hooked call below does nothing.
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

using counting::systemMessage;

// Bytes gathered before they are handed to the file in one write.
constexpr qsizetype kWriteChunk = 64 * 1024;

// Writes the lines through write(), which returns an empty string or the
// reason it failed. Returns the first failure; stopped is set when the
// pacer asks to stop.
QString writeLines(const QString &shownPath, const QStringList &lines, const QString &lineTerminator, Pacer *pacer,
                   bool &stopped, const std::function<QString(const QByteArray &)> &write)
{
    const ReportFaultHooks &hooks = reportFaultHooks();
    QByteArray pending;
    // The extra 4096 bytes leave room for the line that pushes the buffer past kWriteChunk, so
    // most appends do not reallocate.
    pending.reserve(kWriteChunk + 4096);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The line hook runs before line i is encoded, so a failure can be forced at any exact
        // line, the first included.
        if (hooks.writeLine) {
            if (QString err = hooks.writeLine(shownPath, i); !err.isEmpty())
                return err;
        }
        pending += encodeLine(lines.at(i), lineTerminator);
        // Bytes are handed on only once at least 64 KiB have gathered; a shorter report reaches
        // write() once, at the end.
        if (pending.size() >= kWriteChunk) {
            if (QString err = write(pending); !err.isEmpty())
                return err;
            pending.clear();
        }
        // A stop returns at once with no error, and lines still in pending are not written;
        // callers tell this apart from success only through stopped.
        if (pacer && !pacer->tick()) {
            stopped = true;
            return {};
        }
    }
    // The bytes left below the chunk size go out in a final write; an empty list makes no write at
    // all.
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

#if defined(Q_OS_UNIX)

mode_t currentUmask()
{
    // The umask can only be read by setting it, so a placeholder is set and the old mask restored
    // straight away; the mask is process-wide, so it briefly holds 022 for every thread.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

QString writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    // write() may take fewer bytes than asked, so the loop advances past what was taken. An
    // interrupted call is retried, and a call that takes nothing is reported as EIO instead of
    // looping forever.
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
    // Each prefix must be followed by one to six characters, all digits. "/dev/fd/3" gives 3,
    // "/proc/self/fd/12" gives 12 and "/dev/fd/3x" gives -1; "/dev/fd/" alone matches neither
    // prefix.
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
        // Whether SIGPIPE was already pending before blocking decides whether the destructor may
        // consume one; a signal that was waiting beforehand is not taken.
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
            // A zero timeout lets sigtimedwait remove the pending SIGPIPE without waiting, so
            // restoring the old mask delivers nothing.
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

// Writes straight into an open descriptor: a device, a FIFO or a stream
// the program was given. Nothing to replace, so nothing to keep.
SaveOutcome writeDirect(int fd, bool close, const QString &shownPath, const QStringList &lines,
                        const QString &lineTerminator, Pacer *pacer)
{
    const PipeSignalBlock noPipeSignal;
    bool stopped = false;
    QString err = writeLines(shownPath, lines, lineTerminator, pacer, stopped,
                             [fd](const QByteArray &bytes) { return writeAll(fd, bytes); });
    // Only a descriptor opened here is closed. An EINTR from close is not reported, and a close
    // error never replaces an earlier write error.
    if (close && ::close(fd) != 0 && err.isEmpty() && errno != EINTR)
        err = systemMessage(errno);
    if (!err.isEmpty())
        return failed(err);
    return stopped ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : SaveOutcome{};
}

// Writes a temporary file next to target and renames it over target once
// it is complete and on the disk. mode is given to the new file.
SaveOutcome replaceAtomically(const std::string &target, bool existed, mode_t mode, const QString &shownPath,
                              const QStringList &lines, const QString &lineTerminator, Pacer *pacer)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file is a dot-name in the target's own folder, so the rename stays within one
    // file system. "/tmp/out.txt" gives "/tmp/.out.txt.XXXXXX" and "out.txt" gives
    // "./.out.txt.XXXXXX"; at most 200 bytes of the name are kept.
    std::string temp = folder + (slash == std::string::npos ? "/." : ".") + name.substr(0, 200) + ".XXXXXX";

    if (QString err = hookedCreate(shownPath); !err.isEmpty())
        return failed(err);
    // mkostemp replaces the six X's with a unique suffix and creates the file exclusively, so an
    // existing file of that name is never reused.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // Only when an existing file would be replaced does a permission error get the longer
        // explanation; otherwise the bare system message is returned.
        if (existed && (err == EACCES || err == EPERM))
            return failed(QStringLiteral("the folder allows no new file, so the report cannot replace the earlier "
                                         "one safely (%1)")
                              .arg(systemMessage(err)));
        return failed(systemMessage(err));
    }

    bool stopped = false;
    QString err;
    // The mode is set on the descriptor before any data is written. The renamed file therefore
    // keeps the earlier file's bits, or gets 0666 minus the umask when it is new.
    if (::fchmod(fd, mode) != 0)
        err = systemMessage(errno);
    if (err.isEmpty())
        err = writeLines(shownPath, lines, lineTerminator, pacer, stopped,
                         [fd](const QByteArray &bytes) { return writeAll(fd, bytes); });
    // A full disk may show only when the data is flushed, or at the close.
    if (err.isEmpty() && !stopped && ::fsync(fd) != 0)
        err = systemMessage(errno);
    if (::close(fd) != 0 && err.isEmpty() && !stopped && errno != EINTR)
        err = systemMessage(errno);
    if (err.isEmpty() && !stopped)
        err = hookedCommit(shownPath);
    // rename swaps the target in one step, so a reader sees either the old file or the complete
    // new one, never a partial report.
    if (err.isEmpty() && !stopped && ::rename(temp.c_str(), target.c_str()) != 0)
        err = systemMessage(errno);
    // On failure or cancellation the temporary file is removed and any earlier target stays as it
    // was.
    if (!err.isEmpty() || stopped) {
        ::unlink(temp.c_str());
        return stopped ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : failed(err);
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

SaveOutcome writeTo(const fs::path &file, const QStringList &lines, const QString &lineTerminator, Pacer *pacer)
{
    const std::string &path = file.native();
    const QString shown = counting::nativePath(file);
    if (path.empty())
        return failed(systemMessage(ENOENT));

    // A path naming an already open descriptor, such as "/dev/stdout" or "/dev/fd/3", is written
    // through that descriptor as it stands and left open afterwards.
    if (const int fd = ownDescriptor(path); fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0)
            return failed(QStringLiteral("%1 (the descriptor is closed)").arg(systemMessage(errno)));
        if ((flags & O_ACCMODE) == O_RDONLY)
            return failed(QStringLiteral("%1 (the descriptor is open only for reading)").arg(systemMessage(EBADF)));
        if (QString err = hookedCreate(shown); !err.isEmpty())
            return failed(err);
        return writeDirect(fd, false, shown, lines, lineTerminator, pacer);
    }

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return failed(systemMessage(errno));
        // A missing file is created with the usual mode for new files: with umask 022, 0666 & ~022
        // gives 0644.
        return replaceAtomically(path, false, 0666 & ~currentUmask(), shown, lines, lineTerminator, pacer);
    }
    if (S_ISREG(st.st_mode)) {
        const int probe = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        // The probe opens the file without blocking and without taking a controlling terminal,
        // only to ask which file system holds it; it is closed whether or not the check succeeds.
        const bool pseudo = probe >= 0 && counting::onPseudoFileSystem(probe);
        if (probe >= 0)
            ::close(probe);
        if (pseudo)
            return failed(QStringLiteral("it is a file of a kernel pseudo file system, which is not written to"));
        // Through a link, the file the link leads to is replaced.
        char real[PATH_MAX];
        // realpath resolves symbolic links, so the temporary file and rename happen beside the
        // link's final target and the link itself is kept. If resolution fails, the path is used
        // as given.
        const std::string target = ::realpath(path.c_str(), real) ? std::string(real) : path;
        // Masking with 07777 carries the permission, setuid, setgid and sticky bits over to the
        // replacement.
        return replaceAtomically(target, true, st.st_mode & 07777, shown, lines, lineTerminator, pacer);
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        if (QString err = hookedCreate(shown); !err.isEmpty())
            return failed(err);
        // Not blocking on a FIFO that nobody reads; writes block again.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // With O_NONBLOCK, opening a FIFO for writing fails with ENXIO when no reader has it
            // open; this becomes a readable message instead of a hang.
            if (errno == ENXIO && S_ISFIFO(st.st_mode))
                return failed(QStringLiteral("no program is reading from the FIFO"));
            return failed(systemMessage(errno));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Once O_NONBLOCK is cleared, writes wait for a slow reader; this descriptor was opened
        // here, so writeDirect closes it.
        return writeDirect(fd, true, shown, lines, lineTerminator, pacer);
    }
    if (S_ISDIR(st.st_mode))
        return failed(systemMessage(EISDIR));
    // Anything else stat reports, such as a socket, is refused and left in place.
    return failed(QStringLiteral("it is neither a regular file nor a device or FIFO that takes writes; it is not "
                                 "replaced"));
}

#else

// Other platforms: QSaveFile writes a temporary file and renames it; every
// write and the commit are checked.
SaveOutcome writeTo(const fs::path &file, const QStringList &lines, const QString &lineTerminator, Pacer *pacer)
{
    const QString shown = counting::nativePath(file);
    if (QString err = hookedCreate(shown); !err.isEmpty())
        return failed(err);
    QSaveFile out(QString::fromStdWString(file.wstring()));
    // Without the direct-write fallback, QSaveFile fails to open when it cannot make a temporary
    // file, instead of writing into the target.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    bool stopped = false;
    QString err = writeLines(shown, lines, lineTerminator, pacer, stopped, [&out](const QByteArray &bytes) {
        return out.write(bytes) == bytes.size() ? QString() : out.errorString();
    });
    if (err.isEmpty() && !stopped)
        err = hookedCommit(shown);
    if (err.isEmpty() && !stopped && !out.commit())
        err = out.errorString();
    if (err.isEmpty() && !stopped)
        return {};
    // cancelWriting discards the temporary file, so the target is left as it was.
    out.cancelWriting();
    return stopped ? SaveOutcome{SaveOutcome::Status::Cancelled, {}} : failed(err);
}

#endif

} // namespace

SaveOutcome writeReportLines(const fs::path &file, const QStringList &lines, const QString &lineTerminator,
                             Pacer *pacer)
{
    return writeTo(file, lines, lineTerminator, pacer);
}

SaveOutcome writeReportToStandardOutput(const QStringList &lines, const QString &lineTerminator)
{
    // Text already buffered by stdio is flushed first, so it appears before the report bytes that
    // bypass that buffer.
    std::fflush(stdout);
#if defined(Q_OS_UNIX)
    // On Unix, standard output takes the "/dev/stdout" route: descriptor 1, written directly, left
    // open, with no pacer.
    return writeTo(fs::path("/dev/stdout"), lines, lineTerminator, nullptr);
#else
    bool stopped = false;
    const QString err = writeLines(QStringLiteral("-"), lines, lineTerminator, nullptr, stopped, [](const QByteArray &bytes) {
        // errno is cleared first, so a failure that sets none is reported as EIO and not as an
        // older error.
        errno = 0;
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size())
            && std::fflush(stdout) == 0)
            return QString();
        return systemMessage(errno ? errno : EIO);
    });
    return err.isEmpty() ? SaveOutcome{} : failed(err);
#endif
}

SaveOutcome saveReport(const fs::path &file, const ReportInput &input, Pacer *pacer)
{
    const std::optional<QStringList> lines = reportLines(input, pacer);
    // reportLines gives nothing when the pacer stopped the layout, so no file is touched and the
    // outcome is Cancelled.
    if (!lines)
        return {SaveOutcome::Status::Cancelled, {}};
    return writeReportLines(file, *lines, input.lineTerminator, pacer);
}

SaveOutcome saveReport(const QString &filePath, const ReportInput &input, Pacer *pacer)
{
    return saveReport(counting::pathFromDisplay(filePath), input, pacer);
}

SaveOutcome writeReportLines(const QString &filePath, const QStringList &lines, const QString &lineTerminator,
                             Pacer *pacer)
{
    return writeReportLines(counting::pathFromDisplay(filePath), lines, lineTerminator, pacer);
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
