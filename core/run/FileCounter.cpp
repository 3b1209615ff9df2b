#include "core/run/FileCounter.h"

#include "core/walk/FaultInjection.h"
#include "core/walk/NativeFiles.h"
#include "core/walk/Pacer.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#if !defined(_WIN32)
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

#if !defined(_WIN32)
// Why a file of this type (not a regular file) is not counted.
std::string typeError(mode_t mode)
{
    return S_ISDIR(mode) ? "Is a folder" : "Not a regular file";
}
#endif

#if !!defined(_WIN32)
bool isMissing(const std::error_code &ec)
{
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}
#endif

// An open file that yields its bytes in order; one per platform.
class Source {
public:
    Source(const std::filesystem::path &path, const ListedFile &listed) : m_path(path), m_listed(listed) {}
    ~Source() { close(); }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    // Opens for reading; returns an empty string or the reason it failed.
    // m_missing tells a file that disappeared from one that cannot be read.
    std::string open()
    {
        if (const auto &hook = faultHooks().openFile) {
            if (std::string err = hook(m_path); !err.empty())
                return err;
        }
#if !defined(_WIN32)
        // O_NONBLOCK keeps a FIFO that slipped in after the type check from
        // blocking the open; regular files ignore it. A file its folder
        // listed as regular is opened without that check, but never through
        // a link that took its place.
        int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
        if (m_listed.regular)
            flags |= O_NOFOLLOW;
        m_fd = openLongPath(m_path.native(), flags);
        if (m_fd < 0) {
            const int err = errno;
            m_missing = (err == ENOENT || err == ENOTDIR);
            m_becameLink = m_listed.regular && err == ELOOP;
            return systemMessage(err);
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return systemMessage(errno);
        if (!S_ISREG(st.st_mode))
            return typeError(st.st_mode);
        // A file on its folder's device shares that folder's file system,
        // which the walk found to be no pseudo file system.
        const bool onListedDevice = m_listed.regular && static_cast<std::uint64_t>(st.st_dev) == m_listed.device;
        if (!onListedDevice && onPseudoFileSystem(m_fd))
            return "A kernel pseudo-file, not a project file";
        m_size = static_cast<std::int64_t>(st.st_size);
        return {};
#else
        m_file = ::_wfopen(systemPath(m_path).c_str(), L"rb");
        if (!m_file) {
            const int err = errno;
            std::error_code ec;
            m_missing = !std::filesystem::exists(systemPath(m_path), ec);
            return systemMessage(err);
        }
        std::error_code ec;
        const auto size = std::filesystem::file_size(systemPath(m_path), ec);
        m_size = ec ? -1 : static_cast<std::int64_t>(size);
        return {};
#endif
    }

    // Reads up to size bytes; returns the count, 0 at the end, or -1 with
    // the reason in error.
    std::int64_t read(char *into, std::size_t size, std::string &error)
    {
        if (const auto &hook = faultHooks().readFile) {
            if (std::string err = hook(m_path, m_offset); !err.empty()) {
                error = err;
                return -1;
            }
        }
#if !defined(_WIN32)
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
        const std::size_t n = std::fread(into, 1, size, m_file);
        if (n < size && std::ferror(m_file)) {
            error = systemMessage(errno ? errno : EIO);
            return -1;
        }
        m_offset += static_cast<std::int64_t>(n);
        return static_cast<std::int64_t>(n);
#endif
    }

    bool missing() const { return m_missing; }
    // Listed as a regular file, it is now a link: count it the long way.
    bool becameLink() const { return m_becameLink; }
    // The file's size when it was opened.
    std::int64_t size() const { return m_size; }

private:
    void close()
    {
#if !defined(_WIN32)
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
#else
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
#endif
    }

    std::filesystem::path m_path;
    ListedFile m_listed;
    std::int64_t m_offset = 0;
    std::int64_t m_size = 0;
    bool m_missing = false;
    bool m_becameLink = false;
#if !defined(_WIN32)
    int m_fd = -1;
#else
    std::FILE *m_file = nullptr;
#endif
};

FileOutcome failed(std::string why)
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

std::size_t initialBufferBytes(std::int64_t fileSize)
{
    if (fileSize < 0 || static_cast<std::uint64_t>(fileSize) >= kReadSliceBytes - 1)
        return kReadSliceBytes;
    return std::max<std::size_t>(kMinBufferBytes, static_cast<std::size_t>(fileSize) + 1);
}

namespace {

FileOutcome countOpenFile(const std::filesystem::path &file, Pacer *pacer, LineSink *sink, const ListedFile &listed)
{
    // The type is checked before the file is opened: opening a device can
    // have effects of its own. A file its folder listed as regular is the
    // exception: its type is checked once it is open.
#if !defined(_WIN32)
    if (!listed.regular) {
        struct stat st {};
        if (statLongPath(file.native(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT || err == ENOTDIR)
                return vanished();
            return failed(systemMessage(err));
        }
        if (!S_ISREG(st.st_mode))
            return failed(typeError(st.st_mode));
    }
#else
    std::error_code ec;
    const auto status = std::filesystem::status(systemPath(file), ec);
    if (ec) {
        if (isMissing(ec))
            return vanished();
        return failed(ec.message());
    }
    if (!std::filesystem::exists(status))
        return vanished();
    if (!std::filesystem::is_regular_file(status))
        return failed(std::filesystem::is_directory(status) ? "Is a folder" : "Not a regular file");
#endif

    Source source(file, listed);
    if (std::string err = source.open(); !err.empty()) {
        if (source.becameLink())
            return countOpenFile(file, pacer, sink, ListedFile{});
        return source.missing() ? vanished() : failed(err);
    }

    // The buffer holds one read; lines go to the scanner, which keeps only
    // the start of a line that runs on past it. A small file gets a buffer
    // of its own size (plus room to see the end) rather than a whole slice:
    // clearing a slice per file would cost more than counting a project of
    // many small files. A file that turns out longer than it said grows
    // the buffer, up to one slice. Each thread keeps its buffer from file to
    // file, so it is cleared only when it grows, never per file.
    thread_local std::string buffer;
    if (const std::size_t want = initialBufferBytes(source.size()); buffer.size() < want)
        buffer.resize(want);
    LineScanner scanner(sink);
    FileOutcome out;
    for (;;) {
        std::string err;
        const std::int64_t n = source.read(buffer.data(), buffer.size(), err);
        if (n < 0)
            return failed(err);
        if (n == 0)
            break;
        scanner.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        if (static_cast<std::size_t>(n) == buffer.size() && buffer.size() < kReadSliceBytes)
            buffer.resize(std::min(buffer.size() * 2, kReadSliceBytes));
        if (pacer && !pacer->tick()) {
            out.status = FileOutcome::Status::Cancelled;
            return out;
        }
    }
    out.counts = scanner.finish();
    return out;
}

} // namespace

// The reasons given when counting fails for want of memory or for no known
// reason are short enough to need none themselves (std::string keeps up to
// 15 bytes in place), so giving them cannot fail again.
FileOutcome countFile(const std::filesystem::path &file, Pacer *pacer, LineSink *sink, const ListedFile &listed)
{
    // Nothing may leave here as an exception: countFile runs on worker
    // threads, where one would end the process.
    try {
        return countOpenFile(file, pacer, sink, listed);
    } catch (const std::bad_alloc &) {
        return failed("Out of memory");
    } catch (const std::exception &e) {
        return failed(e.what());
    } catch (...) {
        return failed("Unexpected error");
    }
}

FileOutcome countBytes(std::string_view bytes, Pacer *pacer, LineSink *sink)
{
    try {
        LineScanner scanner(sink);
        FileOutcome out;
        for (std::size_t at = 0; at < bytes.size(); at += kReadSliceBytes) {
            scanner.feed(bytes.substr(at, kReadSliceBytes));
            if (pacer && !pacer->tick()) {
                out.status = FileOutcome::Status::Cancelled;
                return out;
            }
        }
        out.counts = scanner.finish();
        return out;
    } catch (const std::bad_alloc &) {
        return failed("Out of memory");
    } catch (...) {
        return failed("Unexpected error");
    }
}

FileOutcome countFileWithStructure(const std::filesystem::path &file, const std::string &owner, StructureDetail detail,
                                   Pacer *pacer, const ListedFile &listed)
{
    try {
        StructureScanner scanner(owner, detail);
        FileOutcome out = countFile(file, pacer, &scanner, listed);
        if (out.status == FileOutcome::Status::Counted)
            out.structure = std::make_shared<const FileStructure>(scanner.finish());
        return out;
    } catch (const std::bad_alloc &) {
        return failed("Out of memory");
    } catch (...) {
        return failed("Unexpected error");
    }
}

} // namespace counting
