#pragma once
// Letter case as the walk's name order and the exclusion patterns need it:
// Unicode's simple case folding and simple lower- and upper-case mappings,
// from tables generated from the Unicode data files.

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

char32_t foldCase(char32_t c);
char32_t toLowerSimple(char32_t c);
char32_t toUpperSimple(char32_t c);

// A name's UTF-16 code units: valid UTF-8 as its characters, and each byte
// that is not part of valid UTF-8 as U+DC00 plus the byte, so a name of any
// bytes has exactly one such form.
std::u16string utf16Units(std::string_view name);

// Text in lower case (each character's lower case; U+0130 becomes "i"
// and U+0307, its full mapping) and case-folded (simple folding), as
// QString's toLower and toCaseFolded give them. Bytes that are not UTF-8
// stay as they are.
std::string toLowerText(std::string_view text);
std::string foldText(std::string_view text);

// Orders two names as a case-insensitive comparison of their UTF-16 forms
// does: unit by unit, each folded (a surrogate pair's second unit by the
// folded character), a name that is the start of the other first.
// Negative, zero or positive.
int compareNoCase(std::string_view a, std::string_view b);

// Whether text is lower, a word in lower-case ASCII, with its ASCII
// letters in either case (keywords, tags and extensions).
inline bool equalsAsciiNoCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? char(c | 0x20) : c) != lower[i])
            return false;
    }
    return true;
}
inline bool startsWithAsciiNoCase(std::string_view text, std::string_view lowerPrefix)
{
    return text.size() >= lowerPrefix.size() && equalsAsciiNoCase(text.substr(0, lowerPrefix.size()), lowerPrefix);
}

} // namespace text
