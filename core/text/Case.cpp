/*
 * Maps the case of UTF-8 text and compares names with case ignored. Single code points go through
 * ASCII arithmetic or sorted tables searched by binary search; mapText applies such a mapping
 * along a string, copying bytes that form no valid sequence unchanged. compareNoCase reads both
 * strings as UTF-16 units through Units and folds each unit, so names order by UTF-16 unit with
 * case ignored.
 */
#include "core/text/Case.h"

#include "core/text/Utf8.h"

#include <algorithm>
#include <iterator>

namespace text {

namespace {

struct CaseMapping {
    char32_t from;
    char32_t to;
};

#include "core/text/CaseTables.inc"

template <std::size_t N>
char32_t lookUp(const CaseMapping (&table)[N], char32_t c)
{
    // The tables must be sorted by from; a code point missing from a table maps to itself.
    const auto it = std::lower_bound(std::begin(table), std::end(table), c,
                                     [](const CaseMapping &m, char32_t v) { return m.from < v; });
    return it != std::end(table) && it->from == c ? it->to : c;
}

// Reads a name's UTF-16 units one at a time.
class Units {
public:
    explicit Units(std::string_view bytes) : m_bytes(bytes) {}
    bool next(char16_t &unit)
    {
        if (m_pendingLow) {
            unit = m_pendingLow;
            m_pendingLow = 0;
            return true;
        }
        if (m_at >= m_bytes.size())
            return false;
        const auto b = static_cast<unsigned char>(m_bytes[m_at]);
        if (b < 0x80) {
            unit = b;
            ++m_at;
            return true;
        }
        char32_t code = 0;
        const std::size_t n = validSequence(m_bytes.substr(m_at), code);
        if (n == 0) {
            // A byte that starts no valid sequence becomes one unit in 0xDC80–0xDCFF, e.g. 0xFF
            // gives 0xDCFF, so invalid bytes still compare by their value.
            unit = char16_t(0xDC00 + b);
            ++m_at;
            return true;
        }
        m_at += n;
        if (code < 0x10000) {
            unit = char16_t(code);
        } else {
            // Example: 0x1F600 gives 0xD83D now and leaves 0xDE00 for the next call.
            unit = char16_t(0xD800 + ((code - 0x10000) >> 10));
            m_pendingLow = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
    char16_t m_pendingLow = 0;
};

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The folded value a unit is compared by: the second unit of a pair stands
// for the whole folded character.
char32_t foldedUnit(char16_t unit, char16_t &last)
{
    char32_t c = unit;
    // last is the previous unit of the same string, so a low unit combines only with the high unit
    // right before it.
    if (isLowSurrogate(unit) && isHighSurrogate(last))
        c = 0x10000 + ((char32_t(last) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
    last = unit;
    return foldCase(c);
}

} // namespace

char32_t foldCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return lookUp(kFold, c);
}

char32_t toLowerSimple(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return lookUp(kLower, c);
}

char32_t toUpperSimple(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 32 : c;
    return lookUp(kUpper, c);
}

namespace {

template <typename Map>
std::string mapText(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        const std::size_t n = validSequence(text.substr(i), code);
        if (n == 0) {
            out += text[i++];
            continue;
        }
        map(out, code);
        i += n;
    }
    return out;
}

} // namespace

std::string toLowerText(std::string_view text)
{
    return mapText(text, [](std::string &out, char32_t c) {
        // One code point gets a fixed replacement of more than one character instead of its
        // one-to-one table value.
        if (c == 0x130) {
            out += "i\xCC\x87";
            return;
        }
        appendUtf8(out, toLowerSimple(c));
    });
}

std::string foldText(std::string_view text)
{
    return mapText(text, [](std::string &out, char32_t c) { appendUtf8(out, foldCase(c)); });
}

std::u16string utf16Units(std::string_view name)
{
    std::u16string out;
    out.reserve(name.size());
    Units units(name);
    char16_t u;
    while (units.next(u))
        out += u;
    return out;
}

int compareNoCase(std::string_view a, std::string_view b)
{
    Units ua(a);
    Units ub(b);
    char16_t lastA = 0;
    char16_t lastB = 0;
    for (;;) {
        char16_t x;
        char16_t y;
        const bool moreA = ua.next(x);
        const bool moreB = ub.next(y);
        // When one string runs out the shorter sorts first; 0 only when both end together.
        if (!moreA || !moreB)
            return moreA ? 1 : (moreB ? -1 : 0);
        const char32_t fx = foldedUnit(x, lastA);
        const char32_t fy = foldedUnit(y, lastB);
        // Only -1, 0 or 1 are returned, by folded value.
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
}

} // namespace text
