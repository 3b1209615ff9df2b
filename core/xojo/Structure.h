#pragma once
// Where a Xojo file's counted lines sit: the structure pass.
//
// StructureScanner is fed every line of a file by the counting loop, in
// order, together with the class the counting rule gave it; it never reads
// the file itself. It keeps a stack of the open "#tag" blocks, each with its
// own depth of open "Begin"/"End" design blocks, and from that stack puts
// every code and comment line into exactly one Category, so the categories of
// a file always add up to its code and comment lines.
//
// Methods, event handlers, menu handlers and computed properties (the getter
// and setter together) are Members: a record is opened by the block's "#tag"
// line and closed by its end tag (or by whatever closes the block around it),
// and collects the member's lines and its cyclomatic complexity.
//
// Complexity is 1 plus one for each decision keyword in the member's code
// lines, outside string literals and comments; each code line is read once
// for it and for the member's fingerprint (CodeLine.h).

#include "core/xojo/CodeLine.h"
#include "core/xojo/LineCounter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace counting {

enum class Category : std::uint8_t {
    MethodCode,   // bodies of methods, events, getters/setters, menu handlers
    Declarations, // properties, constants, enums, structures, declares, ...
    Layout,       // Begin ... End design blocks
    Inspector,    // #tag ViewBehavior and similar inspector blocks
    Notes,        // #tag Note
    Other,        // the project manifest and everything no block claims
};
inline constexpr int kCategoryCount = 6;

// Short machine name ("method", "declarations", ...), used as JSON key.
std::string_view categoryKey(Category c);
// Caption for people ("Method code", "Declarations", ...).
std::string_view categoryTitle(Category c);

struct CategoryCounts {
    std::array<std::int64_t, kCategoryCount> code{};
    std::array<std::int64_t, kCategoryCount> comment{};

    std::int64_t lines(Category c) const { return code[std::size_t(c)] + comment[std::size_t(c)]; }
    std::int64_t codeSum() const;
    std::int64_t commentSum() const;

    CategoryCounts &operator+=(const CategoryCounts &o);
    friend bool operator==(const CategoryCounts &, const CategoryCounts &) = default;
};

enum class MemberKind : std::uint8_t { Method, Event, ComputedProperty, MenuHandler };
std::string_view memberKindName(MemberKind k);

// A member's name and owner are held by its FileStructure (see there).
struct Member {
    std::int64_t nameStart = 0; // where the name begins in FileStructure::names
    std::int64_t firstLine = 0; // 1-based line of the "#tag" line that opens it
    std::int64_t code = 0;
    std::int64_t comment = 0;
    std::uint32_t owner = 0; // index into FileStructure::owners
    std::uint16_t nameLength = 0;
    MemberKind kind = MemberKind::Method;
    int complexity = 1;
    // Its code lines with names and literals taken out (see Fingerprint.h),
    // gathered in StructureDetail::Copies: members with equal fingerprints
    // are copies of one another.
    std::uint64_t fingerprint = 0;
    // In StructureDetail::Changes: its code lines' exact bytes (blank
    // space at either end left out), to tell whether its code changed, and
    // its first code line's (the signature, which tells overloads apart).
    std::uint64_t codeHash = 0;
    std::uint64_t signature = 0;
};

// A file lists at most this many members; any more are counted in the
// categories (and in FileStructure::unlistedMembers) but not listed, so
// a file made of nothing but empty methods cannot take memory several
// times its size.
inline constexpr std::size_t kMaxListedMembers = 100000;

// "#tag" blocks nested deeper than this are not followed: their lines count
// with the block around them, and their members are not listed.
inline constexpr std::size_t kMaxNestingFollowed = 64;

struct FileStructure {
    CategoryCounts categories;
    std::vector<Member> members;
    std::int64_t unlistedMembers = 0; // members past kMaxListedMembers
    bool nestingCut = false;    // blocks nested past kMaxNestingFollowed were not followed
    // The members' names one after another, and the owners they share
    // (class, module, interface or window; "Window.Control" for a control's
    // events): a file's names take a few blocks of memory, not one each.
    // All valid UTF-8.
    std::string names;
    std::vector<std::string> owners;

    std::string_view name(const Member &m) const
    {
        return std::string_view(names).substr(std::size_t(m.nameStart), m.nameLength);
    }
    const std::string &owner(const Member &m) const { return owners[m.owner]; }
};

// How much of the structure a pass gathers: the lines by category only, the
// members as well (their names, owners, lines and complexity), the members
// with the fingerprints of their code, for finding copies, or with the
// exact hashes of their code instead, for telling which changed, or both
// (a review of a change: which members changed, and which copy another).
// The categories are the same either way.
enum class StructureDetail : std::uint8_t { Categories, Members, Copies, Changes, Review };

class StructureScanner final : public LineSink {
public:
    // fallbackOwner names members whose class, module or window is not
    // declared in the file (usually the file's base name).
    explicit StructureScanner(std::string fallbackOwner = {}, StructureDetail detail = StructureDetail::Members);
    ~StructureScanner() override;
    StructureScanner(const StructureScanner &) = delete;
    StructureScanner &operator=(const StructureScanner &) = delete;

    // The next line of the file: its bytes without the LF (perhaps only
    // the first part of a very long line) and the class the counting rule
    // gave it. Lines are numbered from 1 in the order they arrive.
    void line(std::string_view bytes, LineClass cls, bool cut) override;
    // The counting loop tallies lines by category itself, and shows only
    // the lines that may change something.
    LineWatch *watch() override { return &m_watch; }
    void look(const ShownLine &line) override;

    // Closes whatever is still open and hands over the result.
    FileStructure finish();

private:
    struct Block;
    // Where a line inside the block counts: inside a design block, layout
    // (but for build steps, which stay where their block is).
    static Category categoryIn(const Block &b);
    void openTag(std::string_view word, std::string_view rest);
    void closeTag(std::string_view word);
    void popTo(std::size_t size);
    void openMember(MemberKind kind);
    void closeMember();
    void structural(std::string_view trimmed);
    bool codeLine(std::string_view line, std::size_t readable);
    // Lines so far: the number of the line being looked at.
    std::int64_t linesSeen() const;
    void refresh();
    std::uint32_t ownerHere();
    std::uint32_t addOwner(std::string name);
    void nameMember(std::string_view name);
    void nameDeclaration(std::string_view line);

    std::vector<Block> m_stack;
    FileStructure m_result;
    // Lines by class and by the bucket they count in, added up as they pass
    // (by the counting loop, through m_watch): the buckets are the
    // categories, and one more for method code while a member is open, so
    // its comments are the member's. m_watch also tells which lines need a
    // closer look; refresh() sets it whenever the blocks change.
    std::int64_t m_tally[4][kWatchBuckets] = {};
    LineWatch m_watch;
    std::int64_t m_memberCommentsFrom = 0; // the member bucket's comments when the member opened
    Member m_member;
    std::size_t m_memberDepth = 0; // stack size that holds the member; 0: none
    bool m_memberNamed = false;
    bool m_continuedCondition = false;
    std::string m_designName; // the window, menu, toolbar or report's own name
    std::string m_fallbackOwner;
    std::int64_t m_designOwner = -1;   // their indices in the owner list, once used
    std::int64_t m_fallbackIndex = -1;
    bool m_keepMembers = true;
    bool m_keepFingerprints = false;
    bool m_keepCodeHashes = false;
    bool m_memberListed = false; // the open member gets a record
    std::uint64_t m_stackChanges = 0;  // counts every change to the blocks and their design depths
    std::uint64_t m_strayEndAt = ~std::uint64_t(0); // m_stackChanges when an End last found nothing to close
};

// The whole structure of one text, for tests and tools (the counting loop
// feeds a scanner itself).
FileStructure scanText(std::string_view utf8, const std::string &fallbackOwner = {},
                       StructureDetail detail = StructureDetail::Members);

} // namespace counting
