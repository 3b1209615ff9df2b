#pragma once
// One line of method code read once, word by word, for what the structure
// pass wants of it: the decisions it adds to its member's complexity, and
// the fingerprint that finds copies of it (see Fingerprint.h).
//
// Complexity is 1 plus one for each decision keyword in a member's code
// lines, outside string literals and comments: If, ElseIf, For, While,
// Until, Catch, a Case that is neither "Case Else" nor "Select Case", an
// "Exception" that opens a handler, and And, Or, AndAlso, OrElse inside a
// condition.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace counting {

// Complexity keywords on one line of code: how many decisions it adds.
// continuedCondition tells whether the line before ended in " _" inside a
// condition (And/Or then count on this line too); it is updated for the
// next line.
// readable: how many bytes from the line's start may be read (the line and
// whatever follows it in the same buffer), if more than the line.
int complexityOfLine(std::string_view line, bool &continuedCondition, std::size_t readable = 0);

// complexityOfLine and codeLineFingerprint in one reading of the line: the
// decisions are returned, the fingerprint goes to fingerprint.
int scanCodeLine(std::string_view line, bool &continuedCondition, std::uint64_t &fingerprint, std::size_t readable = 0);

} // namespace counting
