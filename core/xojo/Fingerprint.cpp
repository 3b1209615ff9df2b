#include "core/xojo/Fingerprint.h"

#include "core/text/Case.h"

#include <array>
#include <cstring>
#include <string>

namespace counting {

namespace {

using TokenByte = unsigned char;

// Xojo's reserved words, in lower case: they stay in a fingerprint, so
// "If a Then" and "While a" differ while "x = y + 1" and "n = m + 2" match.
constexpr std::string_view kReservedWords[] = {
    "addhandler", "addressof", "aggregates", "and", "andalso", "array", "as", "assigns", "break", "byref", "byval",
    "call", "case", "catch", "class", "const", "continue", "ctype", "declare", "delegate", "dim", "do", "downto",
    "each", "else", "elseif", "end", "enum", "event", "exception", "exit", "extends", "false", "finally", "for",
    "function", "get", "global", "goto", "handles", "if", "implements", "in", "inherits", "interface", "is", "isa",
    "lib", "loop", "me", "mod", "module", "namespace", "new", "next", "nil", "not", "object", "of", "optional",
    "or", "orelse", "paramarray", "private", "property", "protected", "public", "raise", "raiseevent", "redim",
    "rem", "removehandler", "return", "select", "self", "set", "shared", "static", "step", "structure", "sub",
    "super", "then", "to", "true", "try", "until", "var", "weakaddressof", "wend", "while", "with", "xor",
};

// The reserved words by first letter, each letter's in one run of the
// table above (which is in order), so a word is held against a few.
struct ReservedIndex {
    std::array<std::uint8_t, 27> start{};
    constexpr ReservedIndex()
    {
        std::size_t k = 0;
        for (int letter = 0; letter < 26; ++letter) {
            start[std::size_t(letter)] = std::uint8_t(k);
            while (k < std::size(kReservedWords) && kReservedWords[k][0] == 'a' + letter)
                ++k;
        }
        start[26] = std::uint8_t(k);
    }
};
constexpr ReservedIndex kReservedIndex;

// What a byte begins, for the token loop.
enum ByteClass : TokenByte { Blank, Name, Digit, Quote, Apostrophe, Slash, Ampersand, Other };

constexpr std::array<TokenByte, 256> kByteClasses = [] {
    std::array<TokenByte, 256> t{};
    for (int c = 0; c < 256; ++c) {
        TokenByte k = Other;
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

bool isNameByte(TokenByte c)
{
    const TokenByte k = kByteClasses[c];
    return k == Name || k == Digit;
}

// The tokens of a line, mixed into one number; order counts.
class TokenHash {
public:
    void add(std::uint64_t token) { m_h = (m_h ^ token) * 0x100000001b3ULL; }
    std::uint64_t value() const { return m_h; }

private:
    std::uint64_t m_h = 0xcbf29ce484222325ULL;
};

// Tokens: bytes (operators and punctuation) are 0..255; these follow.
constexpr std::uint64_t kIdentifierToken = 0x100;
constexpr std::uint64_t kStringToken = 0x101;
constexpr std::uint64_t kNumberToken = 0x102;
constexpr std::uint64_t kReservedToken = 0x200; // plus the word's index

// The index of a reserved word in kReservedWords, or -1.
int reservedIndex(std::string_view word)
{
    if (word.size() < 2 || word.size() > 14)
        return -1;
    const auto first = TokenByte(word[0] | 0x20);
    if (first < 'a' || first > 'z')
        return -1;
    const std::size_t letter = first - 'a';
    for (std::size_t k = kReservedIndex.start[letter]; k < kReservedIndex.start[letter + 1]; ++k) {
        const std::string_view r = kReservedWords[k];
        if (r.size() == word.size() && text::equalsAsciiNoCase(word, r))
            return int(k);
    }
    return -1;
}

} // namespace

std::uint64_t exactLineHash(std::string_view line)
{
    // Eight bytes a step: a line is hashed in a few multiplications, not
    // one a byte. The values are compared only within one run.
    constexpr std::uint64_t k = 0x9e3779b97f4a7c15ULL;
    std::uint64_t h = 0xcbf29ce484222325ULL ^ line.size();
    const char *p = line.data();
    std::size_t n = line.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * k;
    return h ^ (h >> 32);
}

std::uint64_t codeLineFingerprint(std::string_view line)
{
    const TokenByte *p = reinterpret_cast<const TokenByte *>(line.data());
    const TokenByte *const begin = p;
    const TokenByte *const e = p + line.size();
    TokenHash h;
    while (p < e) {
        const TokenByte c = *p;
        switch (kByteClasses[c]) {
        case Blank:
            ++p;
            continue;
        case Apostrophe:
            return h.value(); // a comment to the end of the line
        case Slash:
            if (p + 1 < e && p[1] == '/')
                return h.value();
            h.add(c);
            ++p;
            continue;
        case Quote: // "" inside a string stands for one quote
            ++p;
            for (;;) {
                const void *close = std::memchr(p, '"', std::size_t(e - p));
                p = close ? static_cast<const TokenByte *>(close) : e;
                if (p + 1 < e && p[1] == '"') {
                    p += 2;
                    continue;
                }
                break;
            }
            p = p < e ? p + 1 : e;
            h.add(kStringToken);
            continue;
        case Ampersand:
            if (p + 1 < e) {
                const TokenByte radix = TokenByte(p[1] | 0x20);
                if (radix == 'h' || radix == 'c' || radix == 'o' || radix == 'b') {
                    p += 2;
                    while (p < e && isNameByte(*p))
                        ++p;
                    h.add(kNumberToken);
                    continue;
                }
            }
            h.add(c);
            ++p;
            continue;
        case Digit:
            while (p < e && (isNameByte(*p) || *p == '.'))
                ++p;
            h.add(kNumberToken);
            continue;
        case Name: {
            const TokenByte *w = p;
            while (p < e && isNameByte(*p))
                ++p;
            const std::string_view word(reinterpret_cast<const char *>(w), std::size_t(p - w));
            const int k = reservedIndex(word);
            if (k >= 0 && kReservedWords[std::size_t(k)] == "rem" && (w == begin || kByteClasses[w[-1]] == Blank))
                return h.value(); // "Rem" begins a comment
            h.add(k >= 0 ? kReservedToken + std::uint64_t(k) : kIdentifierToken);
            continue;
        }
        default: // an operator or punctuation
            h.add(c);
            ++p;
            continue;
        }
    }
    return h.value();
}

} // namespace counting
