#pragma once
// UTF-8 as the rest of the core needs it: text from a file or the system
// made valid, measured and cut the way the program shows it.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The length of the valid UTF-8 sequence at the start of bytes, with the
// code point it encodes, or 0 when it is not valid there (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate or
// a value past U+10FFFF).
std::size_t validSequence(std::string_view bytes, char32_t &codePoint);

// The text with each byte that is not part of valid UTF-8 replaced by
// U+FFFD.
std::string replaceInvalid(std::string_view bytes);
// The same, with a byte-order mark at its very start dropped (as text read
// from a file is taken).
std::string validUtf8(std::string_view bytes);

// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string &out, char32_t codePoint);

// Length in UTF-16 code units of valid UTF-8: a character past U+FFFF
// counts two, any other one.
std::size_t utf16Length(std::string_view valid);

// The longest start of valid UTF-8 that is at most maxUnits UTF-16 code
// units long, never half a character.
std::string_view leadingUtf16Units(std::string_view valid, std::size_t maxUnits);

// The parts of text between separators, in order, each handed to part;
// n separators make n + 1 parts, empty ones included.
template <typename Part>
void forEachPart(std::string_view text, char separator, Part &&part)
{
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        part(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return;
        at = end + 1;
    }
}

} // namespace text
