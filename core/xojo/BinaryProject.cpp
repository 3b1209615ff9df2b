// The binary format ("RbBF"): big-endian; a header, then blocks, each
// "Blok", its type, the item's id, its size and flags, then records up to a
// padding record; "EOF!" ends the file. A record is a tag, a value type and
// the value: "Int " (32 bits), "Dbl " (64-bit IEEE), "Strn" (a length, the
// bytes, spaces to a multiple of four), "Rect" (four integers) or "Grup"
// (a length, an id, records, then "EndG" "Int " and the id again).

#include "core/xojo/ProjectItems.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace counting {

namespace {

using Tag = std::string_view;

// The binary format's tags with their XML names. Tags not listed keep their
// four letters.
constexpr std::array<std::pair<Tag, Tag>, 76> kRecordNames{{
    {"Name", "ObjName"},        {"Cont", "ObjContainerID"},   {"bCls", "IsClass"},
    {"Supr", "Superclass"},     {"Intr", "Interfaces"},       {"flag", "ItemFlags"},
    {"bNtr", "IsInterface"},    {"bApO", "IsApplicationObject"}, {"Comp", "Compatibility"},
    {"Meth", "Method"},         {"HIns", "HookInstance"},     {"MnuH", "MenuHandler"},
    {"Note", "Note"},           {"Prop", "Property"},         {"CPrg", "GetAccessor"},
    {"CPrs", "SetAccessor"},    {"Cnst", "Constant"},         {"CIns", "ConstantInstance"},
    {"Dmth", "DelegateDeclaration"}, {"XMth", "ExternalMethod"}, {"Enum", "Enumeration"},
    {"Strx", "Structure"},      {"Hook", "Hook"},             {"sorc", "ItemSource"},
    {"srcl", "SourceLine"},     {"name", "ItemName"},         {"parm", "ItemParams"},
    {"rslt", "ItemResult"},     {"decl", "ItemDeclaration"},  {"shrd", "IsShared"},
    {"Ctrl", "Control"},        {"CBhv", "ControlBehavior"},  {"CBix", "ControlIndex"},
    {"ccls", "ControlClass"},   {"VwBh", "ViewBehavior"},     {"VwPr", "ViewProperty"},
    {"ntln", "NoteLine"},       {"PSIV", "ProjectSavedInVers"}, {"Enco", "TextEncoding"},
    {"path", "FullPath"},       {"ppth", "PartialPath"},      {"Vsbl", "Visible"},
    {"PrGp", "PropertyGroup"},  {"PVal", "PropertyValue"},    {"type", "ItemType"},
    {"vbET", "EditorType"},     {"defn", "ItemDef"},          {"pltf", "ItemPlatform"},
    {"lang", "ItemLanguage"},   {"MItm", "MenuItem"},         {"text", "ItemText"},
    {"spmu", "ItemSpecialMenu"}, {"indx", "ItemIndex"},       {"scut", "ItemShortcut"},
    {"HLCn", "HighLevelConstraint"}, {"Atrb", "Attributes"},  {"Lib ", "LibraryName"},
    {"Soft", "SoftLink"},       {"objC", "ObjectiveC"},       {"Alas", "AliasName"},
    {"elem", "Element"},        {"ti  ", "ToolItem"},         {"Rpsc", "ReportSection"},
    {"IDEv", "IDEVersion"},     {"SySF", "SystemFlags"},      {"Dseg", "DesktopSegmentedButton"},
    {"segB", "SegmentedButton"}, {"segC", "SegmentedControl"}, {"kCod", "CodeDescription"},
    {"PtID", "PartID"},         {"binE", "BinaryEnum"},       {"USng", "Using"},
    {"iLck", "Locked"},         {"HCnm", "HLCName"},          {"StpA", "StepAppliesTo"},
    {"Arch", "CopyFileStepArch"},
}};

// Maps a block's four-letter type to the item type name that read() stores in item.type. read()
// compares the result with "Project", so the Project entry must map "Proj" to exactly that name.
constexpr std::array<std::pair<Tag, Tag>, 41> kBlockNames{{
    {"Proj", "Project"},       {"pObj", "Module"},          {"pVew", "Window"},
    {"pDWn", "DesktopWindow"}, {"xWbV", "WebView"},         {"xWbC", "WebContainer"},
    {"xWSs", "WebSession"},    {"mobv", "MobileScreen"},    {"mobc", "MobileContainer"},
    {"iosC", "iOSContainer"},  {"pScn", "IOSScreen"},       {"pLay", "IOSLayout"},
    {"ioLS", "IOSLaunchScreen"}, {"pMnu", "Menu"},          {"pTbr", "Toolbar"},
    {"pDTb", "DesktopToolbar"}, {"pRpt", "Report"},         {"pFol", "Folder"},
    {"BSts", "BuildAutomation"}, {"Bsls", "BuildStepsList"}, {"BSbu", "BuildProjectStep"},
    {"BScf", "CopyFilesStep"}, {"BSsc", "IDEScriptStep"},   {"BSsn", "SignProjectScriptStep"},
    {"IExs", "ExternalScriptStep"}, {"WrKr", "Worker"},     {"pFTy", "FileTypes"},
    {"Img ", "MultiImage"},    {"colr", "ColorAsset"},      {"pUIs", "UIState"},
    {"pPic", "Picture"},       {"pSnd", "Sound"},           {"pMed", "Movie"},
    {"pScp", "Script"},        {"pTxt", "AnyFile"},         {"Aicn", "ApplicationIcon"},
    {"Limg", "LaunchImages"},  {"NotC", "NotificationCenter"}, {"Plst", "PList"},
    {"pDC2", "SQLiteLocalConnection"}, {"pExt", "ExternalCode"},
}};

// Scans the table linearly and returns the name of the first pair whose code equals tag. If no
// pair matches, the tag itself comes back, so a block type "Xyzw" that is not listed stays "Xyzw".
template <std::size_t N>
std::string nameOf(Tag tag, const std::array<std::pair<Tag, Tag>, N> &names)
{
    for (const auto &[code, name] : names) {
        if (code == tag)
            return std::string(name);
    }
    return std::string(tag);
}

// Reads four bytes as one unsigned number, most significant first: 00 00 01 02 gives 258. The cast
// to unsigned char keeps bytes of 0x80 and up from sign-extending. Callers check beforehand that
// four bytes can be read.
std::uint32_t bigEndian(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

// Turns a tag into something an error message can hold. Each byte outside 0x20..0x7E becomes '?',
// so the bytes 'I' 'n' 0x01 't' read "In?t".
std::string printable(Tag tag)
{
    std::string out;
    for (const char c : tag)
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

// Walks the bytes without owning them, so the viewed bytes must outlive the Reader. read() steps
// from block to block and hands each block's body to records(), which calls itself for each group.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    Result<ItemProject> read()
    {
        // The header is read at bytes 4 and 16, four bytes each, so 20 bytes is the least that can
        // hold both.
        if (m_bytes.size() < 20 || m_bytes.substr(0, 4) != "RbBF")
            return fail(0, "not a Xojo binary project (no RbBF header)");
        const std::uint32_t version = bigEndian(m_bytes.data() + 4);
        // Blocks begin at byte 28 for version 2 and later, and at byte 20 before that. A header
        // size at byte 16 in the range 20 to 64 overrides either choice: a value of 32 starts the
        // first block at byte 32.
        std::size_t at = version >= 2 ? 28 : 20;
        if (const std::uint32_t header = bigEndian(m_bytes.data() + 16); header >= 20 && header <= 64)
            at = header;
        ItemProject project;
        project.format = ItemFormat::Binary;
        for (;;) {
            // At the top of each turn, at points to either a block or the end mark. Running out of
            // bytes before "EOF!" means the file was cut short.
            if (at + 4 > m_bytes.size())
                return fail(at, "the file ends before its end mark: it is cut short");
            const std::string_view mark = m_bytes.substr(at, 4);
            if (mark == "EOF!")
                break;
            if (mark != "Blok")
                return fail(at, "a block was expected here");
            // The block header is 32 bytes: the mark, the type at +4, the id at +8, the size at
            // +16 and the flags at +24.
            if (at + 32 > m_bytes.size())
                return fail(at, "a block's header runs past the end of the file");
            const std::uint32_t size = bigEndian(m_bytes.data() + at + 16);
            // The size counts the whole block, header included, so it is at least 32. It is
            // compared with the bytes that remain; this cannot underflow, because at + 32 fits. at
            // += size then lands on the next block or the end mark.
            if (size < 32 || size > m_bytes.size() - at)
                return fail(at, "a block's size runs past the end of the file");
            ProjectItem item;
            item.type = nameOf(m_bytes.substr(at + 4, 4), kBlockNames);
            item.id = static_cast<std::int32_t>(bigEndian(m_bytes.data() + at + 8));
            // If either of the two low flag bits is set, the body is not parsed. The item is still
            // kept, with no records.
            item.encrypted = (bigEndian(m_bytes.data() + at + 24) & 3u) != 0;
            if (!item.encrypted) {
                std::string why;
                if (!records(at + 32, at + size, item.records, 0, why))
                    return Result<ItemProject>::failure(why);
            }
            // item.text looks up the record that kRecordNames renamed from "PSIV".
            if (item.type == "Project")
                project.savedBy = std::string(item.text("ProjectSavedInVers"));
            project.items.push_back(std::move(item));
            at += size;
        }
        return project;
    }

private:
    // Appends the byte offset to the message, so the failure points to where the problem is.
    Result<ItemProject> fail(std::size_t at, const std::string &what)
    {
        return Result<ItemProject>::failure(what + " (at byte " + std::to_string(at) + ")");
    }
    // Returns false so each recursive records() call unwinds at once, with the message already
    // placed in why.
    bool failAt(std::size_t at, const std::string &what, std::string &why)
    {
        why = what + " (at byte " + std::to_string(at) + ")";
        return false;
    }

    // Reads records from at up to end into out. Nesting goes as deep as
    // kMaxItemDepth.
    bool records(std::size_t at, std::size_t end, std::vector<ItemRecord> &out, int depth, std::string &why)
    {
        // read() starts at depth 0, and each nested group adds one.
        if (depth > kMaxItemDepth)
            return failAt(at, "records are nested too deep", why);
        while (at < end) {
            // Every record needs at least its 8-byte tag and value type.
            if (end - at < 8)
                return failAt(at, "a record runs past the end of its block", why);
            const Tag tag = m_bytes.substr(at, 4);
            const Tag type = m_bytes.substr(at + 4, 4);
            // Records stop at "Padn" even before end. Anything after it is skipped, because read()
            // moves on by the block's size.
            if (tag == "Padn")
                return true; // the block's padding: nothing after it
            at += 8;
            ItemRecord r;
            r.tag = nameOf(tag, kRecordNames);
            if (type == "Int ") {
                if (end - at < 4)
                    return failAt(at, "a number runs past the end of its block", why);
                // The value is signed: FF FF FF FF is stored as "-1".
                r.value = std::to_string(static_cast<std::int32_t>(bigEndian(m_bytes.data() + at)));
                at += 4;
            } else if (type == "Dbl ") {
                if (end - at < 8)
                    return failAt(at, "a number runs past the end of its block", why);
                // The two big-endian halves make the 64 bits, which bit_cast reads as an IEEE
                // double.
                const std::uint64_t bits = (std::uint64_t(bigEndian(m_bytes.data() + at)) << 32)
                    | bigEndian(m_bytes.data() + at + 4);
                r.value = formatDouble(std::bit_cast<double>(bits));
                at += 8;
            } else if (type == "Strn") {
                if (end - at < 4)
                    return failAt(at, "a string runs past the end of its block", why);
                const std::uint32_t n = bigEndian(m_bytes.data() + at);
                at += 4;
                // The length is compared with what remains after the length field itself has been
                // consumed.
                if (n > end - at)
                    return failAt(at, "a string runs past the end of its block", why);
                r.value.assign(m_bytes.substr(at, n));
                at += n;
                // Skips the spaces up to a multiple of four: n = 5 skips 3 bytes, and n = 8 skips
                // none. The skip is clamped to end, so a last string without its full padding
                // cannot move at past the block.
                at += std::min<std::size_t>((4 - n % 4) % 4, end - at);
            } else if (type == "Rect") {
                if (end - at < 16)
                    return failAt(at, "a rectangle runs past the end of its block", why);
                for (int i = 0; i < 4; ++i) {
                    // The four integers are joined by single spaces, e.g. "0 0 100 20".
                    r.value += (i ? " " : "");
                    r.value += std::to_string(static_cast<std::int32_t>(bigEndian(m_bytes.data() + at + 4 * i)));
                }
                at += 16;
            } else if (type == "Grup") {
                if (end - at < 8)
                    return failAt(at, "a group runs past the end of its block", why);
                // The length counts from the id field to the group's close. It covers the 4-byte
                // id plus the inner records, so it must be at least 4. A length of 4 means no
                // inner records, with close = at + 8.
                const std::uint32_t length = bigEndian(m_bytes.data() + at);
                const std::uint32_t id = bigEndian(m_bytes.data() + at + 4);
                const std::size_t inner = at + 8;
                if (length < 4 || length > end - (at + 4))
                    return failAt(at, "a group runs past the end of its block", why);
                const std::size_t close = at + 4 + length;
                r.group = true;
                if (!records(inner, close, r.records, depth + 1, why))
                    return false;
                // Each group must be followed by 12 bytes: "EndG", "Int " and the group's own id.
                // A different id counts as a group that never closes. at then skips all 12 bytes.
                if (end - close < 12 || m_bytes.substr(close, 8) != "EndGInt " || bigEndian(m_bytes.data() + close + 8) != id)
                    return failAt(at, "a group never closes", why);
                at = close + 12;
                // The inner records are kept. The renamed "name" and "PVal" records supply this
                // record's name and value.
                if (tag == "PDef") {
                    // A property's value, as XML's PropertyVal holds it.
                    r.tag = "PropertyVal";
                    r.name = std::string(r.text("ItemName"));
                    r.value = std::string(r.text("PropertyValue"));
                }
            } else {
                // The length of an unknown type cannot be known, so reading stops. at - 8 points
                // back to the record's tag.
                return failAt(at - 8, "a record of an unknown type '" + printable(type) + "'", why);
            }
            out.push_back(std::move(r));
        }
        return true;
    }

    // Prints with %.15g and adds ".0" when the text has no '.', no exponent and no 'n'. So 3
    // prints as "3.0", while "inf" and "nan" stay as they are.
    static std::string formatDouble(double d)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", d);
        std::string s(buf);
        if (s.find_first_of(".eEn") == std::string::npos)
            s += ".0";
        return s;
    }

    // The bytes being read; each offset is checked against this view's size.
    std::string_view m_bytes;
};

} // namespace

// A bad_alloc thrown while building strings or vectors becomes a failure result. Other exceptions
// are not caught.
Result<ItemProject> readBinaryProject(std::string_view bytes)
{
    try {
        return Reader(bytes).read();
    } catch (const std::bad_alloc &) {
        return Result<ItemProject>::failure("out of memory reading the binary project");
    }
}

} // namespace counting
