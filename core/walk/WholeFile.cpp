/*
 * Reads a whole file, or standard input when the path is "-", into memory up to maxBytes, in 64
 * KiB chunks that are retried on EINTR. The outcome is set in the WholeFile fields: ok with the
 * bytes, or an error text with its errno value, plus the folder and tooLong flags. On POSIX
 * systems fstat turns away a folder or an oversized regular file before anything is read.
 */
#include "core/walk/WholeFile.h"

#include "core/walk/NativeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace counting {

namespace {

std::string reason(int error)
{
    return std::generic_category().message(error);
}

std::string tooLongText(std::size_t maxBytes)
{
    return "it is longer than " + std::to_string(maxBytes) + " bytes, more than this reads";
}

} // namespace

WholeFile readWholeFile(const std::string &path, std::size_t maxBytes)
{
    WholeFile result;
    const bool standardInput = path == "-";
#if defined(_WIN32)
    // Standard input is read but never closed, here and at the end.
    std::FILE *in = standardInput ? stdin : ::_wfopen(systemPath(pathFromName(path)).c_str(), L"rb");
    if (standardInput)
        _setmode(_fileno(stdin), _O_BINARY);
    if (!in) {
        result.errorCode = errno;
        result.error = reason(errno);
        return result;
    }
    const int fd = _fileno(in);
#else
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal.
    const int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.errorCode = errno;
        result.error = reason(errno);
        result.folder = errno == EISDIR;
        return result;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    // Only a regular file's size is trusted here; for example, with maxBytes 1000 and st_size 1001
    // the file fails with EFBIG unread, while pipes go on to the loop.
    if (known && (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > maxBytes))) {
        if (!standardInput)
            ::close(fd);
        result.folder = S_ISDIR(st.st_mode);
        result.tooLong = !result.folder;
        result.errorCode = result.folder ? EISDIR : EFBIG;
        result.error = result.folder ? reason(EISDIR) : tooLongText(maxBytes);
        return result;
    }
#endif
    char chunk[64 * 1024];
    for (;;) {
#if defined(_WIN32)
        const int n = ::_read(fd, chunk, sizeof chunk);
#else
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
#endif
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.errorCode = errno;
            result.error = reason(errno);
            break;
        }
        if (n == 0) {
            result.ok = true;
            break;
        }
        // The limit is checked again while reading, for input with no size and files that grow:
        // with 990 bytes kept and a 20-byte chunk, 1010 > 1000 ends the read with tooLong.
        if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.tooLong = true;
            result.error = tooLongText(maxBytes);
            result.bytes.clear();
            break;
        }
        result.bytes.append(chunk, static_cast<std::size_t>(n));
    }
#if defined(_WIN32)
    if (!standardInput)
        std::fclose(in);
#else
    if (!standardInput)
        ::close(fd);
#endif
    // Any failure leaves bytes empty, so a caller gets the whole file or nothing.
    if (!result.ok)
        result.bytes.clear();
    return result;
}

} // namespace counting
