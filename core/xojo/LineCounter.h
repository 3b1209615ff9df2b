#pragma once
// The counting rule for one Xojo project file, as pure functions over text.
//
// A line ends at LF. Each line is trimmed of Unicode white space (the
// White_Space characters, so a CR before the LF goes too) and then sorted
// into the first class that fits:
//   blank       the trimmed line is empty
//   comment     begins with "//" or "'"
//   structural  begins with "#tag", "Begin ", "End", "Inherits " or
//               "Implements " (letter case ignored)
//   code        anything else
// Code and comment lines are counted; blank and structural lines are not part
// of a file's total.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace counting {

enum class LineClass { Blank, Comment, Structural, Code };

struct LineCounts {
    std::int64_t code = 0;
    std::int64_t comment = 0;
    std::int64_t blank = 0;
    std::int64_t structural = 0;

    // A file's "total lines": every line that is neither blank nor structural.
    std::int64_t total() const { return code + comment; }
    std::int64_t lines() const { return code + comment + blank + structural; }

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

class LineSink;

// Classifies one line of UTF-8 text (the line is trimmed here). Bytes that
// are not valid UTF-8 stand for U+FFFD.
LineClass classifyLine(std::string_view line);

// Length of a UTF-8 byte-order mark at the start of the text (3 or 0).
std::size_t byteOrderMarkLength(std::string_view utf8);

// Counts the lines of a stretch of UTF-8 text. The text is split at every LF
// and the part after the last LF is a line of its own (an empty one when the
// text ends with LF). With lastPart false the text is one slice of a longer
// text that goes on after it: it must end with LF, and no line is counted
// after that LF. No byte-order mark handling here.
// A sink, if given, sees every line counted.
LineCounts countLineRange(std::string_view utf8, bool lastPart = true, LineSink *sink = nullptr);

// Counts a whole file's bytes: skips a leading byte-order mark, then counts.
// Bytes that are not valid UTF-8 stand for U+FFFD and never fail.
LineCounts countText(std::string_view utf8);

// Bytes of a line that are kept: its class depends only on its start, so a
// longer line is followed to its end without being stored.
inline constexpr std::size_t kLineKeepBytes = 4096;

// One line as the counting loop hands it to a sink that keeps a watch
// (see LineSink::look).
struct ShownLine {
    const char *bytes;
    std::uint32_t length;
    // Where its first byte other than a space or a tab is: length when
    // there is none, or none among the bytes shown.
    std::uint32_t lead;
    // How many bytes from its start may be read: the line and what follows
    // it in the same text, so a reader may take them eight at a time.
    std::uint32_t readable;
    LineClass cls;
    bool cut;
    std::string_view view() const { return {bytes, length}; }
};

// Lines a sink tallies by a bucket of its own (see LineWatch).
inline constexpr std::size_t kWatchBuckets = 8;

// What a sink asks of the counting loop instead of a call for every line:
// each line adds one to tally[its class][bucket], and goes on to the sink's
// look() only when show[its class] is set for its first byte past the
// indent (0 when it has none). The sink may change bucket and show in
// look(); the loop reads them afresh for every line.
struct LineWatch {
    std::int64_t (*tally)[kWatchBuckets] = nullptr;
    std::size_t bucket = 0;
    const std::array<bool, 256> *show[4] = {};
};

// Sees each line of a text as it is counted, in order.
class LineSink {
public:
    virtual ~LineSink() = default;
    // bytes is the line without its LF (a CR before the LF stays). A line
    // longer than the keep size comes as its start only, with cut set; its
    // leading white space may then have been dropped.
    virtual void line(std::string_view bytes, LineClass cls, bool cut) = 0;
    // A sink that keeps a watch (by default none) gets the lines of a
    // stretch of whole lines as it asks there, through look(), already
    // tallied; a line split between the pieces of a text still comes to
    // line().
    virtual LineWatch *watch() { return nullptr; }
    virtual void look(const ShownLine &) {}
};

// Counts a text handed over in pieces of any size, in memory bounded by the
// keep size whatever the length of a line: a line's start is kept, the rest
// is only scanned for its end and for whether anything but white space
// follows. Skips a leading byte-order mark; the counts are those of
// countText over the whole text.
class LineScanner {
public:
    // keepBytes below kMinKeepBytes is raised to it.
    explicit LineScanner(LineSink *sink = nullptr, std::size_t keepBytes = kLineKeepBytes);
    void feed(std::string_view bytes);
    // Ends the text (the part after its last LF is a line of its own) and
    // returns the counts of the whole text.
    LineCounts finish();

    // Enough for the longest prefix (11 characters of up to 4 bytes) and a
    // cut on a character boundary.
    static constexpr std::size_t kMinKeepBytes = 64;

private:
    void feedBody(const unsigned char *p, const unsigned char *e);
    void extend(const unsigned char *p, const unsigned char *e);
    void scanTail(const unsigned char *p, const unsigned char *e);
    void endLine();

    LineSink *m_sink;
    std::size_t m_keep;
    std::string m_head;    // start of the line not yet ended
    bool m_cut = false;     // the line went on past m_head
    bool m_dropped = false; // leading white space was dropped from m_head
    bool m_tailText = false; // past the cut, something other than white space
    unsigned char m_partial[3] = {}; // an unfinished UTF-8 sequence past the cut
    int m_partialLength = 0;
    bool m_markChecked = false;
    LineCounts m_counts;
};

// The line without the white space the trim removes at either end (the same
// set as classifyLine's), as a view into the same bytes.
std::string_view trimmedBytes(std::string_view line);

// True when the code point is white space to the trim (Unicode White_Space).
constexpr bool isUnicodeSpace(char32_t cp)
{
    if (cp < 0x80)
        return cp == 0x20 || (cp >= 0x09 && cp <= 0x0d);
    return cp == 0x85 || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a)
        || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000;
}

} // namespace counting
