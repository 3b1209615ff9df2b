#pragma once
// Text as the output lays it out: UTF-8 in std::string, where a name or
// path keeps the system's bytes exactly (a byte that is not part of valid
// UTF-8 stays as it is until a line is written). Lengths are counted in
// characters: a valid UTF-8 sequence counts once, and so does each byte
// that is not part of one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace report {

// The lines of an output, without their terminators.
using Lines = std::vector<std::string>;

// Number of characters in text (see above).
std::size_t characterCount(std::string_view text);

// The text with every control character made visible, for the text report
// and messages, where a raw LF could fake a row and ESC could drive the
// terminal: "\n", "\r", "\t", "\xHH" for the other C0 and C1 controls and
// DEL, "\u{XXXX}" for line and paragraph separators and the bidirectional
// controls. Everything else stays as it is.
std::string visibleText(std::string_view text);

// The text for people: each byte that is not part of valid UTF-8 shows as
// U+FFFD.
std::string readable(std::string_view text);

// A whole number as text.
inline std::string number(std::int64_t value) { return std::to_string(value); }

// The parts joined by separator.
std::string join(const std::vector<std::string> &parts, std::string_view separator);
// Lines one after the other.
inline void append(Lines &lines, Lines more)
{
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// ASCII letters in upper or lower case; other bytes stay as they are.
std::string asciiUpper(std::string_view text);
std::string asciiLower(std::string_view text);

// A path in the system's own form for people to read: its bytes (on
// Windows, UTF-8 with '\' separators).
std::string nativePath(const std::filesystem::path &path);

} // namespace report
