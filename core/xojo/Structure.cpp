#include "core/xojo/Structure.h"

#include "core/xojo/CodeLine.h"
#include "core/xojo/Fingerprint.h"

#include "core/text/Case.h"
#include "core/text/Utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace counting {

// What a "#tag" block is to the scanner. Outside the anonymous namespace:
// the scanner's own Block holds one.
enum class Role : std::uint8_t {
    Root,     // outside every block
    Owner,    // #tag Class, Module, Interface
    Member,   // #tag Method, Event, MenuHandler, ComputedProperty
    Accessor, // #tag Getter, Setter
    Events,   // #tag Events ControlName
    Plain,    // any other block
};

namespace {

using Byte = unsigned char;

constexpr Byte lower(Byte c) { return (c >= 'A' && c <= 'Z') ? Byte(c | 0x20) : c; }

// Bytes of names and keywords: letters, digits, '_' and every byte of a
// multi-byte character.
constexpr std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
    return t;
}();
constexpr bool isWordByte(Byte c) { return kWordBytes[c]; }
constexpr bool isBlank(Byte c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// FNV-1a over the lower-cased word: end tags are matched to open tags by it.
std::uint32_t wordHash(std::string_view word)
{
    std::uint32_t h = 2166136261u;
    for (const char c : word) {
        h ^= lower(Byte(c));
        h *= 16777619u;
    }
    return h;
}

// Splits words off the front of a line: identifiers, or single other bytes.
class Words {
public:
    explicit Words(std::string_view s) : m_s(s) {}
    // The next word; empty at the end. Blanks between words are skipped.
    std::string_view next()
    {
        while (m_i < m_s.size() && isBlank(Byte(m_s[m_i])))
            ++m_i;
        const std::size_t start = m_i;
        while (m_i < m_s.size() && isWordByte(Byte(m_s[m_i])))
            ++m_i;
        if (m_i == start && m_i < m_s.size())
            ++m_i;
        return m_s.substr(start, m_i - start);
    }
    std::string_view rest() const { return m_s.substr(m_i); }

private:
    std::string_view m_s;
    std::size_t m_i = 0;
};

// A name read from the file, made valid UTF-8 as it is shown.
std::string text(std::string_view bytes) { return text::validUtf8(bytes); }

bool isModifier(std::string_view w)
{
    for (const std::string_view m : {"public", "private", "protected", "global", "shared", "friend", "partial"}) {
        if (text::equalsAsciiNoCase(w, m))
            return true;
    }
    return false;
}

// The next word after any access modifiers and an "Attributes( ... )" list.
std::string_view afterModifiers(Words &words)
{
    for (;;) {
        std::string_view w = words.next();
        if (isModifier(w))
            continue;
        if (text::equalsAsciiNoCase(w, "attributes")) {
            int depth = 0;
            for (std::string_view a = words.next(); !a.empty(); a = words.next()) {
                if (a == "(")
                    ++depth;
                else if (a == ")" && --depth <= 0)
                    break;
            }
            continue;
        }
        return w;
    }
}

// "Protected Class App" -> "App"; empty when the line declares no owner.
std::string_view ownerName(std::string_view line)
{
    Words words(line);
    const std::string_view w = afterModifiers(words);
    if (text::equalsAsciiNoCase(w, "class") || text::equalsAsciiNoCase(w, "module") || text::equalsAsciiNoCase(w, "interface")) {
        const std::string_view name = words.next();
        if (!name.empty() && isWordByte(Byte(name[0])))
            return name;
    }
    return {};
}

// "Private Function Twice(n As Integer) As Integer" -> "Twice". A line that
// does not read as a header gives its first word.
std::string_view memberName(std::string_view line)
{
    Words words(line);
    std::string_view w = afterModifiers(words);
    if (text::equalsAsciiNoCase(w, "sub") || text::equalsAsciiNoCase(w, "function") || text::equalsAsciiNoCase(w, "event")
        || text::equalsAsciiNoCase(w, "get") || text::equalsAsciiNoCase(w, "set")) {
        const std::string_view name = words.next();
        if (!name.empty() && isWordByte(Byte(name[0])))
            return name;
    }
    return (!w.empty() && isWordByte(Byte(w[0]))) ? w : std::string_view();
}

// ---- categories of blocks ------------------------------------------------

struct TagRule {
    std::string_view word; // lower case
    Role role;
    Category category;
    MemberKind kind;
};

constexpr TagRule kTagRules[] = {
    {"class", Role::Owner, Category::Other, MemberKind::Method},
    {"module", Role::Owner, Category::Other, MemberKind::Method},
    {"interface", Role::Owner, Category::Other, MemberKind::Method},
    {"method", Role::Member, Category::MethodCode, MemberKind::Method},
    {"event", Role::Member, Category::MethodCode, MemberKind::Event},
    {"menuhandler", Role::Member, Category::MethodCode, MemberKind::MenuHandler},
    {"computedproperty", Role::Member, Category::Declarations, MemberKind::ComputedProperty},
    {"getter", Role::Accessor, Category::MethodCode, MemberKind::ComputedProperty},
    {"setter", Role::Accessor, Category::MethodCode, MemberKind::ComputedProperty},
    {"events", Role::Events, Category::Other, MemberKind::Method},
    {"property", Role::Plain, Category::Declarations, MemberKind::Method},
    {"constant", Role::Plain, Category::Declarations, MemberKind::Method},
    {"enum", Role::Plain, Category::Declarations, MemberKind::Method},
    {"structure", Role::Plain, Category::Declarations, MemberKind::Method},
    {"externalmethod", Role::Plain, Category::Declarations, MemberKind::Method},
    {"delegatedeclaration", Role::Plain, Category::Declarations, MemberKind::Method},
    {"hook", Role::Plain, Category::Declarations, MemberKind::Method},
    {"viewbehavior", Role::Plain, Category::Inspector, MemberKind::Method},
    {"session", Role::Plain, Category::Inspector, MemberKind::Method},
    {"note", Role::Plain, Category::Notes, MemberKind::Method},
    // Build steps: their Begin ... End blocks are scripts the IDE runs when
    // it builds, not layout; they count as project and other.
    {"buildautomation", Role::Plain, Category::Other, MemberKind::Method},
};

const TagRule *tagRule(std::string_view word)
{
    if (word.empty())
        return nullptr;
    const char first = char(lower(Byte(word[0])));
    for (const TagRule &r : kTagRules) {
        if (r.word.size() == word.size() && r.word[0] == first && text::equalsAsciiNoCase(word, r.word))
            return &r;
    }
    return nullptr;
}

// Deeper nesting than this is not followed (the lines still count, and the
// file says so). Real files nest a handful of blocks; the bound keeps every
// search of the stack short whatever a file holds.
constexpr std::size_t kMaxDepth = kMaxNestingFollowed;

// Room for members made at a file's first member, and for their names.
constexpr std::size_t kMembersReserved = 16;
constexpr std::size_t kNamesReserved = 256;
// Longer names are kept to this many characters (far past any real one).
constexpr std::size_t kMaxNameLength = 255;

// The line tally's bucket of method code inside an open member.
constexpr std::size_t kMemberBucket = kCategoryCount;
static_assert(kMemberBucket < kWatchBuckets);

} // namespace

std::string_view categoryKey(Category c)
{
    switch (c) {
    case Category::MethodCode: return "method";
    case Category::Declarations: return "declarations";
    case Category::Layout: return "layout";
    case Category::Inspector: return "inspector";
    case Category::Notes: return "notes";
    case Category::Other: return "other";
    }
    return {};
}

std::string_view categoryTitle(Category c)
{
    switch (c) {
    case Category::MethodCode: return "Method code";
    case Category::Declarations: return "Declarations";
    case Category::Layout: return "Layout";
    case Category::Inspector: return "Inspector metadata";
    case Category::Notes: return "Notes";
    case Category::Other: return "Project and other";
    }
    return {};
}

std::string_view memberKindName(MemberKind k)
{
    switch (k) {
    case MemberKind::Method: return "method";
    case MemberKind::Event: return "event";
    case MemberKind::ComputedProperty: return "property";
    case MemberKind::MenuHandler: return "menu handler";
    }
    return {};
}

std::int64_t CategoryCounts::codeSum() const
{
    std::int64_t s = 0;
    for (const std::int64_t v : code)
        s += v;
    return s;
}

std::int64_t CategoryCounts::commentSum() const
{
    std::int64_t s = 0;
    for (const std::int64_t v : comment)
        s += v;
    return s;
}

CategoryCounts &CategoryCounts::operator+=(const CategoryCounts &o)
{
    for (int i = 0; i < kCategoryCount; ++i) {
        code[std::size_t(i)] += o.code[std::size_t(i)];
        comment[std::size_t(i)] += o.comment[std::size_t(i)];
    }
    return *this;
}

// "End", alone or before a blank or a comment: the end of a statement block.
bool isEndStatement(std::string_view t)
{
    return text::startsWithAsciiNoCase(t, "end") && (t.size() == 3 || isBlank(Byte(t[3])) || t[3] == '\'' || t[3] == '/');
}

// "BeginSegmented SegmentedControl SC1": Begin joined to a type, then a
// name, and no assignment.
bool opensDesignBlock(std::string_view line)
{
    // Most lines of a layout are properties: one look at their first byte
    // past spaces and tabs settles them (any other kind of space, ASCII or
    // not, goes on to the full test).
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return false;
    if (const auto c = Byte(line[first]); c > 0x20 && c < 0x80 && (c | 0x20) != 'b')
        return false;
    const std::string_view t = trimmedBytes(line);
    if (t.size() <= 5 || !text::startsWithAsciiNoCase(t, "begin") || !isWordByte(Byte(t[5])) || t.find('=') != std::string_view::npos)
        return false;
    Words words(t);
    words.next();
    const std::string_view name = words.next();
    return !name.empty() && isWordByte(Byte(name[0]));
}

// ---- the scanner ---------------------------------------------------------

struct StructureScanner::Block {
    std::uint32_t tag = 0; // wordHash of the tag word
    Role role = Role::Root;
    Category category = Category::Other;
    bool inInterface = false;
    bool headerRead = false; // an owner's first code line has been read
    std::int32_t designDepth = 0; // open Begin blocks directly in this block
    bool buildSteps = false;      // a BuildAutomation block: its Begin blocks are no layout
    std::int64_t owner = -1;      // an owner's name, or "Window.Control" of an Events block, in the owner list
};

Category StructureScanner::categoryIn(const Block &b)
{
    return b.designDepth > 0 && !b.buildSteps ? Category::Layout : b.category;
}

StructureScanner::StructureScanner(std::string fallbackOwner, StructureDetail detail)
    : m_fallbackOwner(std::move(fallbackOwner)), m_keepMembers(detail != StructureDetail::Categories),
      m_keepFingerprints(detail == StructureDetail::Copies || detail == StructureDetail::Review),
      m_keepCodeHashes(detail == StructureDetail::Changes || detail == StructureDetail::Review)
{
    m_stack.reserve(16);
    m_stack.push_back(Block{});
    m_watch.tally = m_tally;
    refresh();
}

StructureScanner::~StructureScanner() = default;

std::uint32_t StructureScanner::addOwner(std::string name)
{
    // Blocks of one owner often follow each other (a control's events).
    auto &owners = m_result.owners;
    for (std::size_t i = owners.size(), seen = 0; i-- > 0 && seen < 4; ++seen) {
        if (owners[i] == name)
            return std::uint32_t(i);
    }
    owners.push_back(std::move(name));
    return std::uint32_t(m_result.owners.size() - 1);
}

std::uint32_t StructureScanner::ownerHere()
{
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (it->owner >= 0)
            return std::uint32_t(it->owner);
    }
    if (!m_designName.empty()) {
        if (m_designOwner < 0)
            m_designOwner = addOwner(m_designName);
        return std::uint32_t(m_designOwner);
    }
    if (m_fallbackIndex < 0)
        m_fallbackIndex = addOwner(m_fallbackOwner);
    return std::uint32_t(m_fallbackIndex);
}

void StructureScanner::nameMember(std::string_view name)
{
    std::string &names = m_result.names;
    if (names.capacity() < kNamesReserved)
        names.reserve(kNamesReserved);
    const std::size_t start = names.size();
    // Names are nearly always ASCII, and taken as they are.
    if (std::all_of(name.begin(), name.end(), [](char c) { return Byte(c) < 0x80; })) {
        names.append(name.substr(0, kMaxNameLength));
    } else {
        const std::string decoded = text(name);
        names.append(text::leadingUtf16Units(decoded, kMaxNameLength)); // not half a character
    }
    m_member.nameStart = std::int64_t(start);
    m_member.nameLength = std::uint16_t(names.size() - start);
}

void StructureScanner::openMember(MemberKind kind)
{
    m_member = Member{};
    m_memberListed = m_keepMembers && m_result.members.size() < kMaxListedMembers;
    m_member.owner = m_memberListed ? ownerHere() : 0;
    m_member.kind = kind;
    m_member.firstLine = linesSeen();
    m_memberCommentsFrom = m_tally[std::size_t(LineClass::Comment)][kMemberBucket];
    m_memberDepth = m_stack.size();
    m_memberNamed = false;
    m_continuedCondition = false;
}

void StructureScanner::closeMember()
{
    m_member.comment = m_tally[std::size_t(LineClass::Comment)][kMemberBucket] - m_memberCommentsFrom;
    if (m_memberListed) {
        if (m_member.nameLength == 0)
            nameMember("(unnamed)");
        // A file with members mostly has a dozen or more: growing the list
        // from one, two, four... would allocate and move it five times.
        if (m_result.members.capacity() == 0)
            m_result.members.reserve(kMembersReserved);
        m_result.members.push_back(m_member);
    } else if (m_keepMembers) {
        ++m_result.unlistedMembers;
    }
    m_member = Member{};
    m_memberListed = false;
    m_memberDepth = 0;
}

void StructureScanner::popTo(std::size_t size)
{
    size = std::max<std::size_t>(size, 1); // the root stays
    while (m_stack.size() > size) {
        if (m_stack.size() == m_memberDepth)
            closeMember();
        m_stack.pop_back();
        ++m_stackChanges;
    }
}

void StructureScanner::openTag(std::string_view word, std::string_view rest)
{
    const TagRule *rule = tagRule(word);
    const Block &parent = m_stack.back();
    Block b;
    b.tag = wordHash(word);
    b.inInterface = parent.inInterface;
    b.role = rule ? rule->role : Role::Plain;
    b.category = categoryIn(parent);
    b.buildSteps = parent.buildSteps || text::equalsAsciiNoCase(word, "buildautomation");
    if (rule && rule->role != Role::Accessor)
        b.category = rule->category;

    if (b.role == Role::Owner) {
        b.inInterface = text::equalsAsciiNoCase(word, "interface");
    } else if (b.role == Role::Member && b.inInterface) {
        // An interface method is a signature: declared, never executed.
        b.role = Role::Plain;
        b.category = Category::Declarations;
    } else if (b.role == Role::Member && m_memberDepth != 0) {
        // A new member while one is open: that one lost its end tag.
        popTo(m_memberDepth - 1);
    } else if (b.role == Role::Events && m_keepMembers && m_result.members.size() < kMaxListedMembers) {
        Words words(rest);
        std::string_view control = words.next();
        if (control == ",")
            control = {};
        const std::uint32_t window = ownerHere();
        // Owners are bounded like members: past the limit a control's events
        // are the window's.
        const bool room = m_result.owners.size() < kMaxListedMembers;
        b.owner = (control.empty() || !room) ? window : addOwner(m_result.owners[window] + '.' + text(control));
    }
    if (m_stack.size() >= kMaxDepth) {
        m_result.nestingCut = true;
        return;
    }
    m_stack.push_back(std::move(b));
    ++m_stackChanges;
    if (rule && rule->role == Role::Member && m_memberDepth == 0 && m_stack.back().role == Role::Member)
        openMember(rule->kind);
    else if (rule && rule->role == Role::Accessor) {
        m_stack.back().category = Category::MethodCode;
        if (m_memberDepth == 0)
            openMember(MemberKind::ComputedProperty); // a getter or setter on its own
    }
}

void StructureScanner::closeTag(std::string_view word)
{
    const std::uint32_t h = wordHash(word);
    for (std::size_t i = m_stack.size(); i-- > 1;) {
        if (m_stack[i].tag == h) {
            popTo(i);
            return;
        }
    }
    // A stray end tag: nothing of that kind is open.
}

void StructureScanner::structural(std::string_view t)
{
    if (t.size() >= 4 && t[0] == '#' && text::startsWithAsciiNoCase(t, "#tag")) {
        Words words(t.substr(4));
        const std::string_view word = words.next();
        if (word.empty() || !isWordByte(Byte(word[0])))
            return;
        if (word.size() > 3 && text::startsWithAsciiNoCase(word, "end"))
            closeTag(word.substr(3));
        else
            openTag(word, words.rest());
        return;
    }
    Block &top = m_stack.back();
    if (top.role == Role::Member && m_memberDepth == m_stack.size() && !m_memberNamed
        && m_member.kind == MemberKind::ComputedProperty && !isEndStatement(t)) {
        // The declaration line of a computed property whose name the rule
        // takes for structure: "EndFrame As Double".
        nameDeclaration(t);
        return;
    }
    const Category here = categoryIn(top);
    if (here != Category::Other && here != Category::Layout)
        return; // "End If", "End Sub" and the like inside code or declarations
    if (text::startsWithAsciiNoCase(t, "begin") && t.size() > 5 && isBlank(Byte(t[5]))) {
        if (top.designDepth == 0 && m_designName.empty() && top.category != Category::Layout && !top.buildSteps) {
            // "Begin DesktopWindow Name", or a qualified type:
            // "Begin MyLib.BaseWindow Name".
            Words words(t.substr(5));
            const std::string_view type = words.next();
            std::string_view name = words.next();
            while (name == ".") {
                words.next();
                name = words.next();
            }
            m_designName = text(!name.empty() && isWordByte(Byte(name[0])) ? name : type);
        }
        if (top.designDepth < std::numeric_limits<std::int32_t>::max()) {
            ++top.designDepth;
            ++m_stackChanges;
        }
        return;
    }
    if (isEndStatement(t)) {
        if (top.designDepth > 0) {
            --top.designDepth;
            ++m_stackChanges;
            return;
        }
        // A design block's End with an unclosed tag inside it: close up to
        // it. A stray End finds nothing to close until the blocks change,
        // so a run of them is looked at once.
        if (m_strayEndAt == m_stackChanges)
            return;
        for (std::size_t i = m_stack.size() - 1; i >= 1; --i) {
            if (m_stack[i].role != Role::Plain)
                break;
            if (m_stack[i - 1].designDepth > 0) {
                popTo(i);
                --m_stack.back().designDepth;
                ++m_stackChanges;
                return;
            }
        }
        m_strayEndAt = m_stackChanges;
    }
}

void StructureScanner::nameDeclaration(std::string_view line)
{
    Words words(line);
    const std::string_view name = afterModifiers(words);
    if (m_keepMembers && m_memberListed && !name.empty() && isWordByte(Byte(name[0])))
        nameMember(name);
    m_memberNamed = true;
}

// Bytes a line of a design block may begin with when it opens another
// ("BeginSegmented ..."): a 'b', or anything opensDesignBlock reads further.
constexpr std::array<bool, 256> kMayOpenDesign = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = !(c > 0x20 && c < 0x80) || (c | 0x20) == 'b';
    return t;
}();

constexpr std::array<bool, 256> kAsciiLetters = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return t;
}();

// The line without the white space at either end, as trimmedBytes has it:
// at once when it begins and ends with plain ASCII past its indent.
inline std::string_view trimmed(const ShownLine &l)
{
    const std::string_view v = l.view();
    if (l.lead < l.length) {
        const auto first = Byte(v[l.lead]);
        const auto last = Byte(v.back());
        if (first > 0x20 && first < 0x80 && last > 0x20 && last < 0x80)
            return v.substr(l.lead);
    }
    return trimmedBytes(v);
}

void StructureScanner::line(std::string_view bytes, LineClass cls, bool cut)
{
    const auto length = std::uint32_t(bytes.size());
    const auto lead = std::uint32_t(std::min(bytes.find_first_not_of(" \t"), bytes.size()));
    const ShownLine shown{bytes.data(), length, lead, length, cls, cut};
    ++m_tally[std::size_t(cls)][m_watch.bucket];
    if ((*m_watch.show[std::size_t(cls)])[lead < length ? Byte(bytes[lead]) : 0])
        look(shown);
}

// Lines by the first byte past their indent: all, none, those that may
// open a design block, those that begin with no ASCII letter.
constexpr std::array<bool, 256> kEveryLine = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    return t;
}();
constexpr std::array<bool, 256> kNoLine{};
constexpr std::array<bool, 256> kNoLetter = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = !kAsciiLetters[std::size_t(c)];
    return t;
}();

void StructureScanner::look(const ShownLine &l)
{
    if (l.cls == LineClass::Code) { // from its first byte past the indent: no reader here needs that
        if (codeLine(l.view().substr(l.lead), l.readable - l.lead))
            refresh();
    } else if (l.cls == LineClass::Structural) {
        structural(trimmed(l));
        refresh();
    }
}

std::int64_t StructureScanner::linesSeen() const
{
    std::int64_t n = 0;
    for (const auto &byBucket : m_tally) {
        for (const std::int64_t count : byBucket)
            n += count;
    }
    return n;
}

void StructureScanner::refresh()
{
    const Block &top = m_stack.back();
    const Category cat = categoryIn(top);
    const bool memberCode = cat == Category::MethodCode && m_memberDepth != 0;
    m_watch.bucket = memberCode ? kMemberBucket : std::size_t(cat);
    const bool layout = top.designDepth > 0;
    // As structural() reads a line that begins with a letter.
    const bool structuralWatched = cat == Category::Other || cat == Category::Layout
        || (top.role == Role::Member && m_memberDepth == m_stack.size() && !m_memberNamed
            && m_member.kind == MemberKind::ComputedProperty);
    // Every code line needs a look in a member, or when it may name one
    // or declare its owner.
    const bool codeWatched = m_keepMembers
        && ((memberCode && m_memberListed) || (top.role == Role::Member && m_memberDepth == m_stack.size() && !m_memberNamed)
            || (top.role == Role::Owner && !top.headerRead && m_result.members.size() < kMaxListedMembers
                && m_result.owners.size() < kMaxListedMembers));
    m_watch.show[std::size_t(LineClass::Blank)] = &kNoLine;
    m_watch.show[std::size_t(LineClass::Comment)] = &kNoLine;
    m_watch.show[std::size_t(LineClass::Structural)] = structuralWatched ? &kEveryLine : &kNoLetter;
    // In a design block, a code line may open another ("BeginSegmented").
    m_watch.show[std::size_t(LineClass::Code)] = codeWatched ? &kEveryLine : layout ? &kMayOpenDesign : &kNoLine;
}

// A code line that needs more than its tally: it may open a design block,
// belong to a member or name one, or declare its owner. Returns whether
// anything the watch follows may have changed.
bool StructureScanner::codeLine(std::string_view line, std::size_t readable)
{
    Block &top = m_stack.back();
    const Category cat = categoryIn(top);
    if (top.designDepth > 0 && opensDesignBlock(line)) {
        // "BeginSegmented SegmentedControl SC1" in older window files: a
        // design block, though the rule counts the line as code.
        if (top.designDepth < std::numeric_limits<std::int32_t>::max()) {
            ++top.designDepth;
            ++m_stackChanges;
        }
        return true;
    }

    if (!m_keepMembers)
        return false; // the rest names members and owners
    if (cat == Category::MethodCode && m_memberDepth != 0) {
        if (!m_memberListed)
            return false;
        ++m_member.code;
        if (!m_memberNamed && m_member.kind != MemberKind::ComputedProperty) {
            nameMember(memberName(trimmedBytes(line)));
            m_memberNamed = true;
        }
        if (m_keepCodeHashes) {
            const std::uint64_t exact = exactLineHash(trimmedBytes(line));
            if (m_member.code == 1)
                m_member.signature = exact;
            m_member.codeHash = addLineFingerprint(m_member.codeHash, exact);
        }
        int decisions;
        if (m_keepFingerprints) {
            std::uint64_t fingerprint;
            decisions = scanCodeLine(line, m_continuedCondition, fingerprint, readable);
            m_member.fingerprint = addLineFingerprint(m_member.fingerprint, fingerprint);
        } else {
            decisions = complexityOfLine(line, m_continuedCondition, readable);
        }
        // Saturates: a member of billions of decisions is not worth an overflow.
        const std::int64_t complexity = std::int64_t(m_member.complexity) + decisions;
        m_member.complexity = int(std::min<std::int64_t>(complexity, std::numeric_limits<int>::max()));
        return false; // a member's name is no part of what the watch follows
    }
    if (top.role == Role::Member && m_memberDepth == m_stack.size() && !m_memberNamed) {
        // The declaration line of a computed property: "Name As Type".
        nameDeclaration(trimmedBytes(line));
        return true;
    }
    if (top.role == Role::Owner && !top.headerRead && m_result.members.size() < kMaxListedMembers
        && m_result.owners.size() < kMaxListedMembers) {
        // "Protected Class App": only the first line of code may declare it.
        top.headerRead = true;
        const std::string_view name = ownerName(trimmedBytes(line));
        if (!name.empty()) {
            std::int64_t outer = -1;
            for (std::size_t i = m_stack.size() - 1; i-- > 0;) {
                if (m_stack[i].owner >= 0 && m_stack[i].role == Role::Owner) {
                    outer = m_stack[i].owner;
                    break;
                }
            }
            top.owner = addOwner(outer < 0 ? text(name) : m_result.owners[std::size_t(outer)] + '.' + text(name));
        }
        return true;
    }
    return false;
}

FileStructure StructureScanner::finish()
{
    popTo(1);
    for (std::size_t c = 0; c < std::size_t(kCategoryCount); ++c) {
        m_result.categories.code[c] = m_tally[std::size_t(LineClass::Code)][c];
        m_result.categories.comment[c] = m_tally[std::size_t(LineClass::Comment)][c];
    }
    const auto method = std::size_t(Category::MethodCode);
    m_result.categories.code[method] += m_tally[std::size_t(LineClass::Code)][kMemberBucket];
    m_result.categories.comment[method] += m_tally[std::size_t(LineClass::Comment)][kMemberBucket];
    std::fill(&m_tally[0][0], &m_tally[0][0] + 4 * kWatchBuckets, std::int64_t(0));
    m_memberCommentsFrom = 0;
    // The result lives as long as the run: it gets storage of its exact
    // size, and the lists grown while scanning go back to the allocator for
    // the next file. Fresh memory costs far more than the copy.
    FileStructure out;
    out.categories = m_result.categories;
    out.unlistedMembers = m_result.unlistedMembers;
    out.nestingCut = m_result.nestingCut;
    out.members.assign(m_result.members.begin(), m_result.members.end());
    out.names = std::string(m_result.names);
    out.owners.assign(m_result.owners.begin(), m_result.owners.end());
    m_result = FileStructure{};
    m_designOwner = -1;
    m_fallbackIndex = -1;
    refresh();
    return out;
}

FileStructure scanText(std::string_view utf8, const std::string &fallbackOwner, StructureDetail detail)
{
    StructureScanner scanner(fallbackOwner, detail);
    countLineRange(utf8.substr(byteOrderMarkLength(utf8)), true, &scanner);
    return scanner.finish();
}

} // namespace counting
