// Reviews of a change: members matched across edits, overloads, renamed
// files and moves; copies made and undone; the gates at their limits; the
// base written and read back; annotations as GitHub reads them.

#include "core/analysis/Review.h"
#include "core/xojo/Structure.h"
#include "output/Json.h"
#include "output/ReviewFormats.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace report;

namespace {

// A file of a side: its path, manifest item id and text.
struct FileText {
    // The path decides how files pair up when ids don't: the move cases change only the path,
    // while the rename case keeps the id at 7 on both sides.
    std::string path;
    std::uint64_t id = 0;
    std::string text;
};

// Scans each text in review detail and appends one ReviewFile per entry, in order. A file's
// position in side.files is the index addReviewMembers ties its members to. A file's lines are its
// code plus comment lines, so blank and structural lines are left out, and the side's categories
// add up every file's.
ReviewSide sideOf(const std::vector<FileText> &files)
{
    ReviewSide side;
    side.filesProcessed = std::int64_t(files.size());
    for (const FileText &f : files) {
        const counting::FileStructure s = counting::scanText(f.text, "Fallback", counting::StructureDetail::Review);
        ReviewFile file;
        file.relativePath = f.path;
        file.itemId = f.id;
        file.counts.code = s.categories.codeSum();
        file.counts.comment = s.categories.commentSum();
        file.counts.lines = file.counts.code + file.counts.comment;
        // Taken before push_back, so it equals the position the new file is about to take.
        const int index = int(side.files.size());
        side.files.push_back(file);
        side.categories += s.categories;
        addReviewMembers(side, s, index);
    }
    return side;
}

// The Sub signature counts as a code line, while the tag and End Sub lines do not, so a method of
// body(n) holds n + 1 code lines.
std::string method(const std::string &signature, const std::vector<std::string> &body)
{
    std::string text = "\t#tag Method, Flags = &h0\n\t\t" + signature + "\n";
    for (const std::string &line : body)
        text += "\t\t  " + line + "\n";
    return text + "\t\tEnd Sub\n\t#tag EndMethod\n\n";
}

// The module name becomes the owner in each member's name, as in "Tools.Run".
std::string module(const std::string &name, const std::string &members)
{
    return "#tag Module\nProtected Module " + name + "\n" + members + "End Module\n#tag EndModule\n";
}

// A body of n code lines with `decisions` If blocks.
std::vector<std::string> body(int n, int decisions = 0, const std::string &seed = "x")
{
    std::vector<std::string> lines;
    for (int i = 0; i < decisions; ++i) {
        lines.push_back("If " + seed + " > " + std::to_string(i) + " Then");
        lines.push_back(seed + " = " + seed + " - 1");
        lines.push_back("End If");
    }
    // body(4, 1) builds If, a subtraction and End If, then two additions up to five lines. That is
    // four code lines and one decision, because End If is not code.
    while (int(lines.size()) < n + decisions) // End If lines are structure, not code
        lines.push_back(seed + " = " + seed + " + " + std::to_string(lines.size()));
    return lines;
}

// One member change flattened into comparable values. PrintTo lets gtest show a readable line when
// two lists differ.
struct Outcome {
    std::string status;
    std::string member;
    std::int64_t codeDiff;
    std::int64_t complexityDiff;
    // The defaulted comparison checks all four fields.
    bool operator==(const Outcome &) const = default;
    friend void PrintTo(const Outcome &o, std::ostream *os)
    {
        *os << o.status << ' ' << o.member << " code " << o.codeDiff << " complexity " << o.complexityDiff;
    }
};

// Any status other than Added or Removed reads as "changed". Sorting by owner.member makes the
// expected lists independent of the order reviewChange reports in.
std::vector<Outcome> outcomes(const Review &r)
{
    std::vector<Outcome> out;
    for (const MemberChange &c : r.members) {
        const char *s = c.status == MemberChange::Status::Added ? "added"
            : c.status == MemberChange::Status::Removed           ? "removed"
                                                                   : "changed";
        out.push_back({s, c.shown().owner + "." + c.shown().name, c.codeDiff(), c.complexityDiff()});
    }
    std::sort(out.begin(), out.end(), [](const Outcome &a, const Outcome &b) { return a.member < b.member; });
    return out;
}

} // namespace

// Member code and complexity diffs show the counting: a method of body(n, d) has n + 1 code lines
// and complexity 1 + d. For example, Run(s As String) going from body(3) to body(7, 2) is 4 to 8
// lines (+4) and 1 to 3 (+2).
TEST(Review, MembersAreFollowedThroughEditsOverloadsRenamesAndMoves)
{
    // Run is overloaded twice, so the review must tell the two overloads apart by more than their
    // name.
    const std::string tools = module("Tools", method("Sub Run(x As Integer)", body(4, 1)) + method("Sub Run(s As String)", body(3))
                                                  + method("Sub Quiet()", body(2)) + method("Sub Gone()", body(2)));
    const struct {
        const char *what;
        std::vector<FileText> before, after;
        std::vector<Outcome> expected;
        // How many file renames or moves the review should report.
        std::size_t renames;
    } cases[] = {
        {"nothing changed", {{"Tools.xojo_code", 0, tools}}, {{"Tools.xojo_code", 0, tools}}, {}, 0},
        {"one overload grows, a member goes, one comes",
         {{"Tools.xojo_code", 0, tools}},
         {{"Tools.xojo_code", 0,
           module("Tools", method("Sub Run(x As Integer)", body(4, 1)) + method("Sub Run(s As String)", body(7, 2))
                               + method("Sub Quiet()", body(2)) + method("Sub Fresh()", body(5)))}},
         {{"added", "Tools.Fresh", 6, 1}, {"removed", "Tools.Gone", -3, -1}, {"changed", "Tools.Run", 4, 2}},
         0},
        {"a signature changes: the member changed, not replaced",
         {{"Tools.xojo_code", 0, module("Tools", method("Sub Quiet()", body(2)))}},
         {{"Tools.xojo_code", 0, module("Tools", method("Sub Quiet(loud As Boolean)", body(2)))}},
         {{"changed", "Tools.Quiet", 0, 0}},
         0},
        {"renamed by the manifest's item id while edited",
         {{"Tools.xojo_code", 7, tools}},
         {{"Shared/Helpers.xojo_code", 7,
           module("Tools", method("Sub Run(x As Integer)", body(4, 1)) + method("Sub Run(s As String)", body(3))
                               + method("Sub Quiet()", body(3)) + method("Sub Gone()", body(2)))}},
         {{"changed", "Tools.Quiet", 1, 0}},
         1},
        {"moved without an id: by its content", {{"Tools.xojo_code", 0, tools}}, {{"Shared/Tools2.xojo_code", 0, tools}}, {}, 1},
        {"moved to another folder while edited: by its name",
         {{"Tools.xojo_code", 0, tools}},
         {{"Shared/Tools.xojo_code", 0,
           module("Tools", method("Sub Run(x As Integer)", body(5, 1)) + method("Sub Run(s As String)", body(3))
                               + method("Sub Quiet()", body(2)) + method("Sub Gone()", body(2)))}},
         {{"changed", "Tools.Run", 1, 0}},
         1},
        {"a member moved to another module: added there, removed here",
         {{"A.xojo_code", 0, module("A", method("Sub One()", body(2))) }, {"B.xojo_code", 0, module("B", method("Sub Two()", body(2)))}},
         {{"A.xojo_code", 0, module("A", method("Sub One()", body(2)) + method("Sub Two()", body(3)))},
          {"B.xojo_code", 0, module("B", "")}},
         {{"added", "A.Two", 4, 1}, {"removed", "B.Two", -3, -1}},
         0},
    };
    // Both sides are built the same way, so the only differences come from the case's texts and
    // paths.
    for (const auto &c : cases) {
        const ReviewSide before = sideOf(c.before), after = sideOf(c.after);
        const Review r = reviewChange(before, after);
        // Only one Run entry appears even though Run has two overloads, because only the String
        // overload changes.
        EXPECT_EQ(outcomes(r), c.expected) << c.what;
        EXPECT_EQ(r.renames.size(), c.renames) << c.what;
        // Every case pairs each file, renamed and moved ones included, so none counts as added or
        // removed.
        EXPECT_EQ(r.filesAdded, 0) << c.what;
        EXPECT_EQ(r.filesRemoved, 0) << c.what;
    }
}

// a, b and c differ only in the names used. Redundant lines count every copy beyond the first: two
// copies give 13 and three give 26.
TEST(Review, CopiesMadeGrownAndUndone)
{
    const std::string a = method("Sub A()", body(12, 2, "a"));
    const std::string b = method("Sub B()", body(12, 2, "b")); // the same but for names: a copy of A
    const std::string c = method("Sub C()", body(12, 2, "c"));
    const std::string small = method("Sub S1()", body(3, 0, "s")) + method("Sub S2()", body(3, 0, "t"));
    // Turns each copy group into status number, members before -> after, and the change in its
    // redundant lines, then appends the review's totals.
    const auto copies = [&](const std::string &before, const std::string &after) {
        const ReviewSide x = sideOf({{"M.xojo_code", 0, module("M", before)}});
        const ReviewSide y = sideOf({{"M.xojo_code", 0, module("M", after)}});
        const Review r = reviewChange(x, y);
        std::vector<std::string> out;
        for (const CopyChange &g : r.copies)
            out.push_back(std::to_string(int(g.status)) + ":" + std::to_string(g.membersBefore) + "->"
                          + std::to_string(g.membersAfter) + ":" + std::to_string(g.redundantAfter() - g.redundantBefore()));
        out.push_back("redundant " + std::to_string(r.redundantBefore) + "->" + std::to_string(r.redundantAfter));
        return out;
    };
    using V = std::vector<std::string>;
    // Each copy holds 13 code lines (its Sub line too).
    EXPECT_EQ(copies(a, a + b), (V{"0:1->2:13", "redundant 0->13"}));
    // A third copy grows the group from two members to three (status 1) and adds one copy's 13
    // redundant lines.
    EXPECT_EQ(copies(a + b, a + b + c), (V{"1:2->3:13", "redundant 13->26"}));
    // Removing one of three copies shrinks the group (status 2) by 13 lines but leaves it a group.
    EXPECT_EQ(copies(a + b + c, a + b), (V{"2:3->2:-13", "redundant 26->13"}));
    // Back to a single member: the copy is undone (status 3) and no redundancy is left.
    EXPECT_EQ(copies(a + b, a), (V{"3:2->1:-13", "redundant 13->0"}));
    // Copies shorter than the least lines looked at are no copies.
    EXPECT_EQ(copies(small, small + small), (V{"redundant 0->0"}));
}

// First the gate syntax is checked, then each gate's limit. Percent limits are accepted for code
// and method-code but refused for complexity. Missing, negative, exponent and '<' limits, unknown
// names and empty text are all refused.
TEST(Review, GatesAtTheirLimits)
{
    // One error string is shared by all parses, so after the loop it holds the message from the
    // last entry, the empty text.
    std::string error;
    const struct {
        const char *text;
        bool valid;
    } parsed[] = {
        {"method-code>200", true}, {"method-code > 10%", true}, {"code>0", true}, {"code>5%", true},
        {"complexity>15", true}, {"member-code>80", true}, {"copies>0", true}, {"new-copies", true},
        {"complexity>10%", false}, {"method-code>", false}, {"method-code>-1", false}, {"method-code<5", false},
        {"speed>3", false}, {"method-code>1e3", false}, {"", false},
    };
    for (const auto &p : parsed)
        EXPECT_EQ(parseGate(p.text, error).has_value(), p.valid) << p.text << ": " << error;
    EXPECT_NE(error.find("is not a condition"), std::string::npos);

    // 10 method code lines before, 21 after (+11, +110 %): a member of
    // complexity 4 and 11 code lines (its Sub line too) added; no copies.
    const ReviewSide before = sideOf({{"M.xojo_code", 0, module("M", method("Sub Old()", body(9)))}});
    // New is body(10, 3): 10 + 1 = 11 code lines and complexity 1 + 3 = 4. Method code goes from
    // 10 to 21, which is +11 or 110 %.
    const ReviewSide after = sideOf({{"M.xojo_code", 0, module("M", method("Sub Old()", body(9)) + method("Sub New()", body(10, 3)))}});
    const Review r = reviewChange(before, after);
    ASSERT_EQ(r.methodCodeAfter - r.methodCodeBefore, 11);
    // Each gate passes at exactly the measured value and fails one below it, so a gate fails only
    // when the value exceeds its limit: +11 passes >11 but fails >10, and 110 % passes >110% but
    // fails >109%.
    const struct {
        const char *gate;
        bool fails;
    } limits[] = {
        {"method-code>11", false}, {"method-code>10", true}, {"method-code>110%", false}, {"method-code>109%", true},
        {"complexity>4", false},   {"complexity>3", true},   {"member-code>11", false},   {"member-code>10", true},
        {"new-copies", false},     {"copies>0", false},
    };
    for (const auto &l : limits) {
        const std::optional<Gate> g = parseGate(l.gate, error);
        ASSERT_TRUE(g) << l.gate;
        // One gate at a time, through a one-element span over the parsed gate.
        const std::vector<GateResult> results = checkGates(r, std::span(&*g, 1));
        EXPECT_EQ(results.at(0).failed, l.fails) << l.gate << ": " << results.at(0).why;
    }
}

TEST(Review, BaseRoundTripsAndDamageIsRefused)
{
    // A path with a UTF-8 byte pair and a comma, plus a nonzero id, to check that both survive
    // writing and reading.
    const ReviewSide side = sideOf({{"Win\xC3\xA9/A,b.xojo_code", 0x1F6EBFFFull, module("A", method("Sub X()", body(12, 2)))}});
    // The base sits under a "review" key, as parseReviewBase expects to find it.
    const json::Value doc(json::Object{{"review", reviewBaseJson(side)}});
    std::string text;
    // The writer hands over lines. Joining them gives one text that is parsed back and later
    // damaged by plain text replacement.
    json::write(doc, [&](std::string_view line) { text += std::string(line) + "\n"; });
    std::string error;
    const std::optional<json::Value> back = json::parse(text);
    ASSERT_TRUE(back);
    const std::optional<ReviewSide> read = parseReviewBase(*back, &error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->members.size(), 1u);
    EXPECT_EQ(read->files.at(0).relativePath, side.files.at(0).relativePath);
    EXPECT_EQ(read->files.at(0).itemId, 0x1F6EBFFFull);
    EXPECT_EQ(read->members[0].codeHash, side.members[0].codeHash);
    EXPECT_EQ(read->members[0].fingerprint, side.members[0].fingerprint);
    EXPECT_EQ(read->categories, side.categories);
    // Nothing changed between the two.
    EXPECT_TRUE(reviewChange(side, *read).members.empty());

    // Each entry replaces the first match in the written text, so it relies on the writer's "key":
    // value spacing. The JSON stays parseable, so any refusal comes from parseReviewBase itself.
    // File 7 points past the base's only file.
    const struct {
        const char *what;
        std::string from, to;
    } damage[] = {
        {"a hash cut short", "\"codeHash\": \"", "\"codeHash\": \"f"},
        {"a member of no file", "\"file\": 0", "\"file\": 7"},
        {"an unknown kind", "\"kind\": \"method\"", "\"kind\": \"macro\""},
    };
    for (const auto &d : damage) {
        std::string bad = text;
        const std::size_t at = bad.find(d.from);
        ASSERT_NE(at, std::string::npos) << d.what;
        bad.replace(at, d.from.size(), d.to);
        const std::optional<json::Value> parsed = json::parse(bad);
        ASSERT_TRUE(parsed) << d.what;
        EXPECT_FALSE(parseReviewBase(*parsed, &error)) << d.what;
    }
    // Without a review key the document is refused, and the message names the options that write a
    // base.
    EXPECT_FALSE(parseReviewBase(json::Value(json::Object{}), &error));
    EXPECT_NE(error.find("--review --format json"), std::string::npos);
}

TEST(Review, AnnotationsAreWorkflowCommandsGitHubReads)
{
    // A name with the characters a workflow command must escape.
    const std::string odd = module("Odd", method("Sub Odd()", body(1)));
    // Comma, percent sign and colon are characters a workflow command property must escape.
    const ReviewSide before = sideOf({{"Forms, 100%: old.xojo_code", 0, odd}});
    // Odd grows to complexity 6, which breaks complexity>3 and gives an error. Tools is new and
    // only complexity 1, so it is reported as a notice.
    const ReviewSide after = sideOf({{"Forms, 100%: old.xojo_code", 0, module("Odd", method("Sub Odd()", body(30, 5)))},
                                     {"App.xojo_binary_project/Shared/Tools.xojo_code", 0,
                                      module("Tools", method("Sub T()", body(9)))}});
    const Review r = reviewChange(before, after);
    std::string error;
    const std::optional<Gate> gate = parseGate("complexity>3", error);
    const std::vector<GateResult> results = checkGates(r, std::span(&*gate, 1));
    const Lines lines = githubAnnotationLines(r, results, "src/", 5);
    // Exactly two lines: the failed gate and the new member.
    ASSERT_EQ(lines.size(), 2u);
    // Only the command and its properties up to the "::" that starts the message are compared.
    // Here ',' becomes %2C, '%' becomes %25 and ':' becomes %3A.
    EXPECT_EQ(lines[0].substr(0, lines[0].find("::", 2)),
              "::error file=src/Forms%2C 100%25%3A old.xojo_code,line=4,title=Tallywick gate complexity>3");
    // A member of a binary project: the project file, with no line.
    EXPECT_EQ(lines[1].substr(0, lines[1].find("::", 2)),
              "::notice file=src/App.xojo_binary_project,title=Tallywick%3A new member");
    // A newline would end the workflow command early, so no line may contain one.
    for (const std::string &line : lines)
        EXPECT_EQ(line.find('\n'), std::string::npos);
}
