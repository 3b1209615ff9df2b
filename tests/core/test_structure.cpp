// The structure pass: categories and members of the fixtures (each states
// them on its last line after the counts), the property that the categories
// add up to the counted lines on every fixture and on generated files, and
// the complexity of short method bodies.
//
// A fixture's expectation line reads, after "code=N comment=M":
//   <category>=<code>/<comment> ...   categories not named hold 0/0
//   member=<kind>,<owner>,<name>,<line>,<code>,<comment>,<complexity> ...
//   members=none                      the file has no member
// A line with none of these states no structure; only the sums are checked.

#include "support/TestPaths.h"
#include "core/run/FileCounter.h"
#include "ui/QtText.h"
#include "core/xojo/Structure.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using counting::Category;
using counting::CategoryCounts;
using counting::FileStructure;
using counting::Member;
// Registers Category with Qt's meta-type system, which QTest::addColumn<Category> and QFETCH in
// tagKindDecidesCategory need in order to store the enum in a data row.
Q_DECLARE_METATYPE(counting::Category)

namespace {

QString describe(const FileStructure &s, const Member &m)
{
    // The three-string arg fills %1 to %3 in one pass. Each following arg(int) then replaces the
    // lowest placeholder left, so the ints land in %4 to %7 in order.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(report::qtext(counting::memberKindName(m.kind)).remove(u' '), report::qtext(s.owner(m)), report::qtext(s.name(m)))
        .arg(m.firstLine)
        .arg(m.code)
        .arg(m.comment)
        .arg(m.complexity);
}

// Writes every category as "key=code/comment" in enum order, joined by spaces. Two CategoryCounts
// give equal strings exactly when every count matches, and a failing QCOMPARE prints all
// categories side by side.
QString describe(const CategoryCounts &c)
{
    QStringList parts;
    // Categories with 0/0 are written too, so leaving a category out of an expectation cannot hide
    // a nonzero count.
    for (int i = 0; i < counting::kCategoryCount; ++i) {
        const auto cat = Category(i);
        parts << QStringLiteral("%1=%2/%3").arg(report::qtext(counting::categoryKey(cat))).arg(c.code[std::size_t(i)]).arg(c.comment[std::size_t(i)]);
    }
    return parts.join(u' ');
}

// Keeps the order of s.members, so comparing these lists checks the order of members as well as
// their fields.
QStringList describeMembers(const FileStructure &s)
{
    QStringList out;
    for (const Member &m : s.members)
        out << describe(s, m);
    return out;
}

// The sums every structure must meet, whatever the input.
void checkSums(const FileStructure &s, qint64 code, qint64 comment)
{
    // Category totals must match the plain line counter's totals for the same bytes, so the
    // structure pass can move lines between categories but never gain or lose one.
    QCOMPARE(s.categories.codeSum(), code);
    QCOMPARE(s.categories.commentSum(), comment);
    qint64 memberCode = 0;
    qint64 memberComment = 0;
    for (const Member &m : s.members) {
        // Every listed member has a complexity of at least 1 and a non-empty name. This holds even
        // for the garbage that randomFile and hostileInput feed in.
        QVERIFY(m.complexity >= 1);
        QVERIFY(!s.name(m).empty());
        memberCode += m.code;
        memberComment += m.comment;
    }
    // Method code is exactly the lines of the members.
    QCOMPARE(memberCode, s.categories.code[std::size_t(Category::MethodCode)]);
    QCOMPARE(memberComment, s.categories.comment[std::size_t(Category::MethodCode)]);
}

// A random file from the pieces Xojo files are made of, and some that no
// file should hold (stray tags, binary bytes, odd white space).
QByteArray randomFile(QRandomGenerator &rng)
{
    // Mixes real tag lines, upper- and lower-case variants, tags with nothing after them, Begin
    // with and without a name, and line continuations. The piece "\xff\xfe\x00" is appended as a C
    // string, so only the bytes before its NUL reach the file.
    static const char *const pieces[] = {
        "#tag Class", "#tag EndClass", "Protected Class C", "#tag Module", "#tag EndModule", "Module M",
        "#tag Method, Flags = &h0", "#tag EndMethod", "Sub M(a As Integer)", "End Sub", "If a And b Then",
        "End If", "x = If(a, 1, 2) ' If", "For i = 0 To 3", "Next", "#tag ComputedProperty",
        "#tag EndComputedProperty", "#tag Getter", "#tag EndGetter", "#tag Setter", "#tag EndSetter", "Get",
        "X As Integer", "#tag Note", "#tag EndNote", "#tag ViewBehavior", "#tag EndViewBehavior",
        "#tag ViewProperty", "Name=\"x\"", "Begin DesktopWindow W", "Begin ", "Begin", "End", "   Left = 1",
        "' c", "// c", "", "   ", "\t", "#tag Events B", "#tag EndEvents", "#tag Event", "#tag EndEvent",
        "#tag Interface", "#tag EndInterface", "#tag MenuHandler", "#tag EndMenuHandler", "s = \"unterminated",
        "x = a Or _", "\xff\xfe\x00", "\xc2\xa0" "End", "\xe2\x80\x83#tag Note", "Select Case x", "Case Else",
        "#TAG ENDMETHOD", "end", "BEGIN x y", "#tag", "#tag End", "#tag Constant, Name = k", "#Tag Instance, X",
        "#tag EndConstant", "Exception err", "Rem If", "Endless = 1", "#tag Events", "#tag Enum", "#tag EndEnum",
    };
    // Derived from the array size, so adding a piece needs no other change.
    constexpr int count = int(sizeof(pieces) / sizeof(pieces[0]));
    QByteArray text;
    // About one file in four starts with the UTF-8 byte-order mark, which scanInParts has to step
    // over.
    if (rng.bounded(4) == 0)
        text += "\xEF\xBB\xBF";
    // Gives 0 to 199 lines, so empty files occur as well.
    const int lines = int(rng.bounded(200));
    for (int i = 0; i < lines; ++i) {
        text += pieces[rng.bounded(count)];
        // About one line in eight joins two pieces, putting tags and keywords after other text on
        // the same line.
        if (rng.bounded(8) == 0)
            text += pieces[rng.bounded(count)];
        // About one line ending in five is CRLF, so both kinds of line end mix within one file.
        text += rng.bounded(5) == 0 ? "\r\n" : "\n";
    }
    // Half of the files lose their last byte. This leaves the final line without its ending, or
    // with a bare CR when it ended in CRLF. chop on an empty array changes nothing.
    if (rng.bounded(2) == 0)
        text.chop(1);
    return text;
}

// A file's structure when its bytes arrive in two parts split at an LF, as
// the file reader hands over slices.
FileStructure scanInParts(std::string_view text, std::size_t cut)
{
    // Mirrors how a reader hands slices to one scanner, in order. finish is called once, after the
    // last slice.
    counting::StructureScanner scanner;
    // The mark is removed before any slice is passed on, so countLineRange sees only the text
    // after it.
    const std::size_t mark = counting::byteOrderMarkLength(text);
    text.remove_prefix(mark);
    // cut is an offset into the whole text, mark included. It is shifted into the trimmed text and
    // clamped at 0: with a 3-byte mark, cut 2 becomes 0 and cut 10 becomes 7.
    cut = cut > mark ? cut - mark : 0;
    // Splitting at the first LF at or after cut keeps every slice on a line boundary. The flag
    // passed to countLineRange is false for the first slice and true only for the final one.
    const std::size_t lf = text.find('\n', cut);
    // With no LF from cut onward, the whole text goes in as a single final slice.
    if (lf == std::string_view::npos) {
        counting::countLineRange(text, true, &scanner);
    } else {
        // The first slice includes its LF at lf, so the second slice starts on a fresh line.
        counting::countLineRange(text.substr(0, lf + 1), false, &scanner);
        counting::countLineRange(text.substr(lf + 1), true, &scanner);
    }
    return scanner.finish();
}

// The single member of a method whose body is given.
// Its name is checked here: only the structure holds it.
Member methodWithBody(const QByteArray &body)
{
    // The body starts on the file's fifth line, between "Sub M()" and "End Sub", inside class C.
    // Multi-line bodies use LF only.
    const QByteArray text = "#tag Class\nProtected Class C\n#tag Method, Flags = &h0\nSub M()\n" + body
        + "\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n";
    const FileStructure s = counting::scanText(std::string_view(text.constData(), std::size_t(text.size())));
    // Any other shape returns complexity -1, which no row of complexity_data expects. A body that
    // breaks the method apart therefore fails the comparison instead of having another member's
    // complexity read.
    if (s.members.size() != 1 || s.name(s.members.front()) != "M")
        return Member{.complexity = -1};
    return s.members.front();
}

} // namespace

class TestStructure : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixtures_data();
    void fixtures();
    void generatedFilesAddUp();
    void tagKindDecidesCategory_data();
    void tagKindDecidesCategory();
    void designBlocksAndDeclarations_data();
    void designBlocksAndDeclarations();
    void complexity_data();
    void complexity();
    void hostileInput_data();
    void hostileInput();
    void memberRecordsStayBounded();
};

// Adds one row per file in the fixtures folder, in name order, and names each row after its file.
void TestStructure::fixtures_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(testData(QStringLiteral("fixtures")));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    // Requires at least ten files, so a missing or empty fixtures folder fails the test instead of
    // leaving it with no rows to run.
    QVERIFY(files.size() >= 10);
    for (const QFileInfo &fi : files)
        QTest::newRow(qPrintable(fi.fileName())) << fi.filePath();
}

void TestStructure::fixtures()
{
    QFETCH(QString, path);
    // The second argument is the file name without its last suffix: "Window1.xojo_window" gives
    // "Window1". The categories-only run below passes an empty string instead.
    const auto out = counting::countFileWithStructure(std::filesystem::path(path.toStdString()), QFileInfo(path).completeBaseName().toStdString());
    QCOMPARE(out.status, counting::FileOutcome::Status::Counted);
    QVERIFY(out.structure);
    // The sums are checked before the expectation line is read, so every fixture gets them,
    // including fixtures that state no structure.
    checkSums(*out.structure, out.counts.code, out.counts.comment);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // trimmed drops trailing white space and line ends first, so the last element of the split is
    // the expectation line itself rather than an empty string or a line ending in CR.
    const QString last = QString::fromUtf8(f.readAll().trimmed().split('\n').constLast());
    const QStringList words = last.split(u' ', Qt::SkipEmptyParts);
    CategoryCounts expected;
    QStringList expectedMembers;
    bool stated = false;
    for (const QString &w : words) {
        const auto eq = w.indexOf(u'=');
        // Words without "=" are skipped. The "code=N" and "comment=M" words match no category key,
        // so they set nothing and leave stated unchanged.
        if (eq < 0)
            continue;
        const QString key = w.left(eq);
        const QString value = w.mid(eq + 1);
        // Members are collected in the order the line gives them, and describeMembers keeps scan
        // order, so a fixture must list members in the order the scan finds them.
        if (key == u"member") {
            expectedMembers << value;
            stated = true;
        } else if (key == u"members") {
            // "members" accepts only the value "none". Together with no member words, it states a
            // file that has no members.
            QCOMPARE(value, QStringLiteral("none"));
            stated = true;
        } else {
            for (int i = 0; i < counting::kCategoryCount; ++i) {
                if (report::qtext(counting::categoryKey(Category(i))) == key) {
                    const QStringList pair = value.split(u'/');
                    // Each category word must hold exactly one slash, so "method=3" or
                    // "method=1/2/3" fails here instead of being read as zero.
                    QCOMPARE(pair.size(), 2);
                    expected.code[std::size_t(i)] = pair[0].toLongLong();
                    expected.comment[std::size_t(i)] = pair[1].toLongLong();
                    stated = true;
                }
            }
        }
    }
    // Without any category, member or members word, only the sums checked above apply to the
    // fixture.
    if (!stated)
        return; // a fixture of the counting rule only
    // Categories not named in the line keep the values of a default CategoryCounts, so they must
    // be 0/0 in the scan.
    QCOMPARE(describe(out.structure->categories), describe(expected));
    QCOMPARE(describeMembers(*out.structure), expectedMembers);

    // Without members the pass splits the lines the same way.
    const auto categoriesOnly = counting::countFileWithStructure(std::filesystem::path(path.toStdString()), std::string(),
                                                                 counting::StructureDetail::Categories);
    // The categories-only detail must still return a structure with the same split of lines, and
    // it must list no members.
    QVERIFY(categoriesOnly.structure);
    QCOMPARE(describe(categoriesOnly.structure->categories), describe(expected));
    QVERIFY(categoriesOnly.structure->members.empty());
}

// The fixed seed makes every round repeat the same files from run to run, so a failure seen once
// can be reproduced. The test runs 400 rounds.
void TestStructure::generatedFilesAddUp()
{
    QRandomGenerator rng(20261213);
    for (int round = 0; round < 400; ++round) {
        const QByteArray bytes = randomFile(rng);
        const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
        const counting::LineCounts counts = counting::countText(text);
        const FileStructure whole = counting::scanText(text);
        checkSums(whole, counts.code, counts.comment);
        // A failed QCOMPARE inside checkSums only returns from checkSums, so the failure is
        // detected here. The file is then printed percent-encoded, with space, LF and the
        // characters common in tags left readable.
        if (QTest::currentTestFailed())
            qWarning().noquote() << "generated file:" << bytes.toPercentEncoding(" \n#=/'");

        // bounded(size + 1) gives a cut anywhere from 0 to the end inclusive, so cuts at the very
        // start, inside the mark and at the end are all tried. For an empty text the cut is always
        // 0.
        const FileStructure parts = scanInParts(text, rng.bounded(std::uint32_t(text.size() + 1)));
        // Feeding the file in two slices must give the same categories and the same member list as
        // one whole scan.
        QCOMPARE(describe(parts.categories), describe(whole.categories));
        QCOMPARE(describeMembers(parts), describeMembers(whole));

        // The empty second argument is passed so that the categories-only detail can be given as
        // the third.
        const FileStructure categoriesOnly = counting::scanText(text, {}, counting::StructureDetail::Categories);
        QCOMPARE(describe(categoriesOnly.categories), describe(whole.categories));
        QVERIFY(categoriesOnly.members.empty());
    }
}

// Maps each "#tag" block kind to the category its lines fall in. Kinds absent from the table, such
// as "Unknown", are expected to land in Other.
void TestStructure::tagKindDecidesCategory_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<Category>("category");
    const std::pair<const char *, Category> rows[] = {
        {"Method", Category::MethodCode},         {"Event", Category::MethodCode},
        {"MenuHandler", Category::MethodCode},    {"Getter", Category::MethodCode},
        {"Setter", Category::MethodCode},         {"Property", Category::Declarations},
        {"Constant", Category::Declarations},     {"Enum", Category::Declarations},
        {"Structure", Category::Declarations},    {"ExternalMethod", Category::Declarations},
        {"DelegateDeclaration", Category::Declarations}, {"Hook", Category::Declarations},
        {"ViewBehavior", Category::Inspector},    {"Session", Category::Inspector},
        {"Note", Category::Notes},                {"Unknown", Category::Other},
        {"BuildAutomation", Category::Other},
    };
    for (const auto &[kind, category] : rows)
        QTest::newRow(kind) << QByteArray(kind) << category;
}

// The one code line inside a block of each kind lands in that kind's category.
void TestStructure::tagKindDecidesCategory()
{
    QFETCH(QByteArray, kind);
    QFETCH(Category, category);
    // Builds a three-line file like "#tag Note\n  x = 1\n#tag EndNote\n". The check below needs
    // exactly one code line in the file, so the two tag lines must add no code to any category.
    const QByteArray text = "#tag " + kind + "\n  x = 1\n#tag End" + kind + "\n";
    const FileStructure s = counting::scanText(std::string_view(text.constData(), std::size_t(text.size())));
    for (int i = 0; i < counting::kCategoryCount; ++i)
        QCOMPARE(s.categories.code[std::size_t(i)], Category(i) == category ? 1 : 0);
}

// Each row gives a file, its expected categories in describe's format, and its expected members in
// describe's format.
void TestStructure::designBlocksAndDeclarations_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("categories");
    QTest::addColumn<QStringList>("members");
    // Older window files join Begin to the control's type; the End that
    // follows closes that control, not the window.
    QTest::newRow("Begin joined to the type")
        << QByteArray("#tag DesktopWindow\nBegin DesktopWindow W\n   Width = 1\n   BeginSegmented SegmentedControl SC\n"
                      "      Height = 2\n   End\n   Left = 3\nEnd\n#tag EndDesktopWindow\nx = 1\n")
        << QStringLiteral("method=0/0 declarations=0/0 layout=4/0 inspector=0/0 notes=0/0 other=1/0") << QStringList();
    // Only "BeginX = 1" and "x = 1" count as code here, one in layout and one in other, so the
    // Begin and End lines of the window add nothing.
    QTest::newRow("an assignment is no design block")
        << QByteArray("#tag DesktopWindow\nBegin DesktopWindow W\n   BeginX = 1\nEnd\n#tag EndDesktopWindow\nx = 1\n")
        << QStringLiteral("method=0/0 declarations=0/0 layout=1/0 inspector=0/0 notes=0/0 other=1/0") << QStringList();
    // Build steps are scripts the IDE runs, not layout.
    QTest::newRow("build steps")
        << QByteArray("#tag BuildAutomation\n\t\t\tBegin BuildStepList Mac OS X\n\t\t\t\tBegin BuildProjectStep Build\n"
                      "\t\t\t\tEnd\n\t\t\t\tBegin IDEScriptBuildStep Sign , AppliesTo = 0\n\t\t\t\t\tDoShellCommand(\"x\")\n"
                      "\t\t\t\t\t// sign it\n\t\t\t\tEnd\n\t\t\tEnd\n#tag EndBuildAutomation\n")
        << QStringLiteral("method=0/0 declarations=0/0 layout=0/0 inspector=0/0 notes=0/0 other=1/1") << QStringList();
    // A computed property whose name begins with "End": its declaration is
    // structural to the counting rule, but still names it.
    QTest::newRow("property named End...")
        << QByteArray("#tag Class\nProtected Class C\n#tag ComputedProperty, Flags = &h0\nEndFrame As Double\n"
                      "#tag Getter\nGet\n  Return 1\nEnd Get\n#tag EndGetter\n#tag EndComputedProperty\nEnd Class\n#tag EndClass\n")
        << QStringLiteral("method=2/0 declarations=0/0 layout=0/0 inspector=0/0 notes=0/0 other=1/0")
        << QStringList{QStringLiteral("property,C,EndFrame,3,2,0,1")};
}

// The same scan is compared twice: the category split as a string, then the member list in order.
void TestStructure::designBlocksAndDeclarations()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, categories);
    QFETCH(QStringList, members);
    const FileStructure s = counting::scanText(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(describe(s.categories), categories);
    QCOMPARE(describeMembers(s), members);
}

// The expected values count 1 for the method plus 1 for each branch or loop and for each And, Or,
// AndAlso or OrElse inside a condition. "Select Case" gives 1 + 2, one for each of Case 1 and Case
// 2, 3. Case Else, Else, Exit, Continue and a plain Do Loop add nothing.
void TestStructure::complexity_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");

    QTest::newRow("straight line") << QByteArray("x = 1\ny = 2") << 1;
    QTest::newRow("block If") << QByteArray("If a Then\n  x = 1\nEnd If") << 2;
    QTest::newRow("single-line If") << QByteArray("If a Then x = 1") << 2;
    QTest::newRow("If operator") << QByteArray("x = If(a, 1, 2)") << 2;
    QTest::newRow("ElseIf and Else") << QByteArray("If a Then\nElseIf b Then\nElse\nEnd If") << 3;
    QTest::newRow("Else If in two words") << QByteArray("If a Then\nElse If b Then\nEnd If") << 3;
    QTest::newRow("Select Case") << QByteArray("Select Case x\nCase 1\nCase 2, 3\nCase Else\nEnd Select") << 3;
    QTest::newRow("For and For Each") << QByteArray("For i = 1 To 3\nNext\nFor Each s As String In list\nNext") << 3;
    QTest::newRow("While") << QByteArray("While a\n  x = x + 1\nWend") << 2;
    QTest::newRow("Do Until") << QByteArray("Do Until a\nLoop") << 2;
    QTest::newRow("Loop Until") << QByteArray("Do\n  x = x + 1\nLoop Until a") << 2;
    QTest::newRow("plain Do Loop") << QByteArray("Do\n  Exit Do\nLoop") << 1;
    QTest::newRow("Catch") << QByteArray("Try\n  x = 1\nCatch e As RuntimeException\nCatch\nEnd Try") << 3;
    QTest::newRow("Exception handler") << QByteArray("x = 1\nException err As NilObjectException") << 2;
    QTest::newRow("Exception as a type") << QByteArray("Var ex As New Exception\nRaise ex") << 1;
    // "-1and" must still split into the number and And: If plus And gives 1 + 2 = 3.
    QTest::newRow("And straight after a number") << QByteArray("If a>-1and b>-1 Then\nEnd If") << 3;
    // The continued condition holds two Or words glued to numbers, "21or" and "1e5or": If plus two
    // Or gives 4.
    QTest::newRow("Or straight after a number, continued") << QByteArray("If x=21or _\n  y=1e5or z Then\nEnd If") << 4;
    QTest::newRow("exponent and hex stay numbers") << QByteArray("x = 1e5 + &h1F + 2E3") << 1;
    QTest::newRow("And Or in a condition") << QByteArray("If a And b Or c Then\nEnd If") << 4;
    QTest::newRow("AndAlso OrElse in a loop") << QByteArray("While a AndAlso b OrElse c\nWend") << 4;
    QTest::newRow("And outside a condition") << QByteArray("x = a And b Or c") << 1;
    // The Or on the continued line is still part of the condition, but "y = d And e" is not: If,
    // And and Or give 4.
    QTest::newRow("condition continued") << QByteArray("If a And _\n   b Or c Then\nEnd If\ny = d And e") << 4;
    // "x_" is a name, not a line continuation, so the And on the next line lies outside any
    // condition and only the If counts.
    QTest::newRow("name ending in underscore") << QByteArray("If a Then x_\ny = b And c") << 2;
    QTest::newRow("Exit and Continue") << QByteArray("For i = 1 To 2\n  If i = 1 Then Continue For\n  Exit For\nNext\nWhile a\n  Exit While\nWend") << 4;
    QTest::newRow("keywords in a string") << QByteArray("s = \"If a And b Then While\"") << 1;
    QTest::newRow("doubled quotes") << QByteArray("s = \"say \"\"If\"\" \" + If(a, \"For\", \"Case\")") << 2;
    QTest::newRow("unterminated string") << QByteArray("s = \"If a Then") << 1;
    QTest::newRow("trailing comments") << QByteArray("x = 1 ' If a Then\ny = 2 // While b") << 1;
    QTest::newRow("comment lines") << QByteArray("// If a Then\n' For i = 1 To 2") << 1;
    QTest::newRow("Rem statement") << QByteArray("Rem If a Then b") << 1;
    QTest::newRow("preprocessor") << QByteArray("#If DebugBuild Then\n  x = 1\n#ElseIf TargetWindows\n#EndIf") << 1;
    QTest::newRow("member access") << QByteArray("x = obj.If + Colors.Case + obj.For") << 1;
    // IF, AND, while and or give 1 + 4, so keywords are matched whatever their letter case.
    QTest::newRow("letter case") << QByteArray("IF a AND b THEN\nend if\nwhile c or d\nwend") << 5;
    QTest::newRow("names holding keywords") << QByteArray("Iffy = Ending + Forward + Orange + Candle") << 1;
}

void TestStructure::complexity()
{
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    QCOMPARE(methodWithBody(body).complexity, expected);
}

// Rows that stress depth, length and garbage. Only the sums are checked for each, so the scan has
// to finish and still add up.
void TestStructure::hostileInput_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("deeply nested tags") << QByteArray("#tag Foo\n").repeated(100000) + "x = 1\n";
    // One End more than there are Begin lines, so the last End has nothing left to close.
    QTest::newRow("deeply nested design") << QByteArray("Begin A b\n").repeated(100000) + "x = 1\n" + QByteArray("End\n").repeated(100001);
    QTest::newRow("end tags only") << QByteArray("#tag EndClass\nEnd\n#tag EndMethod\nx = 1\n").repeated(1000);
    QTest::newRow("stray ends under deep nesting")
        << QByteArray("#tag Window\nBegin W w\n") + QByteArray("#tag Foo\n").repeated(100)
               + QByteArray("End\n#tag EndA\nx = 1\n").repeated(1000) + "#tag EndWindow\nEnd\ny = 2\n";
    QTest::newRow("members never closed") << QByteArray("#tag Method\nSub A()\n#tag Getter\nGet\n#tag Event\n").repeated(1000);
    // A single line of 1 << 20, that is 1,048,576, quote characters after a method tag.
    QTest::newRow("long line of quotes") << "#tag Method\n" + QByteArray(1 << 20, '"') + "\n";
    // The length 12 is given explicitly because the literal starts with a NUL byte, and
    // construction from a plain C string would stop there.
    QTest::newRow("binary") << QByteArray("\x00\xff\n\x01#tag\n\xfe\xc3\n", 12).repeated(1000);
}

void TestStructure::hostileInput()
{
    QFETCH(QByteArray, text);
    const std::string_view bytes(text.constData(), std::size_t(text.size()));
    const counting::LineCounts counts = counting::countText(bytes);
    checkSums(counting::scanText(bytes), counts.code, counts.comment);
}

void TestStructure::memberRecordsStayBounded()
{
    // A file of nothing but tiny methods lists its first members only; the
    // rest still count in the categories and as unlisted.
    const qsizetype extra = 7;
    // Each method adds two MethodCode lines, "Sub A()" and "x = 1", which gives the factor 2
    // below.
    const QByteArray method("#tag Method\nSub A()\n  x = 1\nEnd Sub\n#tag EndMethod\n");
    const QByteArray many = "#tag Class\nProtected Class C\n"
        + method.repeated(qsizetype(counting::kMaxListedMembers) + extra) + "End Class\n#tag EndClass\n";
    const std::string_view text(many.constData(), std::size_t(many.size()));
    const FileStructure s = counting::scanText(text);
    // Exactly kMaxListedMembers members are listed and the 7 beyond the limit are counted in
    // unlistedMembers. Their lines still count in the categories.
    QCOMPARE(s.members.size(), counting::kMaxListedMembers);
    QCOMPARE(s.unlistedMembers, qint64(extra));
    QCOMPARE(s.categories.code[std::size_t(Category::MethodCode)], 2 * (qint64(counting::kMaxListedMembers) + extra));
    QCOMPARE(report::qtext(s.name(s.members.back())), QStringLiteral("A"));
    // All the listed methods share the single owner C, so owners are stored once per owner and not
    // once per member.
    QCOMPARE(s.owners.size(), std::size_t(1));

    // One control's event blocks one after another share one owner.
    const QByteArray events = "#tag Window\nBegin DesktopWindow W\nEnd\n#tag EndWindow\n"
        + QByteArray("#tag Events Button1\n#tag Event\nSub Pressed()\n  x = 1\nEnd Sub\n#tag EndEvent\n#tag EndEvents\n")
              .repeated(1000);
    const FileStructure e = counting::scanText(std::string_view(events.constData(), std::size_t(events.size())));
    QCOMPARE(e.members.size(), std::size_t(1000));
    QCOMPARE(e.owners.size(), std::size_t(2)); // "W" and "W.Button1"
    QCOMPARE(report::qtext(e.owner(e.members.back())), QStringLiteral("W.Button1"));

    // Owners are bounded as members are: event blocks of ever new controls
    // stop adding names past the limit.
    QByteArray controls = "#tag Window\nBegin DesktopWindow W\nEnd\n#tag EndWindow\n";
    // Creates kMaxListedMembers + 10 controls named C0, C1 and so on, each with a distinct name
    // and an empty event block.
    for (std::size_t i = 0; i < counting::kMaxListedMembers + 10; ++i)
        controls += "#tag Events C" + QByteArray::number(qulonglong(i)) + "\n#tag EndEvents\n";
    const FileStructure c = counting::scanText(std::string_view(controls.constData(), std::size_t(controls.size())));
    QVERIFY(c.owners.size() <= counting::kMaxListedMembers);

    // A name is kept to 255 characters, never half of one.
    for (const QString &letter : {QStringLiteral("x"), QStringLiteral("\U0001F600")}) {
        // 1000 repeats make 1000 UTF-16 units for "x" and 2000 units, or 4000 UTF-8 bytes, for the
        // emoji, well past the 255 limit.
        const QByteArray longName = "#tag Method\nSub " + letter.repeated(1000).toUtf8() + "()\nEnd Sub\n#tag EndMethod\n";
        const FileStructure l = counting::scanText(std::string_view(longName.constData(), std::size_t(longName.size())));
        QCOMPARE(l.members.size(), std::size_t(1));
        const QString name = report::qtext(l.name(l.members.front()));
        // An emoji takes two UTF-16 units, so the first 255 units would end in half a pair. The
        // cut stops at 254, which is 127 emoji. For "x" the name keeps exactly 255.
        QVERIFY(name.size() <= 255 && name.size() >= 254);
        QVERIFY(name.startsWith(letter) && !name.back().isHighSurrogate());
    }
}

QTEST_GUILESS_MAIN(TestStructure)
#include "test_structure.moc"
