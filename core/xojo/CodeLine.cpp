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

// The reserved words in a table of 512 slots, each in a slot of its own:
// a word is held against one slot, whatever its letters. (The multiplier
// was picked so; the table's constructor fails to compile otherwise.)
constexpr std::size_t kSlotBits = 9;

constexpr std::size_t slotOf(const Packed &k)
{
    return std::size_t(((k.lo ^ (k.hi * 0x100000001b3ULL)) * 0x8c943fbe31fa7151ULL) >> (64 - kSlotBits));
}

// Tokens of a fingerprint: bytes (operators and punctuation) are 0..255;
// these follow.
constexpr std::uint64_t kIdentifierToken = 0x100;
constexpr std::uint64_t kStringToken = 0x101;
constexpr std::uint64_t kNumberToken = 0x102;
constexpr std::uint64_t kReservedToken = 0x200; // plus the word's index

// A word that is not reserved gets its slot plus kNoWord: a slot of the
// upper half, which holds no word, so a word's effect and token are read
// from the table whatever it is.
constexpr std::size_t kNoWord = std::size_t(1) << kSlotBits;

struct ReservedTable {
    std::array<Packed, kNoWord> keys{}; // an empty slot holds no word: zero
    std::array<Effect, 2 * kNoWord> effect{};
    std::array<std::uint64_t, 2 * kNoWord> token{};
    constexpr ReservedTable()
    {
        token.fill(kIdentifierToken);
        for (std::size_t r = 0; r < kReservedCount; ++r) {
            const Packed k = packWord(kReserved[r].word);
            const std::size_t s = slotOf(k);
            if (keys[s].lo != 0)
                throw "two reserved words share a slot: pick another multiplier";
            keys[s] = k;
            effect[s] = kReserved[r].effect;
            token[s] = kReservedToken + r;
        }
    }
};
constexpr ReservedTable kReservedTable;

constexpr bool isCodeBlank(Byte c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Bytes of names and keywords: letters, digits, '_' and every byte of a
// multi-byte character.
constexpr std::array<bool, 256> kNameBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
    return t;
}();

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

// The word [w, w + n) packed in lower case (n from 2 to 16), read where
// the bytes from begin to readable may be read (the word lies within them).
// Whole words of eight bytes are read where they can be; only a word at
// the very end of a short stretch goes byte by byte.
inline Packed packAt(const Byte *w, std::size_t n, const Byte *begin, const Byte *readable)
{
    Packed k;
    if (n > 8) {
        k.lo = load8(w) | kLowerCase;
        const std::size_t rest = n - 8; // the last eight bytes of the word end at w + n
        const std::uint64_t hi = readable - w >= 16 ? load8(w + 8) : load8(w + n - 8) >> (8 * (8 - rest));
        k.hi = lowBytes(hi | kLowerCase, rest);
        return k;
    }
    if (readable - w >= 8) {
        k.lo = lowBytes(load8(w) | kLowerCase, n);
    } else if (w + n - begin >= 8) {
        k.lo = (load8(w + n - 8) | kLowerCase) >> (8 * (8 - n));
    } else {
        for (std::size_t i = 0; i < n; ++i)
            k.lo |= std::uint64_t(w[i] | 0x20) << (8 * i);
    }
    return k;
}

// The slot of the word [w, w + n) in kReservedTable (n from 1), in the
// upper half when it is no reserved word. Packed words of different
// lengths differ, as no name byte is zero, and no reserved word is a
// single byte.
inline std::size_t reservedSlot(const Byte *w, std::size_t n, const Byte *begin, const Byte *readable)
{
    if (n > kLongestReserved)
        return kNoWord;
    const Packed k = packAt(w, n, begin, readable);
    const std::size_t s = slotOf(k);
    const bool match = (kReservedTable.keys[s].lo == k.lo) & (kReservedTable.keys[s].hi == k.hi);
    // By arithmetic: whether a word is reserved follows no pattern.
    return s | (std::size_t(!match) << kSlotBits);
}


// ---- masks over a line ---------------------------------------------------

// Which of up to 64 bytes of a line are name bytes and which blank (bit i
// for byte i); bits past the line's end are clear in both, and set in end.
// Special bytes begin a token that is no plain word or operator: a
// number, a string, a comment, or an "&h" literal.
struct Window {
    const Byte *base = nullptr;
    std::uint64_t name = 0;
    std::uint64_t blank = 0;
    std::uint64_t special = 0;
    std::uint64_t end = 0; // bits at and past the line's end
};

constexpr bool isSpecial(int c) { return (c >= '0' && c <= '9') || c == '"' || c == '\'' || c == '/' || c == '&'; }

constexpr std::array<Byte, 256> kMaskBits = [] {
    std::array<Byte, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = Byte((kNameBytes[std::size_t(c)] ? 1 : 0) | (isCodeBlank(Byte(c)) ? 2 : 0)
                                 | (isSpecial(c) ? 4 : 0));
    return t;
}();

#if TALLYWICK_HAVE_SSE2
// The masks of the first 16 * blocks bytes at p (all readable), sixteen at
// a time.
inline void windowMasks(const Byte *p, unsigned blocks, Window &w)
{
    const __m128i letterShift = _mm_set1_epi8(char(0x80 - 'a')); // 'a'..'z' to -128..-103
    const __m128i digitShift = _mm_set1_epi8(char(0x80 - '0'));
    const __m128i controlShift = _mm_set1_epi8(char(0x80 - '\t')); // '\t'..'\r' to -128..-124
    for (unsigned q = 0; q < blocks; ++q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * q));
        const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(lower, letterShift), _mm_set1_epi8(char(-128 + 26)));
        const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, digitShift), _mm_set1_epi8(char(-128 + 10)));
        const __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
        const __m128i high = _mm_cmplt_epi8(v, _mm_setzero_si128());
        const __m128i nameBytes = _mm_or_si128(_mm_or_si128(letter, digit), _mm_or_si128(under, high));
        // Space, and '\t' to '\r' but for the LF no line holds.
        const __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
            _mm_cmplt_epi8(_mm_add_epi8(v, controlShift), _mm_set1_epi8(char(-128 + 5))));
        const __m128i blanks = _mm_or_si128(control, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
        const __m128i special = _mm_or_si128(
            _mm_or_si128(digit, _mm_cmpeq_epi8(v, _mm_set1_epi8('"'))),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(v, _mm_set1_epi8('/'))),
                         _mm_cmpeq_epi8(v, _mm_set1_epi8('&'))));
        const auto shift = 16 * q;
        w.name |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(nameBytes)) & 0xffff) << shift;
        w.blank |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(blanks)) & 0xffff) << shift;
        w.special |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(special)) & 0xffff) << shift;
    }
}
#endif

// The window of the line [.., e) from p, whose bytes may be read up to
// readable (at or past e).
inline Window windowAt(const Byte *p, const Byte *e, const Byte *readable)
{
    Window w;
    w.base = p;
    const auto n = std::size_t(std::min<std::ptrdiff_t>(e - p, 64));
    w.end = n >= 64 ? 0 : ~std::uint64_t(0) << n;
#if TALLYWICK_HAVE_SSE2
    const auto blocks = unsigned((n + 15) / 16);
    if (std::size_t(readable - p) >= 16 * blocks) {
        windowMasks(p, blocks, w);
    } else {
        Byte copy[64] = {};
        std::memcpy(copy, p, n);
        windowMasks(copy, blocks, w);
    }
#else
    (void)readable;
    for (std::size_t i = 0; i < n; ++i) {
        const Byte bits = kMaskBits[p[i]];
        w.name |= std::uint64_t(bits & 1) << i;
        w.blank |= std::uint64_t((bits >> 1) & 1) << i;
        w.special |= std::uint64_t(bits >> 2) << i;
    }
#endif
    w.name &= ~w.end;
    w.blank &= ~w.end;
    w.special &= ~w.end;
    return w;
}

// Most lines of code make no decision. A line can only add to the
// complexity when it goes on a condition, begins with a keyword (or Do,
// Loop), or holds an If( operator; any other line adds 0, found without
// reading it word by word.
bool mayDecide(const Byte *const begin, const Byte *const e, const Byte *const readable)
{
    const Byte *p = begin;
    while (p < e && isCodeBlank(*p))
        ++p;
    const Byte *w = p;
    // Only these letters begin a word that can open a decision: If,
    // ElseIf, Else If, Exception, For, While, Until, Case, Catch, Do, Loop.
    static constexpr std::array<bool, 256> kOpeners = [] {
        std::array<bool, 256> t{};
        for (const char c : std::string_view("iefwucdl")) {
            t[std::size_t(Byte(c))] = true;
            t[std::size_t(Byte(c - 0x20))] = true;
        }
        return t;
    }();
    if (p < e && kOpeners[*p]) {
        while (p < e && kNameBytes[*p])
            ++p;
        switch (kReservedTable.effect[reservedSlot(w, std::size_t(p - w), begin, readable)]) {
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
    }
    // Each '(' at once, eight bytes a step where they may be read.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    for (const Byte *q = p; q < e; q += 8) {
        std::uint64_t opens;
        if (readable - q >= 8) {
            opens = masks::gatherTopBits(masks::zeroBytes(load8(q) ^ (ones * '(')));
        } else {
            opens = 0;
            for (std::ptrdiff_t i = 0; i < std::min<std::ptrdiff_t>(e - q, 8); ++i)
                opens |= std::uint64_t(q[i] == '(') << i;
        }
        if (e - q < 8)
            opens &= (std::uint64_t(1) << (e - q)) - 1;
        for (; opens; opens &= opens - 1) {
            const Byte *b = q + std::countr_zero(opens);
            while (b > begin && isCodeBlank(b[-1]))
                --b;
            if (b - begin >= 2 && (b[-2] | 0x20) == 'i' && (b[-1] | 0x20) == 'f' && (b - begin == 2 || !kNameBytes[b[-3]]))
                return true;
        }
    }
    return false;
}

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

// The complexity and, with WithFingerprint, the fingerprint of the line of
// code [begin, e), whose bytes may be read up to readable; known: the line
// is known to be one that may decide.
//
// The line is read through masks of its name bytes and blanks, 64 bytes at
// a time: a word's start and end, and the next token past blanks, are each
// found at once, without a test per byte.
template <bool WithFingerprint>
int scan(const Byte *const begin, const Byte *const e, const Byte *const readable, bool &continuedCondition,
         std::uint64_t *fingerprint, bool known)
{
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

    const Byte *p = begin; // where reading goes on
    Window win = windowAt(begin, e, readable);
    bool code = true; // false once a "Rem" makes the rest of the line a comment
    while (code) {
        if (p - win.base >= 64) {
            if (p >= e)
                break;
            win = windowAt(p, e, readable);
        }
        const auto at = unsigned(p - win.base);
        const std::uint64_t ahead = ~std::uint64_t(0) << at;
        const std::uint64_t tokens = ~win.blank & ~win.end & ahead;
        if (tokens == 0) {
            if (win.end != 0)
                break; // blanks to the end of the line
            p = win.base + 64;
            continue;
        }
        const auto t = unsigned(std::countr_zero(tokens));
        p = win.base + t;
        const Byte c = *p;
        const bool first = firstToken;
        firstToken = false;
        if (!((win.special >> t) & 1)) {
            const std::uint64_t nameAhead = win.name >> t;
            if (!(nameAhead & 1)) {
                // An operator or punctuation.
                add(c);
                lastSignificant = c;
                beforeWord = c;
                ++p;
                continue;
            }
            // A word: its name bytes end at the first clear bit.
            const std::uint64_t rest = ~nameAhead;
            const Byte *q = p + (rest ? std::countr_zero(rest) : 64 - t);
            if (q == win.base + 64) {
                while (q < e && kNameBytes[*q])
                    ++q; // a word that runs past the window
            }
            const Byte *const w = p;
            p = q;
            const std::size_t slot = reservedSlot(w, std::size_t(q - w), begin, readable);
            const Effect effect = kReservedTable.effect[slot];
            if (effect == Effect::Rem && (w == begin || isCodeBlank(w[-1])))
                hashing = false; // "Rem" begins a comment: the fingerprint ends
            add(kReservedTable.token[slot]);
            lastSignificant = p[-1];
            // After "#", "." or "&" a word is a name ("#If", "x.Select").
            const bool keyword = (effect != Effect::None) & (effect != Effect::Opener) & (beforeWord != '#')
                & (beforeWord != '.') & (beforeWord != '&');
            opens |= first & (effect == Effect::Decision || effect == Effect::Case || effect == Effect::Exception);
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
                    code = false; // the rest of the line is a comment
                break;
            default:
                break;
            }
            previous = effect;
            firstWord = false;
            continue;
        }
        if (isCodeDigit(c)) {
            const Byte *const start = p;
            p = numberEnd(p, e);
            add(kNumberToken);
            lastSignificant = p[-1];
            // Digits run straight into a word ("1Else"): the word is what
            // settles a Case before them, as the digits alone are no word.
            if (p < e && kNameBytes[*p]
                && std::none_of(start, p, [](Byte b) { return b == '.' || b == '+' || b == '-'; })) {
                previous = Effect::None;
                firstWord = false;
                beforeWord = '0';
                continue;
            }
            plainWord();
            continue;
        }
        if (c == '\'')
            break; // a comment to the end of the line
        if (c == '/' && p + 1 < e && p[1] == '/')
            break;
        if (c == '"') { // a string; "" inside stands for one quote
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
            continue;
        }
        if (c == '&' && p + 1 < e) {
            const Byte radix = Byte(p[1] | 0x20);
            if (radix == 'h' || radix == 'c' || radix == 'o' || radix == 'b') {
                // "&hFF": a literal, though its letters read as a word
                // after the '&'.
                p += 2;
                while (p < e && kNameBytes[*p])
                    ++p;
                add(kNumberToken);
                lastSignificant = p[-1];
                plainWord();
                continue;
            }
        }
        // '/' or '&' as an operator.
        add(c);
        lastSignificant = c;
        beforeWord = c;
        ++p;
    }
    if constexpr (WithFingerprint)
        *fingerprint = h;
    if (pendingCase)
        ++decisions;
    // A condition that goes on after " _" keeps counting on the next line;
    // "_" must stand alone: "x_" is a name, not a continuation.
    continuedCondition = false;
    if (inCondition && lastSignificant == '_') {
        const std::string_view t = trimmedBytes(
            std::string_view(reinterpret_cast<const char *>(begin), std::size_t(std::min(p, e) - begin)));
        continuedCondition = t.size() >= 2 && t.back() == '_' && isCodeBlank(Byte(t[t.size() - 2]));
    }
    const int added = decisions + (inCondition ? conditions : 0);
    // Only a line that may decide adds to the complexity (see mayDecide):
    // a decision keyword after the first word counts only then.
    if (!known && !wasContinued && !opens && (added > 0 || continuedCondition) && !mayDecide(begin, e, readable)) {
        continuedCondition = false;
        return 0;
    }
    return added;
}

const Byte *bytesOf(std::string_view s) { return reinterpret_cast<const Byte *>(s.data()); }

} // namespace

int complexityOfLine(std::string_view line, bool &continuedCondition, std::size_t readable)
{
    const Byte *const b = bytesOf(line);
    const Byte *const e = b + line.size();
    const Byte *const r = b + std::max(readable, line.size());
    if (!continuedCondition && !mayDecide(b, e, r))
        return 0;
    return scan<false>(b, e, r, continuedCondition, nullptr, true);
}

int scanCodeLine(std::string_view line, bool &continuedCondition, std::uint64_t &fingerprint, std::size_t readable)
{
    const Byte *const b = bytesOf(line);
    return scan<true>(b, b + line.size(), b + std::max(readable, line.size()), continuedCondition, &fingerprint, false);
}

std::uint64_t codeLineFingerprint(std::string_view line)
{
    bool continued = false;
    std::uint64_t fingerprint = 0;
    scanCodeLine(line, continued, fingerprint);
    return fingerprint;
}

} // namespace counting
