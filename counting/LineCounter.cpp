#include "counting/LineCounter.h"

#include "counting/Structure.h"

#include <QString>
#include <QStringDecoder>

#include <cstring>

namespace counting {

namespace {

using Byte = unsigned char;

constexpr bool asciiSpace(Byte c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); }

// Length of the UTF-8 encoding of a white-space code point at p, or 0 when
// the bytes at p encode anything else (or are not valid UTF-8 at all).
inline int spaceSequenceLength(const Byte *p, const Byte *e)
{
    const auto left = e - p;
    if (left >= 2 && p[0] == 0xc2 && (p[1] == 0x85 || p[1] == 0xa0))
        return 2;
    if (left < 3)
        return 0;
    if (p[0] == 0xe1 && p[1] == 0x9a && p[2] == 0x80) // U+1680
        return 3;
    if (p[0] == 0xe2 && p[1] == 0x80
        && (p[2] <= 0x8a ? p[2] >= 0x80 : (p[2] == 0xa8 || p[2] == 0xa9 || p[2] == 0xaf)))
        return 3; // U+2000..U+200A, U+2028, U+2029, U+202F
    if (p[0] == 0xe2 && p[1] == 0x81 && p[2] == 0x9f) // U+205F
        return 3;
    if (p[0] == 0xe3 && p[1] == 0x80 && p[2] == 0x80) // U+3000
        return 3;
    return 0;
}

// True when [p, e) holds anything the trim would keep.
bool hasNonSpace(const Byte *p, const Byte *e)
{
    while (p < e) {
        if (*p < 0x80) {
            if (!asciiSpace(*p))
                return true;
            ++p;
            continue;
        }
        const int n = spaceSequenceLength(p, e);
        if (n == 0)
            return true;
        p += n;
    }
    return false;
}

// ASCII prefix test ignoring letter case; prefix is given in lower case.
inline bool startsWithNoCase(const Byte *s, const Byte *e, std::string_view prefix)
{
    if (static_cast<std::size_t>(e - s) < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const Byte want = static_cast<Byte>(prefix[i]);
        const Byte got = (want >= 'a' && want <= 'z') ? (s[i] | 0x20) : s[i];
        if (got != want)
            return false;
    }
    return true;
}

// The longest structural prefix ("Implements ") has this many characters.
constexpr std::ptrdiff_t kPrefixWindow = 11;

LineClass classifySlow(const Byte *b, const Byte *e)
{
    // Decoded exactly as it stands: a U+FEFF here is a character of the line
    // (only the file's leading byte-order mark is dropped, by countText).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    const QString line = decoder.decode(QByteArrayView(b, e - b));
    return classifyLine(line);
}

// Classifies the bytes of one line (without its LF). Lines whose significant
// start is plain ASCII are decided on the bytes; anything else is decoded and
// handed to classifyLine, so both paths follow the same rule.
inline LineClass classifyBytes(const Byte *b, const Byte *e)
{
    const Byte *s = b;
    while (s < e && asciiSpace(*s))
        ++s;
    if (s == e)
        return LineClass::Blank;
    const Byte c = *s;
    if (c >= 0x80)
        return classifySlow(b, e);
    if (c == '/')
        return (e - s >= 2 && s[1] == '/') ? LineClass::Comment : LineClass::Code;
    if (c == '\'')
        return LineClass::Comment;

    const Byte lc = c | 0x20;
    if (c != '#' && lc != 'b' && lc != 'e' && lc != 'i')
        return LineClass::Code;

    // Case folding of non-ASCII characters could meet an ASCII prefix letter;
    // leave such lines to the decoded path.
    const Byte *window = (e - s > kPrefixWindow) ? s + kPrefixWindow : e;
    for (const Byte *q = s; q < window; ++q) {
        if (*q >= 0x80)
            return classifySlow(b, e);
    }

    switch (lc) {
    case '#':
        return startsWithNoCase(s, e, "#tag") ? LineClass::Structural : LineClass::Code;
    case 'b':
        return (startsWithNoCase(s, e, "begin ") && hasNonSpace(s + 6, e)) ? LineClass::Structural
                                                                           : LineClass::Code;
    case 'e':
        return startsWithNoCase(s, e, "end") ? LineClass::Structural : LineClass::Code;
    case 'i':
        if (startsWithNoCase(s, e, "inherits ") && hasNonSpace(s + 9, e))
            return LineClass::Structural;
        if (startsWithNoCase(s, e, "implements ") && hasNonSpace(s + 11, e))
            return LineClass::Structural;
        return LineClass::Code;
    default:
        return LineClass::Code;
    }
}

inline void tally(LineCounts &counts, LineClass cls)
{
    switch (cls) {
    case LineClass::Blank:
        ++counts.blank;
        break;
    case LineClass::Comment:
        ++counts.comment;
        break;
    case LineClass::Structural:
        ++counts.structural;
        break;
    case LineClass::Code:
        ++counts.code;
        break;
    }
}

} // namespace

LineClass classifyLine(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty())
        return LineClass::Blank;
    if (t.startsWith(u"//") || t.startsWith(u'\''))
        return LineClass::Comment;
    if (t.startsWith(u"#tag", Qt::CaseInsensitive) || t.startsWith(u"Begin ", Qt::CaseInsensitive)
        || t.startsWith(u"End", Qt::CaseInsensitive) || t.startsWith(u"Inherits ", Qt::CaseInsensitive)
        || t.startsWith(u"Implements ", Qt::CaseInsensitive))
        return LineClass::Structural;
    return LineClass::Code;
}

std::size_t byteOrderMarkLength(std::string_view utf8)
{
    return (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0;
}

namespace {

// The line loop; Scan is StructureScanner or NoScan, so the plain count
// pays nothing for the structure pass.
struct NoScan {
    void addLine(std::string_view, LineClass) {}
};

template <class Scan>
LineCounts countLines(std::string_view utf8, bool lastPart, Scan &scan)
{
    LineCounts counts;
    const Byte *p = reinterpret_cast<const Byte *>(utf8.data());
    const Byte *const end = p + utf8.size();
    auto line = [&](const Byte *b, const Byte *e) {
        const LineClass cls = classifyBytes(b, e);
        tally(counts, cls);
        scan.addLine(std::string_view(reinterpret_cast<const char *>(b), std::size_t(e - b)), cls);
    };
    for (;;) {
        const Byte *nl = p < end
            ? static_cast<const Byte *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))
            : nullptr;
        if (!nl) {
            if (lastPart || p != end)
                line(p, end);
            break;
        }
        line(p, nl);
        p = nl + 1;
    }
    return counts;
}

} // namespace

LineCounts countLineRange(std::string_view utf8, bool lastPart, StructureScanner *structure)
{
    if (structure)
        return countLines(utf8, lastPart, *structure);
    NoScan none;
    return countLines(utf8, lastPart, none);
}

std::string_view trimmedBytes(std::string_view line)
{
    const Byte *b = reinterpret_cast<const Byte *>(line.data());
    const Byte *e = b + line.size();
    for (;;) {
        if (b < e && *b < 0x80 && asciiSpace(*b)) {
            ++b;
        } else if (b < e && *b >= 0x80) {
            const int n = spaceSequenceLength(b, e);
            if (n == 0)
                break;
            b += n;
        } else {
            break;
        }
    }
    while (e > b) {
        if (e[-1] < 0x80) {
            if (!asciiSpace(e[-1]))
                break;
            --e;
        } else if (e - b >= 2 && spaceSequenceLength(e - 2, e) == 2) {
            e -= 2;
        } else if (e - b >= 3 && spaceSequenceLength(e - 3, e) == 3) {
            e -= 3;
        } else {
            break;
        }
    }
    return {reinterpret_cast<const char *>(b), static_cast<std::size_t>(e - b)};
}

LineCounts countText(std::string_view utf8)
{
    return countLineRange(utf8.substr(byteOrderMarkLength(utf8)));
}

} // namespace counting
