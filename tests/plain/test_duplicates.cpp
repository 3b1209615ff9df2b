// Copied code: the fingerprint of a code line keeps what the code does and
// drops names, literals and comments; members alike but for those form
// groups, largest redundancy first, and only members of the least length
// are looked at.

#include "TempFolder.h"

#include "core/analysis/Duplicates.h"
#include "core/run/ParallelCount.h"
#include "core/walk/ProjectScanner.h"
#include "core/xojo/CodeLine.h"
#include "core/xojo/Fingerprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LinePair {
    const char *a;
    const char *b;
    bool same;
};

const LinePair kLinePairs[] = {
    {"x = y + 1", "total = count + 2", true},         // names and numbers
    {"x=y+1", "x = y + 1", true},                     // blank space
    {"If a > b Then", "if c > d THEN", true},         // keywords in either case
    {"s = \"hello\"", "s = \"a \"\"quoted\"\" word\"", true}, // strings, "" inside
    {"c = &cFF0000", "c = &c00FF0080", true},         // colour literals
    {"c = &cFF0000", "c = 16711680", true},           // a colour is a literal like any number
    {"c = &b101 + &o17", "c = 5 + 15", true},         // binary and octal too
    {"n = &hFF", "n = 255", true},                    // any number
    {"n = 1.5e3", "n = 7", true},
    {"n = 1e-5", "n = 7", true},                      // a signed exponent is part of the number
    {"If a>-1and b Then", "If a > -1 And b Then", true}, // a number ends where its digits do
    {"x = 1 // note", "x = 2", true},                 // comments dropped
    {"x = 1 ' note", "x = 2", true},
    {"x = 1 Rem note", "x = 2", true},
    {"If a > b Then", "While a > b", false},          // another keyword
    {"x = y + 1", "x = y - 1", false},                // another operator
    {"x = 1", "x = 1 : y = 2", false},                // one more statement
    {"Call Foo(a, b)", "Call Foo(a)", false},
    {"x = y", "Return y", false},
    {"s = \"x\"", "s = x", false},                    // a literal is not a name
    {"n = 1", "n = one", false},
};

TEST(Duplicates, LineFingerprintsKeepWhatTheCodeDoes)
{
    for (const LinePair &p : kLinePairs) {
        EXPECT_EQ(counting::codeLineFingerprint(p.a) == counting::codeLineFingerprint(p.b), p.same)
            << '"' << p.a << "\" against \"" << p.b << '"';
    }
    // Order counts in a member's fingerprint.
    const auto one = counting::codeLineFingerprint("x = 1");
    const auto call = counting::codeLineFingerprint("Call Go");
    EXPECT_NE(counting::addLineFingerprint(counting::addLineFingerprint(0, one), call),
              counting::addLineFingerprint(counting::addLineFingerprint(0, call), one));
}

// A line is read 64 bytes at a time, and eight past its end where its
// buffer goes on: a word, string or number across a 64-byte boundary, and
// bytes after the line, must change nothing. A name of every length from
// 1 to 80 moves each token of these lines across the boundary.
TEST(Duplicates, LinesReadAlikeWhereverTheirBytesFall)
{
    const char *const tails[] = {
        " = Max(total, 21or 3) + \"a \"\"b\"\" c\" // note",
        " And ElseIf Case Else Select Case x.If #If &hFF 1.5e-3 Rem x",
        ".Value > 0 AndAlso WeakAddressOf y Or z _",
        " = aVeryLongIdentifierNameOfSomeLength + RemoveHandler",
    };
    for (const char *tail : tails) {
        bool firstContinued = false;
        std::uint64_t firstPrint = 0;
        const int firstDecisions = counting::scanCodeLine(std::string("If a") + tail, firstContinued, firstPrint);
        for (int length = 1; length <= 80; ++length) {
            const std::string line = "If " + std::string(std::size_t(length), 'n') + tail;
            // In a buffer that goes on with other bytes (which must not be
            // taken for the line's), and alone.
            const std::string buffer = line + "\nIf x Then ' and more \"" + std::string(100, 'q');
            for (const std::size_t readable : {std::size_t(0), buffer.size()}) {
                bool continued = false;
                std::uint64_t print = 0;
                const int decisions = counting::scanCodeLine(std::string_view(buffer.data(), line.size()), continued, print, readable);
                EXPECT_EQ(print, firstPrint) << line;
                EXPECT_EQ(decisions, firstDecisions) << line;
                EXPECT_EQ(continued, firstContinued) << line;
                bool alone = false;
                EXPECT_EQ(counting::complexityOfLine(std::string_view(buffer.data(), line.size()), alone, readable), decisions) << line;
                EXPECT_EQ(alone, continued) << line;
            }
        }
    }
}

// A method of n code lines, its body made of the given statement.
std::string method(const std::string &name, int bodyLines, const std::string &statement, const std::string &extra = {})
{
    std::string m = "#tag Method, Flags = &h0\nSub " + name + "(value As Integer)\n";
    for (int i = 0; i < bodyLines; ++i)
        m += "  " + statement + " // step " + std::to_string(i) + "\n\n";
    m += extra + "End Sub\n#tag EndMethod\n";
    return m;
}

std::string module(const std::string &name, const std::string &members)
{
    return "#tag Module\nProtected Module " + name + "\n" + members + "End Module\n#tag EndModule\n";
}

report::RunResults countFolder(const TempFolder &folder)
{
    const counting::ScanResult scan = counting::findProjectFiles(folder.root());
    std::vector<counting::FileOutcome> outcomes;
    for (const counting::ProjectFile &f : scan.files)
        outcomes.push_back(counting::countEntryWith(f, counting::CountDetail{counting::StructureDetail::Copies, false}));
    return report::collectResults(counting::nameOfPath(folder.root()), scan.files, outcomes);
}

} // namespace

TEST(Duplicates, GroupsOfCopiesLargestRedundancyFirst)
{
    TempFolder folder;
    // Twelve code lines each (signature, ten statements, one more): three
    // renamed copies, and a fourth with another statement at the end.
    folder.write("A.xojo_code", module("A", method("Sum", 10, "total = total + value", "  Return\n")
                                                + method("Short", 4, "x = x * 2")));
    folder.write("B.xojo_code", module("B", method("Add", 10, "count = count + amount", "  Return\n")
                                                + method("Tiny", 4, "y = y * 3")));
    folder.write("C.xojo_code", module("C", method("Plus", 10, "n = n + value", "  Return\n")
                                                + method("Other", 10, "n = n + value", "  n = 0\n")));
    // Two copies of fifteen lines: 15 redundant lines, fewer than the 2 x 12
    // of the three copies above.
    folder.write("D.xojo_code", module("D", method("Long1", 14, "Call Go(1)") + method("Long2", 14, "Call Run(2)")));
    const report::RunResults results = countFolder(folder);

    const report::Duplicates d = report::findDuplicates(results);
    ASSERT_EQ(d.groups.size(), 2u);
    EXPECT_EQ(d.groups[0].codeLines, 12);
    ASSERT_EQ(d.groups[0].members.size(), 3u);
    EXPECT_EQ(d.groups[0].redundantLines(), 24);
    std::vector<std::string> names;
    for (const report::MemberEntry &e : d.groups[0].members)
        names.emplace_back(e.name());
    EXPECT_EQ(names, (std::vector<std::string>{"Sum", "Add", "Plus"})); // "Other" has another last line
    EXPECT_EQ(d.groups[1].codeLines, 15);
    EXPECT_EQ(d.groups[1].redundantLines(), 15);
    EXPECT_EQ(d.members, 5);
    EXPECT_EQ(d.redundantLines, 39);
    EXPECT_GT(d.methodCode, 0);
    EXPECT_NEAR(report::redundantShare(d), 100.0 * 39 / double(d.methodCode), 1e-9);

    // Shorter members are looked at only when asked for.
    const report::Duplicates shorter = report::findDuplicates(results, 5);
    ASSERT_EQ(shorter.groups.size(), 3u);
    EXPECT_EQ(shorter.groups[2].codeLines, 5);
    EXPECT_EQ(shorter.groups[2].members.size(), 2u);
    EXPECT_TRUE(report::findDuplicates(results, 16).groups.empty());
}
