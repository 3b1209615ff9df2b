/*
 * Helpers that measure, escape and reshape UTF-8 text for output. characterCount and visibleText
 * walk the bytes with text::validSequence and treat each byte outside a valid sequence as one
 * unit. The other functions are single-pass conversions of strings, lists and paths.
 */
#include "output/Text.h"

#include "core/text/Utf8.h"
#include "core/walk/NativeFiles.h"

#include <algorithm>
#include <cstdio>

namespace report {

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    // count goes up once per pass in the loop header, whether that pass consumed one ASCII byte, a
    // whole sequence or one stray byte: "é" (two bytes) followed by "a" gives 2.
    for (std::size_t i = 0; i < text.size(); ++count) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        const std::size_t n = text::validSequence(text.substr(i), c);
        // A length of zero means the byte starts no valid sequence, so stepping one byte keeps the
        // loop moving and counts that byte on its own.
        i += n ? n : 1;
    }
    return count;
}

namespace {

bool needsEscape(char32_t c)
{
    // Besides the C0 controls, DEL and the C1 controls, this covers the Unicode line and paragraph
    // separators, the bidirectional embedding, override and isolate controls, and the three
    // directional marks.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c;
}

} // namespace

std::string visibleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = text::validSequence(text.substr(i), c);
        if (n == 0) { // a byte that is not UTF-8 stays as it is
            out += text[i++];
            continue;
        }
        if (!needsEscape(c)) {
            out.append(text.substr(i, n));
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\r') {
            out += "\\r";
        } else if (c == U'\t') {
            out += "\\t";
        } else {
            char escape[16];
            if (c <= 0xff)
                std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(c));
            else
                std::snprintf(escape, sizeof escape, "\\u{%04x}", unsigned(c));
            out += escape;
        }
        i += n;
    }
    return out;
}

std::string readable(std::string_view text)
{
    return text::replaceInvalid(text);
}

std::string join(const std::vector<std::string> &parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    return out;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return out;
}

std::string nativePath(const std::filesystem::path &path)
{
#if defined(_WIN32)
    std::string shown = counting::nameOfPath(path);
    // On Windows the name arrives as UTF-8 with '/' separators, and the separators are turned into
    // backslashes for display.
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
#else
    return path.native();
#endif
}

} // namespace report
