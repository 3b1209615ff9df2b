// The counting rule and the structure pass on texts with either line end,
// without any toolkit: the same answers on every system.

#include "core/xojo/LineCounter.h"
#include "core/xojo/ProjectManifest.h"
#include "core/xojo/Structure.h"

#include <gtest/gtest.h>

#include <string>

using counting::LineClass;

struct LineCase {
    const char *line;
    LineClass expected;
};

class LineRule : public testing::TestWithParam<LineCase> {};

TEST_P(LineRule, ClassifiesTheLine)
{
    EXPECT_EQ(counting::classifyLine(GetParam().line), GetParam().expected) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineRule,
    testing::Values(LineCase{"", LineClass::Blank}, LineCase{"  \t\r", LineClass::Blank},
                    LineCase{"\xC2\xA0", LineClass::Blank}, LineCase{"// note", LineClass::Comment},
                    LineCase{"  ' note\r", LineClass::Comment}, LineCase{"#tag Method", LineClass::Structural},
                    LineCase{"END SUB\r", LineClass::Structural}, LineCase{"Begin Window w", LineClass::Structural},
                    LineCase{"Begin", LineClass::Code}, LineCase{"Inherit\xC5\xBF X", LineClass::Structural},
                    LineCase{"x = 1", LineClass::Code}, LineCase{"\xFF End", LineClass::Code},
                    LineCase{"/ x", LineClass::Code}));

// The same file with LF and with CR LF line ends counts the same, and its
// structure is the same.
TEST(Texts, CrLfAndLfCountTheSame)
{
    const std::string lf = "#tag Module\nProtected Module M\n#tag Method, Flags = &h0\nSub Go()\n"
                           "  If a Then\n    x = 1\n  End If\n  ' why\nEnd Sub\n#tag EndMethod\nEnd Module\n#tag EndModule\n";
    std::string crlf;
    for (const char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const counting::LineCounts a = counting::countText(lf);
    const counting::LineCounts b = counting::countText(crlf);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.code, 4); // the End lines are structural
    EXPECT_EQ(a.comment, 1);
    const counting::FileStructure sa = counting::scanText(lf);
    const counting::FileStructure sb = counting::scanText(crlf);
    ASSERT_EQ(sa.members.size(), 1u);
    ASSERT_EQ(sb.members.size(), 1u);
    EXPECT_EQ(sa.name(sa.members[0]), "Go");
    EXPECT_EQ(sb.name(sb.members[0]), "Go");
    EXPECT_EQ(sa.owner(sa.members[0]), "M");
    EXPECT_EQ(sa.members[0].complexity, 2);
    EXPECT_EQ(sb.members[0].complexity, 2);
    EXPECT_EQ(sa.categories, sb.categories);
}

TEST(Texts, ManifestPathsWithBackslashesResolve)
{
    const auto members = counting::manifestMembers("Type=Desktop\r\nModule=U;Modules\\Util.xojo_code;&h1;&h0;false\r\n");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0], "Modules/Util.xojo_code");
    EXPECT_EQ(counting::resolveMember("App/App.xojo_project", members[0]), "App/Modules/Util.xojo_code");
    EXPECT_EQ(counting::resolveMember("App.xojo_project", "../Out.xojo_code"), "");
}

TEST(Texts, ManifestPlacesClassesInTheirModules)
{
    // Lines as the counting pass hands them over; ids in either case of hex.
    counting::ManifestReader reader;
    for (const std::string_view line : {
             "Type=Desktop",
             "Module=Shared;Shared.xojo_code;&h00000000000000AA;&h0000000000000000;false",
             "Folder=Kept;Kept;&h00000000000000bb;&h00000000000000aa;false",
             "Interface=Shape;Shared\\Kept\\Shape.xojo_code;&h00000000000000CC;&h00000000000000BB;false",
             "Class=Top;Top.xojo_code;&h00000000000000DD;&h0000000000000000;false",
             "Class=NoIds;NoIds.xojo_code",
             "Class=Lost;Lost.xojo_code;&h00000000000000EE;&h00000000000000FF;false",
             "Class=Self;Self.xojo_code;&h0000000000000011;&h0000000000000011;false",
         })
        reader.line(line, counting::LineClass::Code, false);
    const counting::ManifestListing listing = reader.finish();
    EXPECT_EQ(listing.members.size(), 6u);
    std::unordered_map<std::string, std::string> qualifiers;
    for (const auto &[path, qualifier] : counting::ownerQualifiers(listing.items))
        qualifiers.emplace(path, *qualifier);
    const std::unordered_map<std::string, std::string> expected{{"Shared/Kept/Shape.xojo_code", "Shared"}};
    EXPECT_EQ(qualifiers, expected);
}

// A crafted manifest: a chain of 64 modules with names of 4 KB and of 200
// bytes, and 20,000 classes in its deepest module. Names longer than any
// Xojo name qualify nothing, a qualifier stops before 1 KB, and the classes
// of one module share one qualifier: memory in proportion to the manifest.
TEST(Texts, ManifestQualifiersStayInProportion)
{
    std::vector<counting::ManifestItem> items;
    for (std::uint64_t i = 1; i <= 64; ++i)
        items.push_back({"Module", std::string(i % 2 ? 4096 : 200, char('a' + i % 26)), "M.xojo_code", i, i - 1});
    for (std::uint64_t i = 0; i < 20000; ++i)
        items.push_back({"Class", "C", "C" + std::to_string(i) + ".xojo_code", 1000 + i, 64});
    const auto qualifiers = counting::ownerQualifiers(items);
    ASSERT_EQ(qualifiers.size(), 20001u); // the classes and the modules' one path
    const auto &first = qualifiers.at("C0.xojo_code");
    EXPECT_LE(first->size(), counting::kMaxQualifier);
    EXPECT_EQ(first->size(), 5u * 200 + 4); // five 200-byte names and their dots, then 1 KB is reached
    EXPECT_EQ(first->find(std::string(4096, 'b')), std::string::npos);
    for (const auto &[path, qualifier] : qualifiers) {
        if (path != "M.xojo_code") {
            EXPECT_EQ(qualifier.get(), first.get()) << path;
        }
    }
}
