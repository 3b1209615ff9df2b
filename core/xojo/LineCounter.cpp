#include "core/xojo/LineCounter.h"

#include "core/xojo/LineMasks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define TALLYWICK_ALWAYS_INLINE __attribute__((always_inline))
#else
#define TALLYWICK_ALWAYS_INLINE
#endif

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
    return classifyLine(std::string_view(reinterpret_cast<const char *>(b), static_cast<std::size_t>(e - b)));
}

// What the first byte after the leading white space says about a line.
enum Lead : Byte {
    LeadCode,     // nothing but code can begin so
    LeadComment,  // "'"
    LeadSlash,    // "/": a comment when another follows
    LeadKeyword,  // '#', 'B', 'E', 'I' in either case: may begin a structural prefix
    LeadSpace,    // ASCII white space
    LeadNonAscii, // decided on the decoded line
};

constexpr std::array<Byte, 256> kLeads = [] {
    std::array<Byte, 256> t{};
    for (int c = 0; c < 256; ++c) {
        Byte lead = LeadCode;
        if (c >= 0x80)
            lead = LeadNonAscii;
        else if (asciiSpace(Byte(c)))
            lead = LeadSpace;
        else if (c == '\'')
            lead = LeadComment;
        else if (c == '/')
            lead = LeadSlash;
        else if (c == '#' || c == 'b' || c == 'B' || c == 'e' || c == 'E' || c == 'i' || c == 'I')
            lead = LeadKeyword;
        t[std::size_t(c)] = lead;
    }
    return t;
}();

// The first byte of [s, e) that is not ASCII white space, or e. Indents of
// spaces and tabs are passed eight bytes at a time; the words may be read
// up to limit (at or after e), past the line's end: a short line is then
// passed in one step too, and its LF (or any byte other than a space or
// tab) stops the step at e at the latest.
inline const Byte *skipAsciiSpace(const Byte *s, const Byte *e, const Byte *limit)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    while (limit - s >= 8) {
        std::uint64_t v;
        std::memcpy(&v, s, 8);
        const std::uint64_t blanks = masks::zeroBytes(v ^ (ones * ' ')) | masks::zeroBytes(v ^ (ones * '\t'));
        const std::uint64_t other = ~blanks & (ones * 0x80);
        if (other == 0) {
            s += 8;
            continue;
        }
        if constexpr (std::endian::native == std::endian::little)
            s += std::countr_zero(other) / 8;
        else
            s += std::countl_zero(other) / 8;
        break;
    }
    s = std::min(s, e);
    while (s < e && asciiSpace(*s))
        ++s;
    return s;
}

// Classifies the bytes of one line (without its LF). Lines whose significant
// start is plain ASCII are decided on the bytes; anything else is decoded and
// handed to classifyLine, so both paths follow the same rule. Most lines are
// decided by their first significant byte alone.
// Bytes up to limit (at or after e) may be read, though not past it.
inline LineClass classifyFrom(const Byte *b, const Byte *s, const Byte *e);

inline LineClass classifyBytes(const Byte *b, const Byte *e, const Byte *limit)
{
    const Byte *s = skipAsciiSpace(b, e, limit);
    if (s == e)
        return LineClass::Blank;
    return classifyFrom(b, s, e);
}

// classifyBytes from the line's first byte that is not ASCII white space
// (s, before e).
inline LineClass classifyFrom(const Byte *b, const Byte *s, const Byte *e)
{
    const Byte c = *s;
    switch (kLeads[c]) {
    case LeadCode:
    case LeadSpace: // not reached: s is past every space
        return LineClass::Code;
    case LeadComment:
        return LineClass::Comment;
    case LeadSlash:
        return (e - s >= 2 && s[1] == '/') ? LineClass::Comment : LineClass::Code;
    case LeadNonAscii:
        return classifySlow(b, e);
    default:
        break;
    }

    // Case folding of non-ASCII characters could meet an ASCII prefix letter;
    // leave such lines to the decoded path.
    if (e - s >= kPrefixWindow) {
        // Two overlapping words cover the window's eleven bytes.
        std::uint64_t front, back;
        std::memcpy(&front, s, 8);
        std::memcpy(&back, s + kPrefixWindow - 8, 8);
        if ((front | back) & 0x8080808080808080ULL)
            return classifySlow(b, e);
    } else {
        for (const Byte *q = s; q < e; ++q) {
            if (*q >= 0x80)
                return classifySlow(b, e);
        }
    }

    switch (c | 0x20) {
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

// True when [p, e), one to two bytes, could be the start of a white-space
// sequence that the next piece of text completes.
inline bool maybeSpaceStart(const Byte *p, const Byte *e)
{
    const auto n = e - p;
    if (n < 1 || n > 2)
        return false;
    if (p[0] == 0xc2)
        return n == 1;
    if (p[0] == 0xe1)
        return n == 1 || p[1] == 0x9a;
    if (p[0] == 0xe2)
        return n == 1 || p[1] == 0x80 || p[1] == 0x81;
    if (p[0] == 0xe3)
        return n == 1 || p[1] == 0x80;
    return false;
}

// What a line's first byte other than a space or a tab decides on its own:
// a line of nothing else ends at that byte (LF), a code or comment line is
// known from it; Undecided lines are classified from their bytes.
constexpr Byte kUndecided = 4;
constexpr std::array<Byte, 256> kLeadClasses = [] {
    std::array<Byte, 256> t{};
    for (int c = 0; c < 256; ++c) {
        Byte cls = kUndecided;
        switch (kLeads[std::size_t(c)]) {
        case LeadCode: cls = Byte(LineClass::Code); break;
        case LeadComment: cls = Byte(LineClass::Comment); break;
        default: break;
        }
        t[std::size_t(c)] = cls;
    }
    t['\n'] = Byte(LineClass::Blank);
    return t;
}();

// How a line is classified from its first byte other than a space or a
// tab (the lead), with one table look-up and no branch on the line's
// bytes: lines of code, comments and structure follow each other in no
// order a processor could foresee, so a branch on them would be
// mispredicted every other line. A lead's prefix (at most eight bytes,
// loaded from the lead or the byte after it) is compared a word at a time,
// its letters in either case.
struct LeadRule {
    std::uint64_t word = 0;    // the prefix's bytes as a little-endian load gives them
    std::uint64_t letters = 0; // 0x20 at the prefix's letters: ORed in, a loaded letter is lower case
    std::uint64_t mask = 0;    // the prefix's bytes
    Byte shift = 0;            // the prefix is compared from the lead plus this
    Byte minLength = 0;        // the line (from its lead) must be at least this long to match
    Byte follow = 0;           // when matched, this byte must be ASCII other than white space; 0: none
    Byte onMatch = Byte(LineClass::Code);
    Byte onMiss = Byte(LineClass::Code);
    Byte flags = 0;
};

// The line needs the decoded path: its lead is outside ASCII or a CR, VT or
// FF (more white space may follow).
constexpr Byte kAlwaysUndecided = 1;
// ... when the compared word holds a byte outside ASCII: U+017F folds to
// the 's' of "inherits ".
constexpr Byte kUndecidedOutsideAscii = 2;
// ... when the next byte is 'm': "implements " is longer than a word.
constexpr Byte kUndecidedOnM = 4;

constexpr LeadRule rule(std::string_view prefix, Byte shift, Byte minLength, Byte follow, LineClass onMatch)
{
    LeadRule r;
    for (std::size_t i = prefix.size(); i-- > 0;) {
        r.word = (r.word << 8) | Byte(prefix[i]);
        r.letters = (r.letters << 8) | ((prefix[i] >= 'a' && prefix[i] <= 'z') ? 0x20 : 0);
        r.mask = (r.mask << 8) | 0xff;
    }
    r.shift = shift;
    r.minLength = minLength;
    r.follow = follow;
    r.onMatch = Byte(onMatch);
    return r;
}

constexpr std::array<LeadRule, 256> kLeadRules = [] {
    std::array<LeadRule, 256> t{};
    for (int c = 0; c < 256; ++c) {
        LeadRule &r = t[std::size_t(c)];
        switch (kLeads[std::size_t(c)]) {
        case LeadComment: r.onMatch = Byte(LineClass::Comment); break; // the empty prefix always matches
        case LeadSlash: r = rule("//", 0, 2, 0, LineClass::Comment); break;
        case LeadSpace: r.flags = kAlwaysUndecided; break;
        case LeadNonAscii: r.flags = kAlwaysUndecided; break;
        default: break;
        }
        switch (c | 0x20) {
        case '#': r = rule("#tag", 0, 4, 0, LineClass::Structural); break;
        case 'e': r = rule("end", 0, 3, 0, LineClass::Structural); break;
        case 'b': r = rule("begin ", 0, 7, 6, LineClass::Structural); break;
        case 'i':
            r = rule("nherits ", 1, 10, 9, LineClass::Structural);
            r.flags = kUndecidedOutsideAscii | kUndecidedOnM;
            break;
        default: break;
        }
    }
    t['\n'] = LeadRule{};
    t['\n'].onMatch = Byte(LineClass::Blank); // a line of spaces and tabs, or none
    return t;
}();

// Bytes after which a structural prefix has the text it needs at once:
// anything in ASCII but white space (a byte outside ASCII may begin a
// space of Unicode's).
constexpr std::array<bool, 256> kAsciiNonSpace = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x80; ++c)
        t[std::size_t(c)] = !asciiSpace(Byte(c));
    return t;
}();

// The class of a line from its lead s (before or at its LF e), when at
// least 16 bytes may be read from s; or kUndecided when classifyBytes or
// classifyFrom must decide.
inline Byte classifyByRule(const Byte *s, const Byte *e)
{
    const LeadRule &r = kLeadRules[*s];
    std::uint64_t w;
    std::memcpy(&w, s + r.shift, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = masks::byteSwap(w);
    const bool match = (((w | r.letters) & r.mask) == r.word) & (e - s >= r.minLength);
    const bool followed = kAsciiNonSpace[s[r.follow]] | (r.follow == 0);
    const bool undecided = bool(r.flags & kAlwaysUndecided) | (match & !followed)
        | (bool(r.flags & kUndecidedOutsideAscii) & ((w & 0x8080808080808080ULL) != 0))
        | (bool(r.flags & kUndecidedOnM) & ((s[1] | 0x20) == 'm'));
    // Chosen by arithmetic, so no branch is taken on the line's class.
    const Byte cls = Byte(r.onMiss ^ ((r.onMatch ^ r.onMiss) & -Byte(match)));
    return Byte(cls ^ ((cls ^ kUndecided) & -Byte(undecided)));
}

// Clears bits 0..bit of a mask.
inline std::uint64_t clearThrough(std::uint64_t mask, unsigned bit)
{
    return mask & ~((std::uint64_t(2) << bit) - 1);
}

// Counts the lines of [p, end): complete lines ended by LF, then, with
// lastPart, the part after the last LF as a line of its own.
//
// The text goes by in blocks of 64 bytes with a mask of its LF bytes and a
// mask of every byte but spaces and tabs (lineMasks): a line's first
// significant byte and its end are the next set bits, so no byte is looked
// at one by one and a line's indent costs nothing.
//
// A sink sees every line (WithSink), or keeps a watch (Watched): then each
// line is tallied for it here, and only the lines it asks for reach it.
enum class Shown { None, WithSink, Watched };

template <Shown Mode>
void countLines(const Byte *p, const Byte *const end, bool lastPart, LineCounts &counts, LineSink *sink,
                std::size_t keep)
{
    // Tallied by class index (Blank, Comment, Structural, Code), which
    // spares a branch per line.
    std::int64_t byClass[4] = {};
    [[maybe_unused]] LineWatch *const watch = Mode == Shown::Watched ? sink->watch() : nullptr;
    const Byte *line = p;         // start of the line being read
    const Byte *first = nullptr;  // its first byte other than a space or tab, once found
    // Inlined into the loop below: a call per line would cost more than
    // the line's classification.
    const auto endLine = [&](const Byte *e) TALLYWICK_ALWAYS_INLINE {
        Byte cls = !first               ? Byte(LineClass::Blank)
            : end - first >= 16 ? classifyByRule(first, e)
                                : kLeadClasses[*first];
        if (cls == kUndecided) {
            // A CR, VT or FF may still be followed by the line's start.
            cls = Byte(kLeads[*first] == LeadSpace ? classifyBytes(line, e, end) : classifyFrom(line, first, e));
        }
        ++byClass[cls];
        if constexpr (Mode == Shown::WithSink) {
            // The whole line, or its first keep bytes.
            const auto length = static_cast<std::size_t>(e - line);
            const bool cut = length > keep;
            sink->line(std::string_view(reinterpret_cast<const char *>(line), cut ? keep : length), LineClass(cls), cut);
        }
        if constexpr (Mode == Shown::Watched) {
            ++watch->tally[cls][watch->bucket];
            const Byte lead = first && first < e ? *first : 0;
            if ((*watch->show[cls])[lead]) {
                const auto length = std::size_t(e - line);
                const bool cut = length > keep;
                const auto shown = std::uint32_t(cut ? keep : length);
                const auto at = first ? std::min(std::uint32_t(first - line), shown) : shown;
                const auto readable = std::uint32_t(std::min<std::size_t>(std::size_t(end - line), UINT32_MAX));
                sink->look(ShownLine{reinterpret_cast<const char *>(line), shown, at, readable, LineClass(cls), cut});
            }
        }
    };
    const auto size = std::size_t(end - p);
    for (std::size_t at = 0; at < size; at += kMaskBytes) {
        const Byte *const base = p + at; // never past the end, even as a pointer
        LineMasks m;
        if (size - at >= kMaskBytes) {
            m = lineMasks(base);
        } else {
            // The last, short block: bits past the end stay clear.
            Byte tail[kMaskBytes] = {};
            const auto n = size - at;
            std::memcpy(tail, base, n);
            m = lineMasks(tail);
            const std::uint64_t inside = (std::uint64_t(1) << n) - 1;
            m.lf &= inside;
            m.notBlank &= inside;
        }
        for (;;) {
            if (!first) {
                if (!m.notBlank)
                    break;
                const auto f = unsigned(std::countr_zero(m.notBlank));
                first = base + f;
                m.notBlank = clearThrough(m.notBlank, f); // an LF here stays in m.lf: the line ends at it
            }
            if (!m.lf)
                break;
            const auto f = unsigned(std::countr_zero(m.lf));
            m.lf = clearThrough(m.lf, f);
            m.notBlank = clearThrough(m.notBlank, f);
            endLine(base + f);
            line = base + f + 1;
            first = nullptr;
        }
    }
    if (lastPart || line != end)
        endLine(end);
    counts.blank += byClass[static_cast<int>(LineClass::Blank)];
    counts.comment += byClass[static_cast<int>(LineClass::Comment)];
    counts.structural += byClass[static_cast<int>(LineClass::Structural)];
    counts.code += byClass[static_cast<int>(LineClass::Code)];
}

// countLines as the sink, if any, would have it.
void countRange(const Byte *p, const Byte *end, bool lastPart, LineCounts &counts, LineSink *sink, std::size_t keep)
{
    if (!sink)
        countLines<Shown::None>(p, end, lastPart, counts, nullptr, keep);
    else if (sink->watch())
        countLines<Shown::Watched>(p, end, lastPart, counts, sink, keep);
    else
        countLines<Shown::WithSink>(p, end, lastPart, counts, sink, keep);
}

} // namespace

namespace {

// A prefix test that ignores letter case as Unicode's simple case folding
// does: an ASCII letter matches either case, and 's' also matches U+017F
// (LATIN SMALL LETTER LONG S), the one character outside ASCII that folds
// to a letter of these prefixes. prefix is given in lower case.
bool startsWithFolded(std::string_view text, std::string_view prefix)
{
    std::size_t at = 0;
    for (const char want : prefix) {
        if (at < text.size()) {
            const Byte got = static_cast<Byte>(text[at]);
            const bool letter = want >= 'a' && want <= 'z';
            if (letter ? (got | 0x20) == Byte(want) && got >= 'A' : got == Byte(want)) {
                ++at;
                continue;
            }
            if (want == 's' && text.substr(at, 2) == "\xC5\xBF") {
                at += 2;
                continue;
            }
        }
        return false;
    }
    return true;
}

} // namespace

LineClass classifyLine(std::string_view line)
{
    const std::string_view t = trimmedBytes(line);
    if (t.empty())
        return LineClass::Blank;
    if (t.starts_with("//") || t.front() == '\'')
        return LineClass::Comment;
    if (startsWithFolded(t, "#tag") || startsWithFolded(t, "begin ") || startsWithFolded(t, "end")
        || startsWithFolded(t, "inherits ") || startsWithFolded(t, "implements "))
        return LineClass::Structural;
    return LineClass::Code;
}

std::size_t byteOrderMarkLength(std::string_view utf8)
{
    return (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) ? 3 : 0;
}

LineCounts countLineRange(std::string_view utf8, bool lastPart, LineSink *sink)
{
    LineCounts counts;
    const Byte *p = reinterpret_cast<const Byte *>(utf8.data());
    countRange(p, p + utf8.size(), lastPart, counts, sink, kLineKeepBytes);
    return counts;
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

LineScanner::LineScanner(LineSink *sink, std::size_t keepBytes)
    : m_sink(sink), m_keep(std::max(keepBytes, kMinKeepBytes))
{
}

void LineScanner::feed(std::string_view bytes)
{
    const Byte *p = reinterpret_cast<const Byte *>(bytes.data());
    const Byte *const e = p + bytes.size();
    if (!m_markChecked) {
        // The first three bytes decide whether a byte-order mark leads.
        while (p < e && m_head.size() < 3)
            m_head.push_back(static_cast<char>(*p++));
        if (m_head.size() < 3)
            return;
        m_markChecked = true;
        const std::string start = std::move(m_head);
        m_head.clear();
        const std::size_t mark = byteOrderMarkLength(start);
        const Byte *s = reinterpret_cast<const Byte *>(start.data());
        feedBody(s + mark, s + start.size());
    }
    feedBody(p, e);
}

LineCounts LineScanner::finish()
{
    if (!m_markChecked) {
        m_markChecked = true;
        const std::string start = std::move(m_head);
        m_head.clear();
        const Byte *s = reinterpret_cast<const Byte *>(start.data());
        feedBody(s, s + start.size());
    }
    endLine();
    const LineCounts counts = m_counts;
    m_counts = {};
    m_markChecked = false;
    return counts;
}

void LineScanner::feedBody(const Byte *p, const Byte *e)
{
    if (p == e)
        return;
    if (m_cut || !m_head.empty()) {
        // The piece goes on with the line that the last one left open.
        const Byte *nl = static_cast<const Byte *>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
        extend(p, nl ? nl : e);
        if (!nl)
            return;
        endLine();
        p = nl + 1;
    }
    const std::string_view rest(reinterpret_cast<const char *>(p), static_cast<std::size_t>(e - p));
    const auto lastLf = rest.rfind('\n');
    if (lastLf != std::string_view::npos) {
        const Byte *after = p + lastLf + 1;
        countRange(p, after, false, m_counts, m_sink, m_keep);
        p = after;
    }
    extend(p, e);
}

void LineScanner::extend(const Byte *p, const Byte *e)
{
    if (m_cut) {
        scanTail(p, e);
        return;
    }
    for (;;) {
        const std::size_t n = std::min(m_keep - m_head.size(), static_cast<std::size_t>(e - p));
        m_head.append(reinterpret_cast<const char *>(p), n);
        p += n;
        if (p == e)
            return;
        // Full, and the line goes on. Leading white space goes first: the
        // trim would drop it anyway.
        const Byte *b = reinterpret_cast<const Byte *>(m_head.data());
        const Byte *const he = b + m_head.size();
        const Byte *s = b;
        while (s < he) {
            const int len = *s < 0x80 ? (asciiSpace(*s) ? 1 : 0) : spaceSequenceLength(s, he);
            if (len == 0)
                break;
            s += len;
        }
        if (s == b)
            break;
        m_head.erase(0, static_cast<std::size_t>(s - b));
        m_dropped = true;
    }
    // The kept start ends before the lead byte of a character, so no
    // character is split; the bytes after the cut are only scanned.
    const auto continuation = [](Byte c) { return (c & 0xc0) == 0x80; };
    std::size_t cut = m_head.size();
    Byte next = *p;
    for (int back = 0; back < 3 && continuation(next); ++back)
        next = static_cast<Byte>(m_head[--cut]);
    if (continuation(next))
        cut = m_head.size(); // stray continuation bytes: no character to keep whole
    const std::string moved = m_head.substr(cut);
    m_head.resize(cut);
    m_cut = true;
    const Byte *mb = reinterpret_cast<const Byte *>(moved.data());
    scanTail(mb, mb + moved.size());
    scanTail(p, e);
}

void LineScanner::scanTail(const Byte *p, const Byte *e)
{
    while (p < e && !m_tailText) {
        if (m_partialLength > 0) {
            Byte seq[3];
            int have = m_partialLength;
            std::memcpy(seq, m_partial, static_cast<std::size_t>(have));
            while (have < 3 && p + (have - m_partialLength) < e) {
                seq[have] = p[have - m_partialLength];
                ++have;
            }
            const int len = spaceSequenceLength(seq, seq + have);
            if (len > 0) {
                p += len - m_partialLength;
                m_partialLength = 0;
                continue;
            }
            if (have < 3 && maybeSpaceStart(seq, seq + have)) {
                std::memcpy(m_partial, seq, static_cast<std::size_t>(have));
                m_partialLength = have;
                return;
            }
            m_tailText = true;
            return;
        }
        if (*p < 0x80) {
            if (!asciiSpace(*p))
                m_tailText = true;
            ++p;
            continue;
        }
        const int len = spaceSequenceLength(p, e);
        if (len > 0) {
            p += len;
        } else if (maybeSpaceStart(p, e)) {
            m_partialLength = static_cast<int>(e - p);
            std::memcpy(m_partial, p, static_cast<std::size_t>(m_partialLength));
            return;
        } else {
            m_tailText = true;
        }
    }
}

void LineScanner::endLine()
{
    const Byte *b = reinterpret_cast<const Byte *>(m_head.data());
    LineClass cls;
    if (!m_cut) {
        cls = classifyBytes(b, b + m_head.size(), b + m_head.size());
    } else {
        // An unfinished sequence at the line's end is not white space.
        if (m_partialLength > 0)
            m_tailText = true;
        // Whatever follows the kept start matters only as "something that
        // is not white space"; one letter stands for it.
        if (m_tailText)
            m_head.push_back('x');
        b = reinterpret_cast<const Byte *>(m_head.data());
        cls = classifyBytes(b, b + m_head.size(), b + m_head.size());
        if (m_tailText)
            m_head.pop_back();
    }
    tally(m_counts, cls);
    if (m_sink)
        m_sink->line(m_head, cls, m_cut || m_dropped);
    m_head.clear();
    m_cut = false;
    m_dropped = false;
    m_tailText = false;
    m_partialLength = 0;
}

} // namespace counting
