#include "counting/FileCounter.h"

#include "counting/FaultInjection.h"
#include "counting/Pacer.h"
#include "counting/ProjectScanner.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace counting {

FaultHooks &faultHooks()
{
    static FaultHooks hooks;
    return hooks;
}

namespace {

QString systemMessage(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

bool isMissing(const std::error_code &ec)
{
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

// An open file that yields its bytes in order; one per platform.
class Source {
public:
    explicit Source(const std::filesystem::path &path) : m_path(path) {}
    ~Source() { close(); }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    // Opens for reading; returns an empty string or the reason it failed.
    // m_missing tells a file that disappeared from one that cannot be read.
    QString open()
    {
        if (const auto &hook = faultHooks().openFile) {
            if (QString err = hook(m_path); !err.isEmpty())
                return err;
        }
#if defined(Q_OS_UNIX)
        // O_NONBLOCK keeps a FIFO that slipped in after the type check from
        // blocking the open; regular files ignore it.
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            const int err = errno;
            m_missing = (err == ENOENT || err == ENOTDIR);
            return systemMessage(err);
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return systemMessage(errno);
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("Not a regular file");
        m_size = static_cast<qint64>(st.st_size);
        return {};
#else
        m_file.setFileName(QString::fromStdWString(m_path.wstring()));
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_missing = !m_file.exists();
            return m_file.errorString();
        }
        m_size = m_file.size();
        return {};
#endif
    }

    // Reads up to size bytes; returns the count, 0 at the end, or -1 with
    // the reason in error.
    qint64 read(char *into, std::size_t size, QString &error)
    {
        if (const auto &hook = faultHooks().readFile) {
            if (QString err = hook(m_path, m_offset); !err.isEmpty()) {
                error = err;
                return -1;
            }
        }
#if defined(Q_OS_UNIX)
        for (;;) {
            const ssize_t n = ::read(m_fd, into, size);
            if (n >= 0) {
                m_offset += n;
                return n;
            }
            if (errno != EINTR) {
                error = systemMessage(errno);
                return -1;
            }
        }
#else
        const qint64 n = m_file.read(into, static_cast<qint64>(size));
        if (n < 0)
            error = m_file.errorString();
        else
            m_offset += n;
        return n;
#endif
    }

    bool missing() const { return m_missing; }
    // The file's size when it was opened.
    qint64 size() const { return m_size; }

private:
    void close()
    {
#if defined(Q_OS_UNIX)
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#else
        m_file.close();
#endif
    }

    std::filesystem::path m_path;
    qint64 m_offset = 0;
    qint64 m_size = 0;
    bool m_missing = false;
#if defined(Q_OS_UNIX)
    int m_fd = -1;
#else
    QFile m_file;
#endif
};

FileOutcome failed(QString why)
{
    FileOutcome out;
    out.status = FileOutcome::Status::Failed;
    out.error = std::move(why);
    return out;
}

FileOutcome vanished()
{
    FileOutcome out;
    out.status = FileOutcome::Status::Vanished;
    return out;
}

} // namespace

std::size_t initialBufferBytes(qint64 fileSize)
{
    if (fileSize < 0 || static_cast<quint64>(fileSize) >= kReadSliceBytes - 1)
        return kReadSliceBytes;
    return std::max<std::size_t>(kMinBufferBytes, static_cast<std::size_t>(fileSize) + 1);
}

FileOutcome countFile(const std::filesystem::path &file, Pacer *pacer, bool withStructure)
{
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec) {
        if (isMissing(ec))
            return vanished();
        return failed(QString::fromStdString(ec.message()));
    }
    if (!std::filesystem::exists(status))
        return vanished();
    if (!std::filesystem::is_regular_file(status))
        return failed(std::filesystem::is_directory(status) ? QStringLiteral("Is a folder")
                                                            : QStringLiteral("Not a regular file"));

    Source source(file);
    if (QString err = source.open(); !err.isEmpty())
        return source.missing() ? vanished() : failed(err);

    // buffer[start, have) holds bytes not yet counted; it always begins at a
    // line start. It grows only when one line is longer than the buffer.
    // A small file gets a buffer of its own size (plus room to see the end)
    // rather than a whole slice: clearing a slice per file would cost more
    // than counting a project of many small files.
    std::string buffer(initialBufferBytes(source.size()), '\0');
    std::size_t have = 0;
    std::size_t start = 0;
    bool markChecked = false;
    FileOutcome out;
    std::optional<StructureScanner> scanner;
    if (withStructure) {
        // Members of a file that names no class, module or window are the file's.
        QString owner = nativePath(file.filename());
        if (const auto dot = owner.lastIndexOf(u'.'); dot > 0)
            owner.truncate(dot);
        scanner.emplace(std::move(owner));
    }
    StructureScanner *const scan = scanner ? &*scanner : nullptr;

    for (;;) {
        if (have == buffer.size())
            buffer.resize(buffer.size() * 2);
        QString err;
        const qint64 n = source.read(buffer.data() + have, buffer.size() - have, err);
        if (n < 0)
            return failed(err);
        const bool atEnd = (n == 0);
        have += static_cast<std::size_t>(n);

        if (!markChecked) {
            if (have < 3 && !atEnd)
                continue;
            start = byteOrderMarkLength(std::string_view(buffer.data(), have));
            markChecked = true;
        }
        if (atEnd)
            break;

        const std::string_view pending(buffer.data() + start, have - start);
        const auto lastLf = pending.rfind('\n');
        if (lastLf != std::string_view::npos) {
            out.counts += countLineRange(pending.substr(0, lastLf + 1), false, scan);
            const std::size_t rest = pending.size() - (lastLf + 1);
            std::memmove(buffer.data(), pending.data() + lastLf + 1, rest);
            have = rest;
            start = 0;
        }
        if (pacer && !pacer->tick()) {
            out.status = FileOutcome::Status::Cancelled;
            return out;
        }
    }

    out.counts += countLineRange(std::string_view(buffer.data() + start, have - start), true, scan);
    if (scan)
        out.structure = std::make_shared<const FileStructure>(scan->finish());
    return out;
}

} // namespace counting
