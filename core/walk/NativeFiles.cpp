#include "core/walk/NativeFiles.h"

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

namespace {

constexpr char16_t kRawByteBase = 0xDC00; // a raw byte b >= 0x80 is kRawByteBase + b

bool isRawByte(char16_t c)
{
    return c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF;
}

// The length of the valid UTF-8 sequence at p (at most left bytes), or 0.
std::size_t validSequence(const unsigned char *p, std::size_t left, char32_t &code)
{
    const unsigned char b = p[0];
    std::size_t n;
    char32_t min;
    if (b < 0x80) {
        code = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, min = 0x80, code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, min = 0x800, code = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, min = 0x10000, code = b & 0x07;
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool anySurrogate(QStringView text)
{
    for (QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// UTF-8 of text; a raw byte is written as itself when raw, else as U+FFFD.
QByteArray encode(QStringView text, bool raw)
{
    if (!anySurrogate(text))
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (raw && isRawByte(c)) {
            out += char(c - kRawByteBase);
        } else {
            appendUtf8(out, QChar::isSurrogate(c) ? 0xFFFD : c);
        }
    }
    return out;
}

} // namespace

QString nameFromBytes(const char *bytes, std::size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    std::size_t i = 0;
    while (i < size && p[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes, static_cast<qsizetype>(size));
    QString out;
    out.reserve(static_cast<qsizetype>(size));
    out += QLatin1StringView(bytes, static_cast<qsizetype>(i));
    while (i < size) {
        char32_t code = 0;
        if (const std::size_t n = validSequence(p + i, size - i, code)) {
            if (code < 0x10000) {
                out += QChar(char16_t(code));
            } else {
                out += QChar(QChar::highSurrogate(code));
                out += QChar(QChar::lowSurrogate(code));
            }
            i += n;
        } else {
            out += QChar(char16_t(kRawByteBase + p[i]));
            ++i;
        }
    }
    return out;
}

QByteArray nativeBytes(QStringView name)
{
    return encode(name, true);
}

QByteArray readableUtf8(QStringView text)
{
    return encode(text, false);
}

bool holdsRawBytes(QStringView text)
{
    for (QChar c : text) {
        if (isRawByte(c.unicode()))
            return true;
    }
    return false;
}

#if defined(Q_OS_UNIX)

int openLongPath(const std::filesystem::path::string_type &path, int flags)
{
#if defined(PATH_MAX)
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
        const std::size_t cut = path.rfind('/', at + kLimit);
        if (cut == std::string::npos || cut <= at) {
            errno = ENAMETOOLONG; // one name longer than the limit
            break;
        }
        const std::string piece = path.substr(at, cut - at);
        const int next = ::openat(dir, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            break;
        if (dir != AT_FDCWD)
            ::close(dir);
        dir = next;
        at = cut + 1;
    }
    const int saved = errno;
    if (dir != AT_FDCWD)
        ::close(dir);
    errno = saved;
    return result;
}

int statLongPath(const std::filesystem::path::string_type &path, struct stat *st)
{
    const std::size_t slash = path.rfind('/');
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
    id.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(id);
    return false;
#endif
}

#endif

bool identityOfPath(const std::filesystem::path &path, FolderId &id)
{
#if defined(Q_OS_UNIX)
    struct stat st {};
    if (statLongPath(path.native(), &st) != 0)
        return false;
    id.device = static_cast<quint64>(st.st_dev);
    id.inode = static_cast<quint64>(st.st_ino);
    return true;
#else
    return identityOf(path, id);
#endif
}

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
