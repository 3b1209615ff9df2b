#include "core/xojo/CodeLine.h"

#include "core/xojo/Fingerprint.h"
#include "core/xojo/LineCounter.h"
#include "core/xojo/LineMasks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace counting {

namespace {

using Byte = unsigned char;

// ---- reserved words --------------------------------------------------------

// What a word does to the complexity.
enum class Effect : std::uint8_t {
    None,      // nothing
    Decision,  // one more path: If, ElseIf, For, While, Until, Catch
    Case,      // one more path unless "Case Else" or "Select Case"
    Condition, // And, Or, AndAlso, OrElse: one more path inside a condition
    Exception, // "Exception err": a handler, when it opens the statement
    Quiet,     // Exit, Continue, End, Select: the keyword after them is no decision
    Else,      // "Case Else"
    Rem,       // "Rem": the rest of the line is a comment
    Opener,    // Do, Loop: no decision, but a line they open may hold one (Do Until)
};

struct Reserved {
    std::string_view word; // lower case, in order
    Effect effect;
};

// Xojo's reserved words: they stay in a fingerprint, so "If a Then" and
// "While a" differ while "x = y + 1" and "n = m + 2" match; and those that
// decide the complexity, with what they do to it.
constexpr Reserved kReserved[] = {
    {"addhandler", Effect::None}, {"addressof", Effect::None}, {"aggregates", Effect::None},
    {"and", Effect::Condition}, {"andalso", Effect::Condition}, {"array", Effect::None}, {"as", Effect::None},
    {"assigns", Effect::None}, {"break", Effect::None}, {"byref", Effect::None}, {"byval", Effect::None},
    {"call", Effect::None}, {"case", Effect::Case}, {"catch", Effect::Decision}, {"class", Effect::None},
    {"const", Effect::None}, {"continue", Effect::Quiet}, {"ctype", Effect::None}, {"declare", Effect::None},
    {"delegate", Effect::None}, {"dim", Effect::None}, {"do", Effect::Opener}, {"downto", Effect::None},
    {"each", Effect::None}, {"else", Effect::Else}, {"elseif", Effect::Decision}, {"end", Effect::Quiet},
    {"enum", Effect::None}, {"event", Effect::None}, {"exception", Effect::Exception}, {"exit", Effect::Quiet},
    {"extends", Effect::None}, {"false", Effect::None}, {"finally", Effect::None}, {"for", Effect::Decision},
    {"function", Effect::None}, {"get", Effect::None}, {"global", Effect::None}, {"goto", Effect::None},
    {"handles", Effect::None}, {"if", Effect::Decision}, {"implements", Effect::None}, {"in", Effect::None},
    {"inherits", Effect::None}, {"interface", Effect::None}, {"is", Effect::None}, {"isa", Effect::None},
    {"lib", Effect::None}, {"loop", Effect::Opener}, {"me", Effect::None}, {"mod", Effect::None},
    {"module", Effect::None}, {"namespace", Effect::None}, {"new", Effect::None}, {"next", Effect::None},
    {"nil", Effect::None}, {"not", Effect::None}, {"object", Effect::None}, {"of", Effect::None},
    {"optional", Effect::None}, {"or", Effect::Condition}, {"orelse", Effect::Condition},
    {"paramarray", Effect::None}, {"private", Effect::None}, {"property", Effect::None},
    {"protected", Effect::None}, {"public", Effect::None}, {"raise", Effect::None}, {"raiseevent", Effect::None},
    {"redim", Effect::None}, {"rem", Effect::Rem}, {"removehandler", Effect::None}, {"return", Effect::None},
    {"select", Effect::Quiet}, {"self", Effect::None}, {"set", Effect::None}, {"shared", Effect::None},
    {"static", Effect::None}, {"step", Effect::None}, {"structure", Effect::None}, {"sub", Effect::None},
    {"super", Effect::None}, {"then", Effect::None}, {"to", Effect::None}, {"true", Effect::None},
    {"try", Effect::None}, {"until", Effect::Decision}, {"var", Effect::None}, {"weakaddressof", Effect::None},
    {"wend", Effect::None}, {"while", Effect::Decision}, {"with", Effect::None}, {"xor", Effect::None},
};
constexpr std::size_t kReservedCount = std::size(kReserved);
constexpr std::size_t kLongestReserved = 14;

// A word of up to 16 bytes in lower case, as two numbers (byte i of the
// word in bits 8i..8i+7 of the first, then of the second); bytes past the
// word are zero. Only ASCII letters change: a byte of a name that is no
// letter cannot become one.
struct Packed {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
};

constexpr std::uint64_t kLowerCase = 0x2020202020202020ULL;

constexpr Packed packWord(std::string_view w)
{
    Packed k;
    for (std::size_t i = 0; i < w.size(); ++i)
        (i < 8 ? k.lo : k.hi) |= std::uint64_t(Byte(w[i])) << (8 * (i % 8));
    return k;
}

constexpr std::size_t kSlots = 256;

constexpr std::size_t slotOf(const Packed &k, std::size_t n)
{
    return std::size_t(((k.lo ^ (k.hi * 0x100000001b3ULL) ^ n) * 0x9e3779b97f4a7c15ULL) >> 56);
}

// The reserved words in an open table of 256 slots, found by their packed
// bytes: a word is held against one or two of them, whatever its letters.
struct ReservedTable {
    std::array<Packed, kSlots> keys{};
    std::array<std::uint8_t, kSlots> length{}; // 0: an empty slot
    std::array<std::uint8_t, kSlots> index{};
    constexpr ReservedTable()
    {
        for (std::size_t r = 0; r < kReservedCount; ++r) {
            const Packed k = packWord(kReserved[r].word);
            std::size_t s = slotOf(k, kReserved[r].word.size());
            while (length[s] != 0)
                s = (s + 1) % kSlots;
            keys[s] = k;
            length[s] = std::uint8_t(kReserved[r].word.size());
            index[s] = std::uint8_t(r);
        }
    }
};
constexpr ReservedTable kReservedTable;

// What a byte begins, for the word loop.
enum ByteClass : Byte { Blank, Name, Digit, Quote, Apostrophe, Slash, Ampersand, Other };

constexpr std::array<Byte, 256> kByteClasses = [] {
    std::array<Byte, 256> t{};
    for (int c = 0; c < 256; ++c) {
        Byte k = Other;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
            k = Blank;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80)
            k = Name;
        else if (c >= '0' && c <= '9')
            k = Digit;
        else if (c == '"')
            k = Quote;
        else if (c == '\'')
            k = Apostrophe;
        else if (c == '/')
            k = Slash;
        else if (c == '&')
            k = Ampersand;
        t[std::size_t(c)] = k;
    }
    return t;
}();

// Bytes of names and keywords: letters, digits, '_' and every byte of a
// multi-byte character.
constexpr std::array<bool, 256> kNameBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = kByteClasses[std::size_t(c)] == Name || kByteClasses[std::size_t(c)] == Digit;
    return t;
}();

constexpr bool isCodeBlank(Byte c) { return kByteClasses[c] == Blank; }
constexpr bool isCodeDigit(Byte c) { return c >= '0' && c <= '9'; }

inline std::uint64_t load8(const Byte *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = masks::byteSwap(v);
    return v;
}

// The lowest n bytes of a number (n from 1 to 8).
constexpr std::uint64_t lowBytes(std::uint64_t v, std::size_t n)
{
    return n >= 8 ? v : v & ((std::uint64_t(1) << (8 * n)) - 1);
}

// The word [w, w + n) of the line [begin, e) packed in lower case (n from 2
// to 16). Whole words of eight bytes are read where the line holds them;
// only a word at the very end of a short line goes byte by byte.
inline Packed packAt(const Byte *w, std::size_t n, const Byte *begin, const Byte *e)
{
    Packed k;
    if (n > 8) {
        k.lo = load8(w) | kLowerCase;
        const std::size_t rest = n - 8; // the last eight bytes of the word end at w + n
        const std::uint64_t hi = e - w >= 16 ? load8(w + 8) : load8(w + n - 8) >> (8 * (8 - rest));
        k.hi = lowBytes(hi | kLowerCase, rest);
        return k;
    }
    if (e - w >= 8) {
        k.lo = lowBytes(load8(w) | kLowerCase, n);
    } else if (w + n - begin >= 8) {
        k.lo = (load8(w + n - 8) | kLowerCase) >> (8 * (8 - n));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            k.lo |= std::uint64_t(w[i] | 0x20) << (8 * i);
    }
    return k;
}

// The index of the word [w, w + n) in kReserved, or -1.
inline int reservedIndex(const Byte *w, std::size_t n, const Byte *begin, const Byte *e)
{
    if (n < 2 || n > kLongestReserved)
        return -1;
    const Packed k = packAt(w, n, begin, e);
    for (std::size_t s = slotOf(k, n);; s = (s + 1) % kSlots) {
        const std::size_t len = kReservedTable.length[s];
        if (len == 0)
            return -1;
        if (len == n && kReservedTable.keys[s].lo == k.lo && kReservedTable.keys[s].hi == k.hi)
            return kReservedTable.index[s];
    }
}

inline Effect effectOf(int reserved) { return reserved < 0 ? Effect::None : kReserved[std::size_t(reserved)].effect; }

// Most lines of code make no decision. A line can only add to the
// complexity when it goes on a condition, begins with a keyword (or Do,
// Loop), or holds an If( operator; any other line adds 0, found without
// reading it word by word.
bool mayDecide(std::string_view line)
{
    const Byte *const begin = reinterpret_cast<const Byte *>(line.data());
    const Byte *p = begin;
    const Byte *const e = p + line.size();
    while (p < e && isCodeBlank(*p))
        ++p;
    const Byte *w = p;
    while (p < e && kNameBytes[*p])
        ++p;
    switch (effectOf(reservedIndex(w, std::size_t(p - w), begin, e))) {
    case Effect::Decision:
    case Effect::Case:
    case Effect::Exception:
    case Effect::Opener:
        return true;
    case Effect::Else: { // "Else If"
        const Byte *q = p;
        while (q < e && isCodeBlank(*q))
            ++q;
        if (e - q >= 2 && (q[0] | 0x20) == 'i' && (q[1] | 0x20) == 'f' && (e - q == 2 || !kNameBytes[q[2]]))
            return true;
        break;
    }
    default:
        break; // only an If( further on can make a decision
    }
    for (const Byte *q = p; q < e;) {
        const void *open = std::memchr(q, '(', std::size_t(e - q));
        if (!open)
            return false;
        const Byte *b = static_cast<const Byte *>(open);
        q = b + 1;
        while (b > begin && isCodeBlank(b[-1]))
            --b;
        if (b - begin >= 2 && (b[-2] | 0x20) == 'i' && (b[-1] | 0x20) == 'f' && (b - begin == 2 || !kNameBytes[b[-3]]))
            return true;
    }
    return false;
}

// Tokens of a fingerprint: bytes (operators and punctuation) are 0..255;
// these follow.
constexpr std::uint64_t kIdentifierToken = 0x100;
constexpr std::uint64_t kStringToken = 0x101;
constexpr std::uint64_t kNumberToken = 0x102;
constexpr std::uint64_t kReservedToken = 0x200; // plus the word's index

// The end of a number that begins at p: digits, a fraction, an exponent.
// Letters right after it begin a word of their own ("-1and", "21or"), as
// Xojo reads them.
inline const Byte *numberEnd(const Byte *p, const Byte *e)
{
    while (p < e && isCodeDigit(*p))
        ++p;
    if (e - p >= 2 && *p == '.' && isCodeDigit(p[1])) {
        p += 2;
        while (p < e && isCodeDigit(*p))
            ++p;
    }
    if (e - p >= 2 && (*p | 0x20) == 'e') {
        const Byte *d = p + 1;
        if ((*d == '+' || *d == '-') && e - d >= 2)
            ++d;
        if (isCodeDigit(*d)) {
            p = d + 1;
            while (p < e && isCodeDigit(*p))
                ++p;
        }
    }
    return p;
}

// The complexity and, with WithFingerprint, the fingerprint of one line of
// code, word by word.
// known: the line is known to be one that may decide.
template <bool WithFingerprint>
int scan(std::string_view line, bool &continuedCondition, std::uint64_t *fingerprint, bool known)
{
    const Byte *const begin = reinterpret_cast<const Byte *>(line.data());
    const Byte *p = begin;
    const Byte *const e = p + line.size();
    std::uint64_t h = 0xcbf29ce484222325ULL;
    bool hashing = WithFingerprint; // until a "Rem" ends it (the complexity reads on past one that opens no statement)
    const auto add = [&](std::uint64_t token) {
        if constexpr (WithFingerprint) {
            if (hashing)
                h = (h ^ token) * 0x100000001b3ULL;
        }
    };
    const bool wasContinued = continuedCondition;
    int decisions = 0;
    int conditions = 0;
    bool inCondition = continuedCondition;
    bool firstWord = true;
    bool firstToken = true;
    bool opens = false;             // the line's first token is a word that opens a decision
    Effect previous = Effect::None; // of the last word
    bool pendingCase = false;
    Byte lastSignificant = 0; // the last byte outside strings before the end or a comment
    Byte beforeWord = 0;      // the byte just before the current word, blanks skipped
    // A word that is not a keyword to the complexity (a name, a number).
    const auto plainWord = [&] {
        if (pendingCase) {
            pendingCase = false;
            ++decisions;
        }
        previous = Effect::None;
        firstWord = false;
        beforeWord = 'a';
    };
    while (p < e) {
        const Byte c = *p;
        switch (kByteClasses[c]) {
        case Blank:
            ++p;
            continue;
        case Apostrophe:
            goto done; // a comment to the end of the line
        case Slash:
            if (p + 1 < e && p[1] == '/')
                goto done;
            break;
        case Quote: // "" inside a string stands for one quote
            ++p;
            for (;;) {
                const void *close = std::memchr(p, '"', std::size_t(e - p));
                p = close ? static_cast<const Byte *>(close) : e;
                if (p + 1 < e && p[1] == '"') {
                    p += 2;
                    continue;
                }
                break;
            }
            p = p < e ? p + 1 : e;
            add(kStringToken);
            lastSignificant = '"';
            beforeWord = '"';
            firstToken = false;
            continue;
        case Ampersand:
            if (p + 1 < e) {
                const Byte radix = Byte(p[1] | 0x20);
                if (radix == 'h' || radix == 'c' || radix == 'o' || radix == 'b') {
                    // "&hFF": a literal, though its letters read as a word
                    // after the '&'.
                    lastSignificant = '&';
                    p += 2;
                    while (p < e && kNameBytes[*p])
                        ++p;
                    add(kNumberToken);
                    lastSignificant = p[-1];
                    plainWord();
                    firstToken = false;
                    continue;
                }
            }
            break;
        case Digit: {
            const Byte *const start = p;
            p = numberEnd(p, e);
            add(kNumberToken);
            lastSignificant = p[-1];
            firstToken = false;
            // Digits run straight into a word ("1Else"): the word is what
            // settles a Case before them, as the digits alone are no word.
            if (p < e && kNameBytes[*p] && std::none_of(start, p, [](Byte b) { return b == '.' || b == '+' || b == '-'; })) {
                previous = Effect::None;
                firstWord = false;
                beforeWord = '0';
                continue;
            }
            plainWord();
            continue;
        }
        case Name: {
            const Byte *const w = p;
            ++p;
            while (p < e && kNameBytes[*p])
                ++p;
            const auto n = std::size_t(p - w);
            const int reserved = reservedIndex(w, n, begin, e);
            const Effect effect = effectOf(reserved);
            if (effect == Effect::Rem && (w == begin || isCodeBlank(w[-1])))
                hashing = false; // "Rem" begins a comment: the fingerprint ends
            add(reserved >= 0 ? kReservedToken + std::uint64_t(reserved) : kIdentifierToken);
            lastSignificant = p[-1];
            // After "#", "." or "&" a word is a name ("#If", "x.Select").
            const bool keyword = effect != Effect::None && effect != Effect::Opener && beforeWord != '#'
                && beforeWord != '.' && beforeWord != '&';
            if (firstToken)
                opens = effect == Effect::Decision || effect == Effect::Case || effect == Effect::Exception;
            firstToken = false;
            if (!keyword) {
                plainWord();
                continue;
            }
            beforeWord = 'a';
            if (pendingCase) {
                pendingCase = false;
                if (effect != Effect::Else)
                    ++decisions;
            }
            switch (effect) {
            case Effect::Decision:
                if (previous != Effect::Quiet) {
                    ++decisions;
                    inCondition = true;
                }
                break;
            case Effect::Case:
                if (previous != Effect::Quiet) {
                    pendingCase = true;
                    inCondition = true;
                }
                break;
            case Effect::Condition:
                ++conditions;
                break;
            case Effect::Exception:
                if (firstWord)
                    ++decisions;
                break;
            case Effect::Rem:
                if (firstWord)
                    goto done; // the rest of the line is a comment
                break;
            default:
                break;
            }
            previous = effect;
            firstWord = false;
            continue;
        }
        default:
            break;
        }
        // An operator or punctuation.
        add(c);
        lastSignificant = c;
        beforeWord = c;
        firstToken = false;
        ++p;
    }
done:
    if constexpr (WithFingerprint)
        *fingerprint = h;
    if (pendingCase)
        ++decisions;
    // A condition that goes on after " _" keeps counting on the next line;
    // "_" must stand alone: "x_" is a name, not a continuation.
    continuedCondition = false;
    if (inCondition && lastSignificant == '_') {
        const std::string_view t = trimmedBytes(std::string_view(line.data(), std::size_t(p - begin)));
        continuedCondition = t.size() >= 2 && t.back() == '_' && isCodeBlank(Byte(t[t.size() - 2]));
    }
    const int added = decisions + (inCondition ? conditions : 0);
    // Only a line that may decide adds to the complexity (see mayDecide):
    // a decision keyword after the first word counts only then.
    if (!known && !wasContinued && !opens && (added > 0 || continuedCondition) && !mayDecide(line)) {
        continuedCondition = false;
        return 0;
    }
    return added;
}

} // namespace

int complexityOfLine(std::string_view line, bool &continuedCondition)
{
    if (!continuedCondition && !mayDecide(line))
        return 0;
    return scan<false>(line, continuedCondition, nullptr, true);
}

int scanCodeLine(std::string_view line, bool &continuedCondition, std::uint64_t &fingerprint)
{
    return scan<true>(line, continuedCondition, &fingerprint, false);
}

std::uint64_t codeLineFingerprint(std::string_view line)
{
    bool continued = false;
    std::uint64_t fingerprint = 0;
    scan<true>(line, continued, &fingerprint, false);
    return fingerprint;
}

} // namespace counting
