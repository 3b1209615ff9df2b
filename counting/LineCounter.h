#pragma once
// The counting rule for one Xojo project file, as pure functions over text.
//
// A line ends at LF. Each line is trimmed of Unicode white space (the set that
// QString::trimmed removes, so a CR before the LF goes too) and then sorted
// into the first class that fits:
//   blank       the trimmed line is empty
//   comment     begins with "//" or "'"
//   structural  begins with "#tag", "Begin ", "End", "Inherits " or
//               "Implements " (letter case ignored)
//   code        anything else
// Code and comment lines are counted; blank and structural lines are not part
// of a file's total.

#include <QStringView>
#include <QtGlobal>

#include <string_view>

namespace counting {

class StructureScanner;

enum class LineClass { Blank, Comment, Structural, Code };

struct LineCounts {
    qint64 code = 0;
    qint64 comment = 0;
    qint64 blank = 0;
    qint64 structural = 0;

    // A file's "total lines": every line that is neither blank nor structural.
    qint64 total() const { return code + comment; }
    qint64 lines() const { return code + comment + blank + structural; }

    LineCounts &operator+=(const LineCounts &o)
    {
        code += o.code;
        comment += o.comment;
        blank += o.blank;
        structural += o.structural;
        return *this;
    }
    friend bool operator==(const LineCounts &, const LineCounts &) = default;
};

// Classifies one line of decoded text (the line is trimmed here).
LineClass classifyLine(QStringView line);

// Length of a UTF-8 byte-order mark at the start of the text (3 or 0).
std::size_t byteOrderMarkLength(std::string_view utf8);

// Counts the lines of a stretch of UTF-8 text. The text is split at every LF
// and the part after the last LF is a line of its own (an empty one when the
// text ends with LF). With lastPart false the text is one slice of a longer
// text that goes on after it: it must end with LF, and no line is counted
// after that LF. No byte-order mark handling here. With a structure scanner,
// every line is also handed to it with its class.
LineCounts countLineRange(std::string_view utf8, bool lastPart = true, StructureScanner *structure = nullptr);

// Counts a whole file's bytes: skips a leading byte-order mark, then counts.
// Bytes that are not valid UTF-8 stand for U+FFFD and never fail.
LineCounts countText(std::string_view utf8);

// The line without the white space the trim removes at either end (the same
// set as classifyLine's), as a view into the same bytes.
std::string_view trimmedBytes(std::string_view line);

// True when the code point is white space to the trim (QChar::isSpace).
constexpr bool isUnicodeSpace(char32_t cp)
{
    if (cp < 0x80)
        return cp == 0x20 || (cp >= 0x09 && cp <= 0x0d);
    return cp == 0x85 || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a)
        || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000;
}

} // namespace counting
