#pragma once
// Patterns that leave files and folders out of a walk, written the way
// .gitignore files are:
//
//   name        a file or folder of that name at any depth ("*.xojo_report")
//   name/       a folder of that name at any depth ("Sparkle.framework/")
//   a/b, /a     a path from the chosen folder ("Tests/Old", "/Vendor")
//   **          any number of folders ("**/Tests/**", "Lib/**/Gen")
//   * ? [a-z]   any run of characters, one character, one of a set, never
//               across a '/'; "[!a]" or "[^a]" negates a set
//   !pattern    takes a path back in that an earlier pattern left out
//   \c          the character c itself ("\!", "\#", "\*")
//
// The last pattern that matches a path decides. A folder that is left out
// is not entered, so nothing under it can be taken back in. Names are
// compared with letter case on Linux and without it on macOS and Windows,
// as their file systems usually do.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace counting {

// Whether letter case tells names apart.
enum class LetterCase { Matters, Ignored };

class Exclusions {
public:
    struct Pattern {
        std::string text;                     // as given
        std::vector<std::u16string> components; // split at '/', "**" kept as its own component
        bool negated = false;
        bool folderOnly = false;
    };

    Exclusions() = default;

    // Compiles the patterns (UTF-8); on a pattern that cannot be read,
    // returns nothing and sets error to a message that names it (and where
    // it came from, when origins gives that for the pattern: "FILE, line N").
    static std::optional<Exclusions> compile(const std::vector<std::string> &patterns, std::string *error,
                                             LetterCase cs = platformCase(),
                                             const std::vector<std::string> &origins = {});

    // The patterns of a file in .gitignore form, each with the number of
    // the line it stands on.
    struct NumberedPattern {
        std::string text;
        std::size_t line = 0;
    };
    static std::vector<NumberedPattern> numberedPatternsFromText(std::string_view text);

    // The patterns of a file in .gitignore form: one a line, blank lines and
    // lines starting with '#' skipped, a CR before the line end ignored.
    static std::vector<std::string> patternsFromText(std::string_view text);

    // Whether a path relative to the chosen folder ('/' separators, no
    // leading or trailing '/') is left out. folder says whether it names a
    // folder; a folder is also left out when a pattern ending in "/**"
    // leaves out everything in it and no pattern could take anything back.
    // Names are compared by their UTF-16 units (a byte that is not UTF-8
    // as U+DC00 plus the byte).
    bool excludes(std::string_view relativePath, bool folder) const;

    bool isEmpty() const { return m_patterns.empty(); }

    static LetterCase platformCase();

private:
    std::vector<Pattern> m_patterns;
    LetterCase m_case = LetterCase::Matters;
    bool m_anyNegated = false;
};

} // namespace counting
