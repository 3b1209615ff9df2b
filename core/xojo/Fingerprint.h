#pragma once
// The fingerprint of code for finding copies: what a line of code does
// with its names and literals taken out. Identifiers become one
// placeholder, string, number, "&h", "&c", "&o" and "&b" literals another
// each, keywords and operators stay as they are (keywords in either case),
// and a comment at the end of the line is dropped; so two lines that differ
// only in names and literals have the same fingerprint, and a line with one
// more statement or another keyword does not.

#include <cstdint>
#include <string_view>

namespace counting {

// The fingerprint of one code line; blank space does not count.
std::uint64_t codeLineFingerprint(std::string_view line);

// The hash of a line's exact bytes, for telling whether code changed.
std::uint64_t exactLineHash(std::string_view line);

// A member's fingerprint with one more code line: order counts.
constexpr std::uint64_t addLineFingerprint(std::uint64_t member, std::uint64_t line)
{
    return (member ^ line) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
}

} // namespace counting
