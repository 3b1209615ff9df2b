// Reading projects kept in XML and binary format: small files built here
// record by record, and hostile ones that must fail with a reason.

#include "core/run/OtherFormats.h"
#include "core/xojo/LineCounter.h"
#include "core/xojo/ProjectItems.h"
#include "core/xojo/Structure.h"
#include "core/xojo/TextRebuild.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace counting;

namespace {

// Writes the binary format's pieces, big-endian.
struct Binary {
    // The whole file as built so far; open() and block() keep offsets into it and patch lengths
    // there later, so nothing may be erased or inserted before those patches run.
    std::string bytes;
    // Each open() takes the next id, starting at 1, and close() writes the same id after EndG so
    // that the group's end matches its opening.
    std::uint32_t nextGroup = 1;

    // Most significant byte first: 28 becomes the four bytes 00 00 00 1C.
    void u32(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((v >> shift) & 0xFF);
    }
    // Both parts are appended raw, with no padding or check, so the layout stays aligned only when
    // each is four bytes long, as every call here passes.
    void tag(std::string_view t, std::string_view type)
    {
        bytes += t;
        bytes += type;
    }
    void integer(std::string_view t, std::int32_t v)
    {
        tag(t, "Int ");
        u32(static_cast<std::uint32_t>(v));
    }
    // Length word, the bytes, then spaces up to a multiple of four: a 5-byte string gets (4 - 1) %
    // 4 = 3 spaces, an 8-byte one gets (4 - 0) % 4 = 0.
    void string(std::string_view t, std::string_view s)
    {
        tag(t, "Strn");
        u32(static_cast<std::uint32_t>(s.size()));
        bytes += s;
        bytes.append((4 - s.size() % 4) % 4, ' ');
    }
    // Opens a group; close() with what it returns.
    std::pair<std::size_t, std::uint32_t> open(std::string_view t)
    {
        // The zero written next is a length placeholder; its offset and the group's id are
        // returned so that close() can patch and end this group.
        tag(t, "Grup");
        const std::size_t at = bytes.size();
        u32(0);
        const std::uint32_t id = nextGroup++;
        u32(id);
        return {at, id};
    }
    void close(std::pair<std::size_t, std::uint32_t> g)
    {
        // Counts from just after the length word to the current end, so it covers the id word and
        // every record inside but not the EndG record written below: the id plus one integer
        // record (8 + 4 bytes) gives 16.
        const auto length = static_cast<std::uint32_t>(bytes.size() - (g.first + 4));
        for (int i = 0; i < 4; ++i)
            bytes[g.first + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
        tag("EndG", "Int ");
        u32(g.second);
    }
};

// A block holding what fill writes, padded to 1 KiB.
void block(Binary &b, std::string_view type, std::int32_t id, std::uint32_t flags,
           const std::function<void(Binary &)> &fill)
{
    // The size word sits 16 bytes after start, behind Blok, the type, the id and one zero word;
    // the loop at the end patches it there.
    const std::size_t start = b.bytes.size();
    b.bytes += "Blok";
    b.bytes += type;
    b.u32(static_cast<std::uint32_t>(id));
    b.u32(0);
    b.u32(0); // size, set below
    b.u32(0);
    b.u32(flags);
    b.u32(0);
    fill(b);
    b.tag("Padn", "Padn");
    // The + 4 counts the pad-count word not yet written. With size 300, padded is 1024 and 724
    // asterisks follow, so the block is exactly 1024 bytes; a size already at 1024 gets no
    // padding.
    std::size_t size = b.bytes.size() - start + 4;
    const std::size_t padded = (size + 1023) / 1024 * 1024;
    b.u32(static_cast<std::uint32_t>(padded - size));
    b.bytes.append(padded - size, '*');
    // Stores the padded total, not the unpadded size, in the same big-endian order as u32.
    for (int i = 0; i < 4; ++i)
        b.bytes[start + 16 + i] = static_cast<char>((padded >> (24 - 8 * i)) & 0xFF);
}

Binary header()
{
    Binary b;
    // The magic and six words make a 28-byte header, so the first block starts at offset 28, which
    // the size-past-end case below relies on.
    b.bytes = "RbBF";
    b.u32(2);
    b.u32(0);
    b.u32(0);
    b.u32(28);
    b.u32(0);
    b.u32(20230101);
    return b;
}

// A project with a folder, a class in it with a method, a property whose
// note is a line, an event definition, and one encrypted item.
std::string sampleBinary()
{
    Binary b = header();
    block(b, "Proj", 0, 0, [](Binary &p) { p.string("PSIV", "2023.011"); });
    // The folder's Cont of 0 places it at the top, and the class's Cont of 100 places it inside
    // this folder, which is why the test expects Shared/Greeter.xojo_code.
    block(b, "pFol", 100, 0, [](Binary &p) {
        p.string("Name", "Shared");
        p.integer("Cont", 0);
    });
    block(b, "pObj", 200, 0, [](Binary &p) {
        p.string("Name", "Greeter");
        p.integer("Cont", 100);
        p.integer("bCls", 1);
        p.string("Supr", "Object");
        auto m = p.open("Meth");
        p.string("name", "Hello");
        auto s = p.open("sorc");
        p.integer("Enco", 0x08000100);
        for (const char *line : {"Function Hello(n As Integer) As String", "// greets", "If n > 1 Then",
                                 "Return \"many\"", "End If", "", "Return \"one\"", "End Function"})
            p.string("srcl", line);
        p.close(s);
        p.integer("flag", 0);
        p.close(m);
        auto h = p.open("Hook");
        p.string("name", "Greeted");
        p.string("parm", "who As String");
        p.string("rslt", "");
        p.close(h);
        // The property's source holds two lines: the declaration and the note line that the test
        // counts as code.
        auto pr = p.open("Prop");
        p.string("name", "Count");
        auto ps = p.open("sorc");
        p.string("srcl", "Count As Integer");
        p.string("srcl", "How many were greeted");
        p.close(ps);
        p.string("decl", "Count As Integer");
        p.close(pr);
    });
    // Flags 3 and filler bytes in place of records; the test expects this item to be reported as
    // encrypted, with empty text.
    block(b, "pObj", 300, 3, [](Binary &p) { p.bytes += std::string(40, '\x5A'); });
    // The end mark; dropping these four bytes gives the "cut short" case in the bad-input test.
    b.bytes += "EOF!";
    return b.bytes;
}

struct Counted {
    LineCounts counts;
    FileStructure structure;
};

// Counts and scans the rebuilt text just as a text-format file would be, so the assertions compare
// it against the text format's own results.
Counted countRebuilt(const RebuiltItem &item)
{
    return {countText(item.text), scanText(item.text, "fallback")};
}

} // namespace

TEST(ProjectItems, BinaryProjectBecomesTheTextFormatsItems)
{
    const Result<ItemProject> project = readItemProject(sampleBinary());
    ASSERT_TRUE(project) << project.reason();
    EXPECT_EQ(project->savedBy, "2023.011");
    const std::vector<RebuiltItem> items = rebuildItems(*project, "Sample.xojo_project");
    // The folder gets no item of its own; it shows up only as a Folder line in the manifest.
    ASSERT_EQ(items.size(), 3u); // the manifest, the class, the encrypted item
    EXPECT_EQ(items[0].path, "Sample.xojo_project");
    EXPECT_NE(items[0].text.find("Class=Greeter;Shared/Greeter.xojo_code;"), std::string::npos) << items[0].text;
    EXPECT_NE(items[0].text.find("Folder=Shared;Shared;"), std::string::npos) << items[0].text;

    const RebuiltItem &greeter = items[1];
    EXPECT_EQ(greeter.path, "Shared/Greeter.xojo_code");
    EXPECT_TRUE(greeter.error.empty());
    const Counted c = countRebuilt(greeter);
    // Code: the class line, the method's six code lines (its End Function
    // and End If are structure), the event definition, the declaration and
    // the property's note line.
    EXPECT_EQ(c.counts.comment, 1);
    // The method's 4 are Function, If and the two Return lines; its // line is the one comment,
    // and the blank line gives neither.
    EXPECT_EQ(c.counts.code, 1 + 4 + 1 + 1 + 1);
    ASSERT_EQ(c.structure.members.size(), 1u);
    EXPECT_EQ(c.structure.owners.at(c.structure.members[0].owner), "Greeter");
    EXPECT_EQ(c.structure.members[0].code, 4);
    EXPECT_EQ(c.structure.members[0].comment, 1);
    // The method holds a single If, its only branch, and the complexity comes out as 2.
    EXPECT_EQ(c.structure.members[0].complexity, 2);

    EXPECT_EQ(items[2].error, "Encrypted: its code cannot be read");
    EXPECT_TRUE(items[2].text.empty());
}

TEST(ProjectItems, XmlProjectWithHexLinesAndEntities)
{
    // The Hex line must decode to the tab-separated text that the first find below expects, and
    // the entities in the Return line must turn into the & // < > of the second.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<RBProject version="2024r1.1" FormatVersion="2" MinIDEVersion="20070100">
<block type="Project" ID="0"><ProjectSavedInVers>2024.011</ProjectSavedInVers></block>
<block type="Module" ID="7">
 <ObjName>Tools</ObjName>
 <ObjContainerID>0</ObjContainerID>
 <IsClass>0</IsClass>
 <Method>
  <ItemName>Twice</ItemName>
  <ItemSource>
   <TextEncoding>134217984</TextEncoding>
   <SourceLine>Function Twice(s As String) As String</SourceLine>
   <SourceLine><Hex bytes="10">2F2F0974616209746162</Hex></SourceLine>
   <SourceLine>Return s &amp; s &#x2F;&#47; &lt;both&gt;</SourceLine>
   <SourceLineBreakpoint>1</SourceLineBreakpoint>
   <SourceLine>End Function</SourceLine>
  </ItemSource>
 </Method>
 <!-- a comment between records -->
</block>
</RBProject>
)";
    const Result<ItemProject> project = readItemProject(xml);
    ASSERT_TRUE(project) << project.reason();
    EXPECT_EQ(project->format, ItemFormat::Xml);
    // savedBy comes from the RBProject version attribute, not from ProjectSavedInVers, whose value
    // differs.
    EXPECT_EQ(project->savedBy, "2024r1.1");
    const std::vector<RebuiltItem> items = rebuildItems(*project, "Tools.xojo_project");
    // The manifest and the module only.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].path, "Tools.xojo_code");
    // The decoded line is laid out with the same two tabs and two spaces of indent as any other
    // source line.
    EXPECT_NE(items[1].text.find("\t\t  //\ttab\ttab\n"), std::string::npos) << items[1].text;
    EXPECT_NE(items[1].text.find("Return s & s // <both>"), std::string::npos) << items[1].text;
    const Counted c = countRebuilt(items[1]);
    EXPECT_EQ(c.counts.code, 3); // the module line, Function, Return
    EXPECT_EQ(c.counts.comment, 1);
}

TEST(ProjectItems, OldBinaryTextIsMacRoman)
{
    // Text stored with encoding 0 or 0x0500 comes out as the same UTF-8 bytes as text already
    // marked kUtf8Encoding, which passes through unchanged.
    EXPECT_EQ(itemTextAsUtf8("caf\x8E", 0), "caf\xC3\xA9");
    EXPECT_EQ(itemTextAsUtf8("caf\xE9", 0x0500), "caf\xC3\xA9");
    EXPECT_EQ(itemTextAsUtf8("caf\xC3\xA9", kUtf8Encoding), "caf\xC3\xA9");
}

// Every hostile input fails with a reason that names the fault; none
// throws, runs away or reads past its end (the sanitizer build and the
// fuzzer hold the last two).
TEST(ProjectItems, BadBinaryInputFailsWithAReason)
{
    const std::string good = sampleBinary();
    // The untouched sample parses, so each case below fails only because of its one change.
    ASSERT_TRUE(readBinaryProject(good));

    std::string sizePastEnd = good;
    // Header (28) plus 16 reaches the first block's size word; a top byte of 0x7F makes the size
    // at least 0x7F000000, far past the data.
    sizePastEnd[28 + 16] = '\x7F'; // the first block claims two gigabytes

    Binary unclosed = header();
    block(unclosed, "pObj", 1, 0, [](Binary &p) {
        // The group header is written by hand so that no EndG ever follows; the 16 is the id word
        // plus one 12-byte integer record.
        p.tag("Meth", "Grup");
        p.u32(16); // its id and one record, then no end
        p.u32(1);
        p.integer("flag", 0);
    });
    unclosed.bytes += "EOF!";

    Binary deep = header();
    block(deep, "pObj", 1, 0, [](Binary &p) {
        std::vector<std::pair<std::size_t, std::uint32_t>> open;
        // 10,000 groups, all properly closed, so depth is the only thing that can fail.
        for (int i = 0; i < 10000; ++i)
            open.push_back(p.open("Grup"));
        while (!open.empty()) {
            p.close(open.back());
            open.pop_back();
        }
    });
    deep.bytes += "EOF!";

    Binary unknownType = header();
    block(unknownType, "pObj", 1, 0, [](Binary &p) { p.tag("name", "Wat?"); });
    unknownType.bytes += "EOF!";

    Binary stringPastEnd = header();
    block(stringPastEnd, "pObj", 1, 0, [](Binary &p) {
        p.tag("Name", "Strn");
        // A length near 4 GiB, while only the block's padding follows.
        p.u32(0xFFFFFFF0u);
    });
    stringPastEnd.bytes += "EOF!";

    const struct {
        const char *what;
        std::string bytes;
        const char *says;
    } cases[] = {
        {"empty", "", "not a Xojo project"},
        {"header only", good.substr(0, 20), "cut short"},
        {"cut in a block", good.substr(0, 600), "runs past the end"},
        {"cut before the end mark", good.substr(0, good.size() - 4), "cut short"},
        {"size past the end", sizePastEnd, "size runs past the end"},
        {"group never closes", unclosed.bytes, "never closes"},
        {"nested 10,000 deep", deep.bytes, "nested too deep"},
        {"unknown value type", unknownType.bytes, "unknown type"},
        {"string past its block", stringPastEnd.bytes, "string runs past"},
    };
    for (const auto &c : cases) {
        const Result<ItemProject> r = readItemProject(c.bytes);
        EXPECT_FALSE(r) << c.what;
        // Only a phrase has to appear in the reason, so the rest of its wording can change without
        // breaking these cases.
        EXPECT_NE(r.reason().find(c.says), std::string::npos) << c.what << ": " << r.reason();
    }
}

TEST(ProjectItems, BadXmlInputFailsWithAReason)
{
    const std::string head = R"(<?xml version="1.0"?><RBProject version="2024r1.1">)";
    // The reason must name the document type, so the nested entity declarations are expected to be
    // refused as a whole rather than expanded.
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>
<RBProject><block type="Module" ID="1"><ObjName>&lol2;</ObjName></block></RBProject>)";
    // 10,000 open elements are never closed; the depth limit has to be reported instead of the end
    // of input.
    std::string deep = head + "<block type=\"Module\" ID=\"1\">";
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    const struct {
        const char *what;
        std::string xml;
        const char *says;
    } cases[] = {
        {"billion laughs", laughs, "document type"},
        {"unclosed element", head + "<block type=\"Module\" ID=\"1\"><ObjName>x</ObjName>", "ends inside an element"},
        {"crossed tags", head + "<block type=\"Module\" ID=\"1\"><ObjName>x</block></ObjName></RBProject>", "closes"},
        {"odd hex digits", head + "<block type=\"Module\" ID=\"1\"><SourceLine><Hex bytes=\"1\">414</Hex></SourceLine></block></RBProject>",
         "odd number of digits"},
        {"hex that is no hex", head + "<block type=\"Module\" ID=\"1\"><SourceLine><Hex bytes=\"1\">4G</Hex></SourceLine></block></RBProject>",
         "no hexadecimal digit"},
        {"hex of another length", head + "<block type=\"Module\" ID=\"1\"><SourceLine><Hex bytes=\"3\">4142</Hex></SourceLine></block></RBProject>",
         "bytes"},
        {"unknown entity", head + "<block type=\"Module\" ID=\"1\"><ObjName>&nbsp;</ObjName></block></RBProject>", "entity"},
        {"reference to no character", head + "<block type=\"Module\" ID=\"1\"><ObjName>&#0;</ObjName></block></RBProject>",
         "no character"},
        {"nested 10,000 deep", deep, "nested too deep"},
        {"another root", "<?xml version=\"1.0\"?><html></html>", "not a Xojo project"},
        {"unquoted attribute", "<RBProject version=1></RBProject>", "not quoted"},
    };
    for (const auto &c : cases) {
        const Result<ItemProject> r = readItemProject(c.xml);
        EXPECT_FALSE(r) << c.what;
        EXPECT_NE(r.reason().find(c.says), std::string::npos) << c.what << ": " << r.reason();
    }
}

// An external item inside the folder is counted where the walk finds it;
// one outside the folder, or one naming its own project, is a row that
// says so and is never read.
TEST(ProjectItems, ExternalItemsOutsideTheFolderAreNamedNotRead)
{
    Binary b = header();
    block(b, "Proj", 0, 0, [](Binary &p) { p.string("PSIV", "2023.011"); });
    const auto external = [&](std::int32_t id, const char *name, const char *path) {
        block(b, "pExt", id, 0, [&](Binary &p) {
            p.string("Name", name);
            p.integer("Cont", 0);
            p.string("ppth", path);
        });
    };
    external(10, "Inside", "Shared/Inside.xojo_code");
    // The project sits in App/, so ../Other resolves to a folder still inside the temporary root,
    // while ../../ climbs above it.
    external(11, "Sibling", "../Other/Sibling.xojo_binary_code");
    external(12, "Outside", "../../Outside.xojo_binary_code");
    // Resolves to the project file itself.
    external(13, "Self", "./App.xojo_binary_project");
    // A rooted path is treated as outside, whatever folder it names.
    external(14, "Rooted", "/etc/passwd.xojo_code");
    block(b, "pPic", 20, 0, [](Binary &p) {
        p.string("Name", "Logo");
        p.integer("Cont", 0);
        // Not an item kind, so even a path outside the folder gives no row and no count.
        p.string("ppth", "../../logo.png"); // not an item: no row
    });
    b.bytes += "EOF!";

    const TempFolder dir;
    // Written one level below the root, so that one ../ stays inside the folder and two leave it.
    const std::filesystem::path file = dir.write("App/App.xojo_binary_project", b.bytes);
    ProjectFile found;
    found.path = file.native();
    found.relativePath = "App/App.xojo_binary_project";
    found.name = "App.xojo_binary_project";
    OtherFormatTally tally;
    // Fills the tally as it goes; the rows cover the rebuilt manifest plus one row for each
    // external item it refuses.
    const std::vector<ProjectFile> rows = otherFormatItems(found, tally);

    std::vector<std::pair<std::string, std::string>> named;
    for (const ProjectFile &r : rows) {
        // Inside and Sibling give no row here, since the walk counts them where it finds them;
        // only the refused items carry an error.
        if (!r.error.empty())
            named.emplace_back(r.relativePath, r.error);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"App/App.xojo_binary_project/Outside",
         "External item outside the folder: not counted (../../Outside.xojo_binary_code)"},
        {"App/App.xojo_binary_project/Self", "External item names its own project: not counted"},
        {"App/App.xojo_binary_project/Rooted", "External item outside the folder: not counted (/etc/passwd.xojo_code)"},
    };
    EXPECT_EQ(named, expected);
    // The self-naming item is counted here along with the two that lie outside.
    EXPECT_EQ(tally.outside, 3u);
    // Only the manifest is rebuilt: external items are not the project's to hold.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().relativePath, "App/App.xojo_binary_project/App.xojo_project");
    // The manifest plus the three refused items.
    EXPECT_EQ(rows.size(), 4u);
}
