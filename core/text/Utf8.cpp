/*
 * Checks, repairs, encodes and measures UTF-8. replaceInvalid uses validSequence to copy valid
 * sequences and replace each bad byte, and validUtf8 drops a byte-order mark before calling it.
 * utf16Length and leadingUtf16Units read only lead bytes, so they expect text that has already
 * been made valid.
 */
#include "core/text/Utf8.h"

namespace text {

std::size_t validSequence(std::string_view bytes, char32_t &codePoint)
{
    if (bytes.empty())
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char b = p[0];
    std::size_t n;
    char32_t min;
    char32_t code;
    // Lead bytes 0xC0 and 0xC1 fall to the last branch because they could only start an overlong
    // two-byte form. Lead bytes from 0xF5 up would always go past U+10FFFF.
    if (b < 0x80) {
        codePoint = b;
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
    if (bytes.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 builds 0, below the 0x800 a three-byte
    // form needs, and ED A0 80 builds U+D800, a surrogate.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    codePoint = code;
    return n;
}

void appendUtf8(std::string &out, char32_t c)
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

std::string validUtf8(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return replaceInvalid(bytes);
}

std::string replaceInvalid(std::string_view bytes)
{
    std::size_t i = 0;
    // Text that is all ASCII is returned as a plain copy, with no decoding.
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
        ++i;
    std::string out(bytes.substr(0, i));
    if (i == bytes.size())
        return out;
    out.reserve(bytes.size() + 8);
    while (i < bytes.size()) {
        char32_t code = 0;
        if (const std::size_t n = validSequence(bytes.substr(i), code)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view valid)
{
    std::size_t units = 0;
    for (const char c : valid) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string_view leadingUtf16Units(std::string_view valid, std::size_t maxUnits)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < valid.size()) {
        const auto b = static_cast<unsigned char>(valid[i]);
        // Example: "a" followed by a four-byte character, with maxUnits 2, stops after "a", since
        // the character's cost of 2 would bring the total to 3.
        const std::size_t width = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        const std::size_t cost = b >= 0xF0 ? 2 : 1;
        if (units + cost > maxUnits)
            break;
        units += cost;
        i += width;
    }
    return valid.substr(0, i);
}

} // namespace text
