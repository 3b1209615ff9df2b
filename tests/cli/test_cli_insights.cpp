// tallywick-cli's structure options through the real executable, on the
// fixtures folder (whose files state their own categories and members):
// outputs without the options stay as they are, --breakdown adds up to the
// classic counts in every format, --members ranks, cuts and fails as it
// should.

#include "support/TestPaths.h"
#include "support/RunCli.h"
#include "support/TempTree.h"

#include "output/Summary.h"
#include "ui/QtText.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace {

QString fixturesFolder()
{
    return testData(QStringLiteral("fixtures"));
}

// Output is split on '\n'. A final newline would leave one empty last element, and only that one
// is dropped, so counts such as "heading, rule, three members, blank, count" come out exact while
// blank lines inside the output stay.
QStringList lines(const QByteArray &out)
{
    QStringList l = QString::fromUtf8(out).split(u'\n');
    if (!l.isEmpty() && l.constLast().isEmpty())
        l.removeLast();
    return l;
}

// The text report without its "Generated" line, which holds the time.
QStringList withoutTime(QStringList l)
{
    // Only the third line is checked for the time stamp. A list of two or fewer lines, or one
    // whose third line is something else, comes back untouched, so two reports made at different
    // moments can be compared once both sides pass through here.
    if (l.size() > 2 && l.at(2).startsWith(QStringLiteral("Generated: ")))
        l.removeAt(2);
    return l;
}

// A parse failure is only logged. QJsonDocument::object() then gives an empty object, so callers
// notice the failure through checks such as js.isEmpty() or missing keys, not through an abort.
QJsonObject json(const QByteArray &out)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << error.errorString();
    return doc.object();
}

// Every key of plain is in rich with the same value, at any depth (arrays
// element by element): rich only adds.
bool onlyAdds(const QJsonValue &plain, const QJsonValue &rich)
{
    // For objects, every key of plain must exist in rich with a matching value, and extra keys in
    // rich are allowed. Because rich.isObject() is returned last, an empty plain object still
    // fails against a non-object. For example, {"a":1} passes against {"a":1,"b":2} but fails
    // against {"a":2}.
    if (plain.isObject()) {
        const QJsonObject p = plain.toObject();
        const QJsonObject r = rich.toObject();
        for (auto it = p.begin(); it != p.end(); ++it) {
            if (!r.contains(it.key()) || !onlyAdds(it.value(), r.value(it.key())))
                return false;
        }
        return rich.isObject();
    }
    // Arrays must have the same length and match element by element. An extra element in rich
    // therefore fails, while extra keys inside matching elements do not.
    if (plain.isArray()) {
        const QJsonArray p = plain.toArray();
        const QJsonArray r = rich.toArray();
        if (!rich.isArray() || p.size() != r.size())
            return false;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (!onlyAdds(p.at(i), r.at(i)))
                return false;
        }
        return true;
    }
    // Strings, numbers, booleans and null must be exactly equal.
    return plain == rich;
}

// Adds one field over every category object of a breakdown. A category without the field, or a
// value that is not an object, adds 0 through toInteger's default, so a missing field shows up as
// a sum that does not match rather than as an error.
qint64 sumOf(const QJsonObject &breakdown, const QString &field)
{
    qint64 sum = 0;
    for (auto it = breakdown.begin(); it != breakdown.end(); ++it)
        sum += it.value().toObject().value(field).toInteger();
    return sum;
}


// A method of a signature line and bodyLines statements, in a module.
QByteArray copiedModule(const QByteArray &name, const QList<QPair<QByteArray, QByteArray>> &methods, int bodyLines)
{
    // Builds module source in the fixture's tag form. Each method body is bodyLines copies of its
    // statement, and each copy ends with a comment holding its index from 0 to bodyLines-1, so
    // bodies built with the same bodyLines differ only in their statements. With 11, each method
    // is its signature plus eleven statements, which are the twelve code lines the copied-code
    // tests count.
    QByteArray text = "#tag Module\nProtected Module " + name + "\n";
    for (const auto &[method, statement] : methods) {
        text += "#tag Method, Flags = &h0\nSub " + method + "(value As Integer)\n";
        for (int i = 0; i < bodyLines; ++i)
            text += "  " + statement + " // " + QByteArray::number(i) + "\n";
        text += "End Sub\n#tag EndMethod\n";
    }
    return text + "End Module\n#tag EndModule\n";
}

} // namespace

// Each private slot is one test. A slot with a _data twin runs once per row its twin adds, and
// reads that row through QFETCH.
class TestCliInsights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainOutputsStayAsTheyAre();
    void breakdownAddsUpInEveryFormat();
    void membersAreRankedAndCut_data();
    void membersAreRankedAndCut();
    void severalFolders();
    void markdownTables();
    void controlCharactersShowInTables();
    void ownersNamedAsTheManifestPlacesThem();
    void comparisonByCategory();
    void subtotalsByCategory_data();
    void subtotalsByCategory();
    void copiedCodeInEveryFormat();
    void ownersByMethodCode();
    void membersOwnersAndCopiesComparedAreAReview();
    void filesMovedAgainstAReviewBaseAreOneRow();
    void badOptions_data();
    void badOptions();
};

void TestCliInsights::plainOutputsStayAsTheyAre()
{
    // The same fixtures are run with and without --breakdown. The plain text report, time line
    // aside, must be an exact prefix of the richer one, followed by a blank line and the category
    // heading.
    const CliRun text = runCli({fixturesFolder()});
    const CliRun textRich = runCli({QStringLiteral("--breakdown"), fixturesFolder()});
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(textRich.exitCode, 0);
    const QStringList plain = withoutTime(lines(text.out));
    const QStringList rich = withoutTime(lines(textRich.out));
    QVERIFY(rich.size() > plain.size());
    QCOMPARE(rich.mid(0, plain.size()), plain);
    QCOMPARE(rich.at(plain.size()), QString());
    QCOMPARE(rich.at(plain.size() + 1), QStringLiteral("LINES BY CATEGORY"));

    const CliRun csv = runCli({QStringLiteral("-f"), QStringLiteral("csv"), fixturesFolder()});
    const CliRun csvRich = runCli({QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--breakdown"), fixturesFolder()});
    const QStringList csvPlain = lines(csv.out);
    const QStringList csvWide = lines(csvRich.out);
    // CSV keeps its line count. Each wide line is its plain line, then a comma, then appended
    // fields. The comma count must rise by exactly 12, which means twelve appended fields per
    // line.
    QCOMPARE(csvWide.size(), csvPlain.size());
    for (qsizetype i = 0; i < csvPlain.size(); ++i) {
        QVERIFY2(csvWide.at(i).startsWith(csvPlain.at(i) + u','), qPrintable(csvWide.at(i)));
        QCOMPARE(csvWide.at(i).count(u','), csvPlain.at(i).count(u',') + 12);
    }

    const QJsonObject js = json(runCli({QStringLiteral("-f"), QStringLiteral("json"), fixturesFolder()}).out);
    // --members is added on top of --breakdown so the check also proves that the members array and
    // the category data only add to the plain JSON.
    const QJsonObject jsRich = json(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--breakdown"),
                                            QStringLiteral("--members"), fixturesFolder()})
                                        .out);
    QVERIFY(!js.isEmpty());
    QVERIFY(onlyAdds(js, jsRich));
    QVERIFY(jsRich.contains(QStringLiteral("members")));
}

void TestCliInsights::breakdownAddsUpInEveryFormat()
{
    const QJsonObject root = json(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--breakdown"), fixturesFolder()}).out);
    const QJsonArray files = root.value(QStringLiteral("files")).toArray();
    // At least ten fixture files are expected. Each must carry six categories whose code and
    // comment lines add up to the file's own counts.
    QVERIFY(files.size() >= 10);
    for (const QJsonValue &v : files) {
        const QJsonObject f = v.toObject();
        const QJsonObject b = f.value(QStringLiteral("breakdown")).toObject();
        QCOMPARE(b.size(), 6);
        QCOMPARE(sumOf(b, QStringLiteral("code")), f.value(QStringLiteral("code")).toInteger());
        QCOMPARE(sumOf(b, QStringLiteral("comment")), f.value(QStringLiteral("comment")).toInteger());
    }
    const QJsonObject totals = root.value(QStringLiteral("totals")).toObject();
    const QJsonObject tb = totals.value(QStringLiteral("breakdown")).toObject();
    // The same sums must hold for the run's totals.
    QCOMPARE(sumOf(tb, QStringLiteral("code")), totals.value(QStringLiteral("code")).toInteger());
    QCOMPARE(sumOf(tb, QStringLiteral("comment")), totals.value(QStringLiteral("comment")).toInteger());

    // The text table: every row's categories add up to its last column.
    const QStringList text = lines(runCli({QStringLiteral("--breakdown"), fixturesFolder()}).out);
    const qsizetype head = text.indexOf(QStringLiteral("LINES BY CATEGORY"));
    QVERIFY(head > 0);
    int rows = 0;
    // Starts four lines after the heading to skip the heading, rule, column names and rule. Rules
    // and blanks do not split into eight cells and are skipped, as is the SHARE line. Each
    // remaining row is a name, six category counts and a total. Splitting on spaces relies on
    // fixture paths having no spaces, so each name stays one cell.
    for (qsizetype i = head + 4; i < text.size(); ++i) {
        const QStringList cells = text.at(i).split(u' ', Qt::SkipEmptyParts);
        if (cells.size() != 8 || cells.at(0) == QStringLiteral("SHARE"))
            continue;
        qint64 sum = 0;
        for (int c = 1; c <= 6; ++c)
            sum += cells.at(c).toLongLong();
        QCOMPARE(sum, cells.at(7).toLongLong());
        ++rows;
    }
    // One row per file plus TOTAL must have been checked, so no row may be missing or malformed.
    QCOMPARE(rows, files.size() + 1); // the files and TOTAL
    // The table ends with the SHARE line, whose last cell is the 100.0% total.
    QVERIFY(text.constLast().startsWith(QStringLiteral("SHARE")));
    QVERIFY(text.constLast().endsWith(QStringLiteral("100.0%")));
}

void TestCliInsights::membersAreRankedAndCut_data()
{
    // The sort name and the JSON field that must be non-increasing under it are separate columns,
    // even though both rows give them the same value.
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("field");
    QTest::newRow("by code") << QStringLiteral("code") << QStringLiteral("code");
    QTest::newRow("by complexity") << QStringLiteral("complexity") << QStringLiteral("complexity");
}

// --members, --owners and --duplicates with --compare: what the change did
// to them, against a base written with --review; a base without members
// is refused with the way to write one.
void TestCliInsights::membersOwnersAndCopiesComparedAreAReview()
{
    // A one-method module is counted twice: once with --review into one base file and once plainly
    // into another. Both files live in a separate tree, so neither is among the counted files.
    TempTree tree;
    const QByteArray method = "#tag Method, Flags = &h0\nSub Run()\n  x = 1\nEnd Sub\n#tag EndMethod\n";
    tree.write(QStringLiteral("Tools.xojo_code"), "#tag Module\nProtected Module Tools\n" + method + "End Module\n#tag EndModule\n");
    TempTree outputs;
    const QString base = outputs.rootPath() + QStringLiteral("/review-base.json");
    const QString plain = outputs.rootPath() + QStringLiteral("/plain-base.json");
    QCOMPARE(runCli({QStringLiteral("--review"), QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("-o"), base,
                     tree.rootPath()}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("-o"), plain, tree.rootPath()}).exitCode, 0);
    // Run now holds an If block around its statement, so the only change is to this one method.
    tree.write(QStringLiteral("Tools.xojo_code"), "#tag Module\nProtected Module Tools\n#tag Method, Flags = &h0\nSub Run()\n"
                                                  "  If x Then\n    x = 1\n  End If\nEnd Sub\n#tag EndMethod\nEnd Module\n#tag EndModule\n");
    // Each of the three options compared against the review base must give a header and exactly
    // one row, a "changed" row for Tools.Run in Tools.xojo_code.
    for (const char *what : {"--members", "--owners", "--duplicates"}) {
        const CliRun run = runCli({QString::fromLatin1(what), QStringLiteral("--compare"), base, QStringLiteral("-f"),
                                   QStringLiteral("csv"), tree.rootPath()});
        QCOMPARE(run.exitCode, 0);
        const QStringList rows = lines(run.out);
        QVERIFY2(rows.size() == 2 && rows.at(1) == QStringLiteral("changed,Tools,Run,method,Tools.xojo_code,3,2,3,1,1,2,1"),
                 run.out.constData());
        // The same comparison against the plain base must end with exit code 2, and the error must
        // tell how to write a base that works.
        const CliRun refused = runCli({QString::fromLatin1(what), QStringLiteral("--compare"), plain, tree.rootPath()});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("write it with --review --format json"), refused.err.constData());
    }
}

// A comparison with a base written with --review: a file moved to another
// folder (and edited) is one renamed row; against a plain base it is a
// file removed and one added, as before.
void TestCliInsights::filesMovedAgainstAReviewBaseAreOneRow()
{
    // Tools.xojo_code is later moved under Shared/ with one statement more, while Other.xojo_code
    // stays as it is. This gives the expected summary "1 renamed, 1 unchanged".
    TempTree tree;
    const QByteArray tools = "#tag Module\nProtected Module Tools\n#tag Method, Flags = &h0\nSub Run()\n  x = 1\nEnd Sub\n"
                             "#tag EndMethod\nEnd Module\n#tag EndModule\n";
    tree.write(QStringLiteral("Tools.xojo_code"), tools);
    tree.write(QStringLiteral("Other.xojo_code"), "y = 1\n");
    TempTree outputs;
    const QString review = outputs.rootPath() + QStringLiteral("/review.json");
    const QString plain = outputs.rootPath() + QStringLiteral("/plain.json");
    QCOMPARE(runCli({QStringLiteral("--review"), QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("-o"), review,
                     tree.rootPath()}).exitCode, 0);
    QCOMPARE(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("-o"), plain, tree.rootPath()}).exitCode, 0);
    QVERIFY(QFile::remove(tree.rootPath() + QStringLiteral("/Tools.xojo_code")));
    // The moved copy gets "x = 2" after "x = 1", so its content differs from the base as well as
    // its path.
    tree.write(QStringLiteral("Shared/Tools.xojo_code"), QByteArray(tools).replace("  x = 1\n", "  x = 1\n  x = 2\n"));

    // Against the review base, the move is a single renamed row with the old path, then the new
    // path, and no rows begin with "added," or "removed,".
    const QStringList csv = lines(runCli({QStringLiteral("--compare"), review, QStringLiteral("-f"), QStringLiteral("csv"),
                                          tree.rootPath()}).out);
    QVERIFY2(csv.contains(QStringLiteral("renamed,Tools.xojo_code,Shared/Tools.xojo_code,3,4,1,0,0,0,3,4,1")),
             qPrintable(csv.join(u'\n')));
    QCOMPARE(csv.filter(QStringLiteral("added,")).size() + csv.filter(QStringLiteral("removed,")).size(), 0);
    // The text report shows the renamed file under its new path with the old one in parentheses,
    // and the Files line counts 2 files on both sides.
    const QStringList text = lines(runCli({QStringLiteral("--compare"), review, tree.rootPath()}).out);
    QVERIFY(!text.filter(QStringLiteral("Shared/Tools.xojo_code (was Tools.xojo_code)  renamed")).isEmpty());
    QVERIFY(text.contains(QStringLiteral("Files: 2 -> 2 (0 added, 0 removed, 0 changed, 1 renamed, 1 unchanged)")));

    // Against the plain base, the same move must instead give exactly one added row and one
    // removed row.
    const QStringList before = lines(runCli({QStringLiteral("--compare"), plain, QStringLiteral("-f"), QStringLiteral("csv"),
                                             tree.rootPath()}).out);
    QCOMPARE(before.filter(QStringLiteral("added,Tools.xojo_code,Shared/Tools.xojo_code")).size(), 1);
    QCOMPARE(before.filter(QStringLiteral("removed,Tools.xojo_code,Tools.xojo_code")).size(), 1);
}

void TestCliInsights::ownersNamedAsTheManifestPlacesThem()
{
    // Xojo code calls a class kept in module Tools "Tools.Helper"; only the
    // project's manifest says so. Folders are no part of a name, a second
    // project in a folder of its own places its own files, and parents that
    // go round end the chain instead of holding the run up.
    TempTree tree;
    // Builds a class with one single-statement method, so each file below has exactly one member
    // whose owner can be read.
    const auto classFile = [](const char *name) {
        return QByteArray("#tag Class\nProtected Class ") + name
            + "\n#tag Method, Flags = &h0\nSub Run()\n  x = 1\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n";
    };
    // Each line gives a kind, a name, a path and two hex fields. The expected owners show a
    // child's last field pointing at the third field of its parent: Inner points at Outer and Deep
    // at Inner, so Deep is named "Outer.Inner.Deep". Things is a Folder item and adds nothing, so
    // Plain stays "Plain". Round and Back point at each other, and each gets one step, giving
    // "Back.Round" and "Round.Back". The lines end in "\r\n", and Plain's path uses a backslash.
    tree.write(QStringLiteral("App.xojo_project"),
               "Type=Desktop\r\n"
               "Module=Outer;Outer.xojo_code;&h0000000000000006;&h0000000000000000;false\r\n"
               "Module=Inner;Outer/Inner.xojo_code;&h0000000000000007;&h0000000000000006;false\r\n"
               "Class=Deep;Outer/Inner/Deep.xojo_code;&h0000000000000008;&h0000000000000007;false\r\n"
               "Folder=Things;Things;&h0000000000000003;&h0000000000000000;false\r\n"
               "Class=Plain;Things\\Plain.xojo_code;&h0000000000000005;&h0000000000000003;false\r\n"
               "Class=Round;Round.xojo_code;&h000000000000000A;&h000000000000000B;false\r\n"
               "Class=Back;Back.xojo_code;&h000000000000000B;&h000000000000000A;false\r\n");
    tree.write(QStringLiteral("Outer/Inner/Deep.xojo_code"), classFile("Deep"));
    tree.write(QStringLiteral("Things/Plain.xojo_code"), classFile("Plain"));
    tree.write(QStringLiteral("Round.xojo_code"), classFile("Round"));
    tree.write(QStringLiteral("Back.xojo_code"), classFile("Back"));
    // The second manifest sits in Other/ and lists paths relative to that folder, with plain "\n"
    // line endings. Its Tool class is placed under Kit, while Loose/Tool.xojo_code, which no
    // manifest lists, keeps its bare class name.
    tree.write(QStringLiteral("Other/Other.xojo_project"),
               "Module=Kit;Kit.xojo_code;&h0000000000000002;&h0000000000000000;false\n"
               "Class=Tool;Kit/Tool.xojo_code;&h0000000000000004;&h0000000000000002;false\n");
    tree.write(QStringLiteral("Other/Kit/Tool.xojo_code"), classFile("Tool"));
    tree.write(QStringLiteral("Loose/Tool.xojo_code"), classFile("Tool")); // no manifest lists it

    const CliRun run = runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--members"), tree.rootPath()});
    QCOMPARE(run.exitCode, 0);
    // The map is keyed by relativePath. Every file here has one member, so no entry is
    // overwritten.
    QMap<QString, QString> ownerOf; // file -> owner
    for (const QJsonValue &m : json(run.out).value(QStringLiteral("members")).toArray())
        ownerOf.insert(m.toObject().value(QStringLiteral("relativePath")).toString(),
                       m.toObject().value(QStringLiteral("owner")).toString());
    const QMap<QString, QString> expected{
        {QStringLiteral("Outer/Inner/Deep.xojo_code"), QStringLiteral("Outer.Inner.Deep")},
        {QStringLiteral("Things/Plain.xojo_code"), QStringLiteral("Plain")},
        {QStringLiteral("Round.xojo_code"), QStringLiteral("Back.Round")},
        {QStringLiteral("Back.xojo_code"), QStringLiteral("Round.Back")},
        {QStringLiteral("Other/Kit/Tool.xojo_code"), QStringLiteral("Kit.Tool")},
        {QStringLiteral("Loose/Tool.xojo_code"), QStringLiteral("Tool")},
    };
    QCOMPARE(ownerOf, expected);
}

void TestCliInsights::membersAreRankedAndCut()
{
    QFETCH(QString, sort);
    QFETCH(QString, field);
    // The full member list, ranked by the row's sort. With no --top, memberCount must equal the
    // array length.
    const QJsonObject all = json(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--members"),
                                         QStringLiteral("--sort"), sort, fixturesFolder()})
                                     .out);
    const QJsonArray members = all.value(QStringLiteral("members")).toArray();
    QCOMPARE(all.value(QStringLiteral("memberCount")).toInteger(), members.size());
    QVERIFY(members.size() >= 10);
    // Neighbouring members must never rise in the sorted field. Ties may appear in any order.
    for (qsizetype i = 1; i < members.size(); ++i)
        QVERIFY(members.at(i - 1).toObject().value(field).toInteger() >= members.at(i).toObject().value(field).toInteger());
    // The largest and most tangled fixture member: the Save button's handler.
    const QJsonObject first = members.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("owner")).toString(), QStringLiteral("EditorWindow.SaveButton"));
    QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Pressed"));
    QCOMPARE(first.value(QStringLiteral("kind")).toString(), QStringLiteral("event"));
    QCOMPARE(first.value(QStringLiteral("line")).toInteger(), 37);
    QCOMPARE(first.value(QStringLiteral("relativePath")).toString(), QStringLiteral("Editor.xojo_window"));

    // --top orders only the first few: they are those of the whole list,
    // ties included, in the same order.
    for (const qsizetype n : {qsizetype(1), qsizetype(4), members.size() / 2, members.size() - 1}) {
        const QJsonObject some = json(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--members"),
                                              QStringLiteral("--sort"), sort, QStringLiteral("--top=%1").arg(n), fixturesFolder()})
                                          .out);
        QJsonArray first;
        for (qsizetype i = 0; i < n; ++i)
            first.append(members.at(i));
        QCOMPARE(some.value(QStringLiteral("members")).toArray(), first);
        QCOMPARE(some.value(QStringLiteral("memberCount")).toInteger(), members.size());
    }

    // Here --sort is given as one argument with "=", and --top with its value as a separate
    // argument, so both spellings are covered.
    const CliRun top = runCli({QStringLiteral("--members"), QStringLiteral("--sort=") + sort, QStringLiteral("--top"),
                               QStringLiteral("3"), fixturesFolder()});
    QCOMPARE(top.exitCode, 0);
    const QStringList text = lines(top.out);
    // Three members produce seven lines. The TOTAL check below confirms that the file table is
    // replaced rather than printed as well.
    QCOMPARE(text.size(), 2 + 3 + 2); // heading, rule, three members, blank, count
    QVERIFY(text.at(0).startsWith(QStringLiteral("Owner")));
    QVERIFY(text.at(2).startsWith(QStringLiteral("EditorWindow.SaveButton")));
    QCOMPARE(text.constLast(), QStringLiteral("3 of %1 members").arg(members.size()));
    QVERIFY(!top.out.contains("TOTAL")); // members instead of files

    // A single folder gives no Folder column. The expected row
    // "EditorWindow.SaveButton,Pressed,event,8,0,4,37,Editor.xojo_window" shows the column order
    // given by the header.
    const QStringList csv = lines(runCli({QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--members"),
                                          QStringLiteral("--sort"), sort, QStringLiteral("--top=2"), fixturesFolder()})
                                      .out);
    QCOMPARE(csv.size(), 3);
    QCOMPARE(csv.at(0), QStringLiteral("Owner,Member,Kind,Code Lines,Comment Lines,Complexity,Line,File"));
    QCOMPARE(csv.at(1), QStringLiteral("EditorWindow.SaveButton,Pressed,event,8,0,4,37,Editor.xojo_window"));
}

void TestCliInsights::severalFolders()
{
    // A second folder whose only member has the same file name as a
    // fixture: the outputs must say which folder each row comes from.
    TempTree other;
    // Extra.Run has nine statements. The category row expects 10 method code lines for it, 1 line
    // in the sixth category for the class declaration, and 11 in all.
    other.write(QStringLiteral("App.xojo_code"), "#tag Class\nProtected Class Extra\n#tag Method, Flags = &h0\n"
                                                 "Sub Run()\n  x = 1\n  y = 2\n  z = 3\n  w = 4\n  v = 5\n  u = 6\n"
                                                 "  t = 7\n  s = 8\n  r = 9\nEnd Sub\n#tag EndMethod\nEnd Class\n"
                                                 "#tag EndClass\n");
    const QString second = other.rootPath();

    const CliRun text = runCli({QStringLiteral("--breakdown"), fixturesFolder(), second});
    QCOMPARE(text.exitCode, 0);
    const QStringList out = lines(text.out);
    const qsizetype head = out.indexOf(QStringLiteral("LINES BY CATEGORY"));
    QVERIFY(head > 0);
    // The category table names rows as the report does: by folder and path.
    const auto row = [&](const QString &start) {
        for (qsizetype i = head; i < out.size(); ++i) {
            if (out.at(i).startsWith(start))
                return out.at(i).split(u' ', Qt::SkipEmptyParts);
        }
        return QStringList();
    };
    const QStringList extra = row(second + QStringLiteral("/App.xojo_code"));
    QCOMPARE(extra.size(), 8);
    QCOMPARE(extra.at(1), QStringLiteral("10")); // method code
    QCOMPARE(extra.at(6), QStringLiteral("1"));  // "Protected Class Extra"
    QCOMPARE(extra.at(7), QStringLiteral("11"));
    // The fixture's own App.xojo_code also has a row under its own folder, so two files with the
    // same name stay two rows.
    QCOMPARE(row(fixturesFolder() + QStringLiteral("/App.xojo_code")).size(), 8);

    // Extra.Run is the top member across both folders. JSON gives its path relative to the folder
    // and the folder apart, as an absolute path.
    const QJsonObject root = json(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--members"),
                                          QStringLiteral("--top=1"), fixturesFolder(), second})
                                      .out);
    const QJsonObject top = root.value(QStringLiteral("members")).toArray().at(0).toObject();
    QCOMPARE(top.value(QStringLiteral("owner")).toString(), QStringLiteral("Extra"));
    QCOMPARE(top.value(QStringLiteral("relativePath")).toString(), QStringLiteral("App.xojo_code"));
    QCOMPARE(top.value(QStringLiteral("folder")).toString(), QDir(second).absolutePath());

    const QStringList csv = lines(runCli({QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--members"),
                                          QStringLiteral("--top=1"), fixturesFolder(), second})
                                      .out);
    QCOMPARE(csv.size(), 2);
    // With two folders, the CSV gains a Folder column that the one-folder output above does not
    // have.
    QCOMPARE(csv.at(0), QStringLiteral("Owner,Member,Kind,Code Lines,Comment Lines,Complexity,Line,File,Folder"));
    QVERIFY2(csv.at(1).startsWith(QStringLiteral("Extra,Run,method,10,0,1,3,App.xojo_code,")), qPrintable(csv.at(1)));

    // The text row, two lines below the column names, ends with the folder joined to the relative
    // path.
    const QStringList membersText = lines(runCli({QStringLiteral("--members"), QStringLiteral("--top=1"), fixturesFolder(), second}).out);
    QVERIFY(membersText.size() >= 3);
    QVERIFY2(membersText.at(2).endsWith(second + QStringLiteral("/App.xojo_code")),
             qPrintable(membersText.at(2)));
}

void TestCliInsights::markdownTables()
{
    // The plain Markdown output comes first, unchanged; the category table
    // follows with rows that add up.
    const QByteArray plain = runCli({QStringLiteral("-f"), QStringLiteral("markdown"), fixturesFolder()}).out;
    const CliRun withBreakdown = runCli({QStringLiteral("-f"), QStringLiteral("markdown"), QStringLiteral("--breakdown"), fixturesFolder()});
    QCOMPARE(withBreakdown.exitCode, 0);
    // The plain Markdown output must be a byte-exact prefix. Only the part after it is examined.
    QVERIFY(withBreakdown.out.startsWith(plain));
    const QStringList tail = lines(withBreakdown.out.mid(plain.size()));
    const qsizetype head = tail.indexOf(QStringLiteral("Lines by category:"));
    QVERIFY(head >= 0);
    int rows = 0;
    // Four lines after the heading are skipped, as in the text table. Every later line must be a
    // table row, because the cell count is compared rather than used as a filter. A row with a
    // leading and trailing '|' splits into 10 cells. Bold markers are removed before the numbers
    // are read.
    for (qsizetype i = head + 4; i < tail.size(); ++i) {
        const QStringList cells = tail.at(i).split(u'|');
        QCOMPARE(cells.size(), 10); // empty, file, six categories, total, empty
        if (cells.at(1).contains(QStringLiteral("Share")))
            continue;
        qint64 sum = 0;
        for (int c = 2; c <= 7; ++c)
            sum += QString(cells.at(c)).remove(u'*').trimmed().toLongLong();
        QCOMPARE(sum, QString(cells.at(8)).remove(u'*').trimmed().toLongLong());
        ++rows;
    }
    // At least ten fixture files plus TOTAL, as required in breakdownAddsUpInEveryFormat.
    QVERIFY(rows >= 11); // the files and TOTAL

    // "md" is accepted as a format name. The expected row shows the underscore in the file name
    // escaped with a backslash.
    const QStringList members = lines(runCli({QStringLiteral("-f"), QStringLiteral("md"), QStringLiteral("--members"),
                                              QStringLiteral("--top=1"), fixturesFolder()})
                                          .out);
    QCOMPARE(members.size(), 5); // heading, rule, one member, blank, count
    QCOMPARE(members.at(0), QStringLiteral("| Owner | Member | Kind | Code Lines | Comment Lines | Complexity | Line | File |"));
    QCOMPARE(members.at(2), QStringLiteral("| EditorWindow.SaveButton | Pressed | event | 8 | 0 | 4 | 37 | Editor.xojo\\_window |"));
    QVERIFY(members.at(4).startsWith(QStringLiteral("1 of ")));
}

void TestCliInsights::controlCharactersShowInTables()
{
    // A file name with a line break and a member name with a direction
    // control must not split or reorder a line of the text tables.
    TempTree tree;
    // The member name is built from raw bytes placed inside "Abcd", so it holds the direction
    // control that the check below looks for in its escaped form.
    const QByteArray body = "#tag Class\nProtected Class Evil\n#tag Method, Flags = &h0\nSub Ab\xE2\x80\xAE" "cd()\n"
                            "  x = 1\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n";
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral("Evil.xojo_code"); // Windows allows no line break in a name
#else
    // The name holds a line break followed by "TOTAL". Shown raw, it would start a line that looks
    // like the TOTAL row.
    const QString name = QStringLiteral("bad\nTOTAL.xojo_code");
#endif
    tree.write(name, body);
    // The expected shown form of the name comes from visibleText, and both tables must use it as
    // given.
    const QString shownName = counting::visibleText(name);

    const QStringList breakdown = lines(runCli({QStringLiteral("--breakdown"), tree.rootPath()}).out);
    const qsizetype head = breakdown.indexOf(QStringLiteral("LINES BY CATEGORY"));
    QVERIFY(head > 0);
    // With one file, exactly eight lines follow from the heading, so the line break in the name
    // must not add a line.
    QCOMPARE(breakdown.size(), head + 8); // heading, rule, columns, rule, the file, rule, TOTAL, SHARE
    QVERIFY(breakdown.at(head + 4).startsWith(shownName + u' '));

    const QStringList members = lines(runCli({QStringLiteral("--members"), tree.rootPath()}).out);
    QCOMPARE(members.size(), 5); // columns, rule, the member, blank, count
    QVERIFY2(members.at(2).contains(QStringLiteral("Ab\\u{202e}cd")), qPrintable(members.at(2)));
    QVERIFY(members.at(2).endsWith(shownName));
    QVERIFY(!members.at(2).contains(QChar(0x202e)));
}

void TestCliInsights::comparisonByCategory()
{
    // An earlier run written with --breakdown, then one more method.
    TempTree tree;
    // The counted folder is src. The saved runs are written beside it in the tree root, outside
    // the folder that is counted.
    const QString folder = tree.rootPath() + QStringLiteral("/src");
    tree.write(QStringLiteral("src/App.xojo_code"), "#tag Class\nProtected Class App\n#tag Method, Flags = &h0\nSub A()\n"
                                                    "  x = 1\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n");
    const CliRun earlier = runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--breakdown"), folder});
    QCOMPARE(earlier.exitCode, 0);
    tree.write(QStringLiteral("old.json"), earlier.out);
    const QString old = tree.rootPath() + QStringLiteral("/old.json");
    const CliRun plainEarlier = runCli({QStringLiteral("-f"), QStringLiteral("json"), folder});
    tree.write(QStringLiteral("old-plain.json"), plainEarlier.out);
    const QString oldPlain = tree.rootPath() + QStringLiteral("/old-plain.json");
    // More adds method B with one statement and one comment line, "' why". The JSON check below
    // expects that comment as the method comment count going from 0 to 1.
    tree.write(QStringLiteral("src/More.xojo_code"), "#tag Module\nProtected Module More\n#tag Method, Flags = &h0\n"
                                                     "Sub B()\n  y = 2\n  ' why\nEnd Sub\n#tag EndMethod\nEnd Module\n"
                                                     "#tag EndModule\n");

    // Text: the comparison as before; against a base with its categories,
    // one line more for method code apart from layout and metadata; with
    // --breakdown, the categories before and after instead.
    QStringList plainText = lines(runCli({QStringLiteral("--compare"), old, folder}).out);
    // With a categorised base, the comparison ends with this summary. Its last two lines are
    // dropped, so the rest can be compared with the comparison against the plain base.
    QCOMPARE(plainText.last(), QStringLiteral("Method code: 2 -> 4 (+2); layout and metadata: 0 -> 0 (0)."));
    plainText = plainText.mid(0, plainText.size() - 2);
    const QStringList withoutCategories = lines(runCli({QStringLiteral("--compare"), oldPlain, folder}).out);
    // The two bases have different file names, so the "Before: " lines are removed before
    // comparing.
    const auto withoutBase = [](QStringList l) { // the base's file name aside
        l.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("Before: ")); });
        return l;
    };
    QCOMPARE(withoutBase(withoutTime(withoutCategories)), withoutBase(withoutTime(plainText)));
    const QStringList text = lines(runCli({QStringLiteral("--compare"), old, QStringLiteral("--breakdown"), folder}).out);
    // With --breakdown, the plain comparison must stay a prefix, and the category table follows
    // it.
    QCOMPARE(withoutTime(text.mid(0, plainText.size())), withoutTime(plainText));
    QVERIFY(text.contains(QStringLiteral("LINES BY CATEGORY")));
    // simplified() collapses runs of spaces, so the expected rows can be written with single
    // spaces. Each row shows code, comment and total lines, each as before -> after with the
    // change.
    const auto row = [&](const QString &start) {
        for (const QString &l : text) {
            if (l.startsWith(start))
                return l.simplified();
        }
        return QString();
    };
    QCOMPARE(row(QStringLiteral("Method code")), QStringLiteral("Method code 2 -> 4 (+2) 0 -> 1 (+1) 2 -> 5 (+3)"));
    QCOMPARE(row(QStringLiteral("Project and other")), QStringLiteral("Project and other 1 -> 2 (+1) 0 -> 0 (0) 1 -> 2 (+1)"));

    // JSON: before and after per category, the files and totals with theirs.
    const QJsonObject root = json(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--compare"), old,
                                          QStringLiteral("--breakdown"), folder})
                                      .out);
    // Category changes sit under comparison.breakdown, one object per category with "before" and
    // "after" counts.
    const QJsonObject method = root.value(QStringLiteral("comparison")).toObject().value(QStringLiteral("breakdown"))
                                   .toObject().value(QStringLiteral("method")).toObject();
    QCOMPARE(method.value(QStringLiteral("before")).toObject().value(QStringLiteral("code")).toInteger(), 2);
    QCOMPARE(method.value(QStringLiteral("after")).toObject().value(QStringLiteral("code")).toInteger(), 4);
    QCOMPARE(method.value(QStringLiteral("after")).toObject().value(QStringLiteral("comment")).toInteger(), 1);
    QVERIFY(root.value(QStringLiteral("totals")).toObject().contains(QStringLiteral("breakdown")));

    // Markdown: a pipe table with the TOTAL row in bold.
    const QStringList md = lines(runCli({QStringLiteral("-f"), QStringLiteral("md"), QStringLiteral("--compare"), old,
                                         QStringLiteral("--breakdown"), folder})
                                     .out);
    QVERIFY(md.contains(QStringLiteral("| Method code | 2 → 4 (+2) | 0 → 1 (+1) | 2 → 5 (+3) |")));
    // The total is the sum of the category rows. Code goes 3 -> 6, which is method 2 -> 4 plus
    // project and other 1 -> 2. Comment goes 0 -> 1, and the total 3 -> 7.
    QCOMPARE(md.constLast(), QStringLiteral("| **TOTAL** | **3 → 6 (+3)** | **0 → 1 (+1)** | **3 → 7 (+4)** |"));

    // An earlier run without categories cannot be compared by category.
    const CliRun refused = runCli({QStringLiteral("--compare"), oldPlain, QStringLiteral("--breakdown"), folder});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY(refused.out.isEmpty());
    QVERIFY2(refused.err.contains("written without --breakdown"), refused.err.constData());
}

void TestCliInsights::subtotalsByCategory_data()
{
    QTest::addColumn<QString>("by");
    // One row for each grouping key that --by takes in this test.
    for (const char *by : {"folder", "project", "extension"})
        QTest::newRow(by) << QString::fromLatin1(by);
}

void TestCliInsights::subtotalsByCategory()
{
    QFETCH(QString, by);
    const QStringList args{QStringLiteral("--by"), by, fixturesFolder()};

    // JSON: the plain document plus a breakdown per group that adds up to
    // the group's lines, and one for all groups equal to the run's.
    const QJsonObject plain = json(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("json")} + args).out);
    const QJsonObject rich = json(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("--breakdown")} + args).out);
    // Adding --breakdown may only add to the subtotal JSON. Each group's breakdown must add up to
    // that group's own code and comment lines.
    QVERIFY(onlyAdds(plain, rich));
    const QJsonObject subtotals = rich.value(QStringLiteral("subtotals")).toObject();
    const QJsonArray groups = subtotals.value(QStringLiteral("groups")).toArray();
    QVERIFY(!groups.isEmpty());
    for (const QJsonValue &v : groups) {
        const QJsonObject g = v.toObject();
        const QJsonObject b = g.value(QStringLiteral("breakdown")).toObject();
        QCOMPARE(sumOf(b, QStringLiteral("code")), g.value(QStringLiteral("code")).toInteger());
        QCOMPARE(sumOf(b, QStringLiteral("comment")), g.value(QStringLiteral("comment")).toInteger());
    }
    // The breakdown over all groups must equal the run's total breakdown exactly.
    QCOMPARE(subtotals.value(QStringLiteral("breakdown")), rich.value(QStringLiteral("totals")).toObject().value(QStringLiteral("breakdown")));

    // CSV: the subtotal table with twelve more fields on every line.
    const QStringList csvPlain = lines(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("csv")} + args).out);
    const QStringList csvWide = lines(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--breakdown")} + args).out);
    QCOMPARE(csvWide.size(), csvPlain.size());
    for (qsizetype i = 0; i < csvPlain.size(); ++i) {
        QVERIFY2(csvWide.at(i).startsWith(csvPlain.at(i) + u','), qPrintable(csvWide.at(i)));
        QCOMPARE(csvWide.at(i).count(u','), csvPlain.at(i).count(u',') + 12);
    }

    // Text: the plain report unchanged, then the tables by category; the
    // groups' rows add up.
    const QStringList text = withoutTime(lines(runCli(QStringList{QStringLiteral("--breakdown")} + args).out));
    const QStringList textPlain = withoutTime(lines(runCli(args).out));
    QCOMPARE(text.mid(0, textPlain.size()), textPlain);
    // The heading names the grouping key in capitals, for example "LINES BY CATEGORY AND FOLDER".
    const qsizetype head = text.indexOf(QStringLiteral("LINES BY CATEGORY AND ") + by.toUpper());
    QVERIFY(head > 0);
    int rows = 0;
    for (qsizetype i = head + 4; i < text.size(); ++i) {
        const QStringList cells = text.at(i).split(u' ', Qt::SkipEmptyParts);
        // Group names may contain spaces, so cells are counted from the right: the last cell is
        // the total and the six before it are the categories. For example, a 9-cell row takes
        // cells 2 to 7. Rules start with '-' and are skipped.
        if (cells.size() < 8 || cells.at(0).startsWith(u'-'))
            continue;
        qint64 sum = 0;
        for (qsizetype c = cells.size() - 7; c < cells.size() - 1; ++c)
            sum += cells.at(c).toLongLong();
        QCOMPARE(sum, cells.constLast().toLongLong());
        ++rows;
    }
    // One row per group plus TOTAL, matching the JSON group count.
    QCOMPARE(rows, groups.size() + 1); // the groups and TOTAL
}

// Copied code in every format, over two folders, with what an exclusion
// leaves out left out and --min-lines taking shorter members in.
void TestCliInsights::copiedCodeInEveryFormat()
{
    TempTree tree;
    tree.write(QStringLiteral("one/A.xojo_code"),
               copiedModule("A", {{"Sum", "total = total + value"}, {"Short", "x = x * 2"}}, 11));
    tree.write(QStringLiteral("one/B.xojo_code"), copiedModule("B", {{"Add", "count = count + amount"}}, 11));
    tree.write(QStringLiteral("one/Vendor/V.xojo_code"), copiedModule("V", {{"Copy", "n = n + m"}}, 11));
    tree.write(QStringLiteral("two/C.xojo_code"),
               copiedModule("C", {{"Plus", "n = n + value"}, {"Other", "n = n - value"}}, 11));
    tree.write(QStringLiteral("two/D.xojo_code"), copiedModule("D", {{"Tiny", "y = y * 3"}}, 11));
    const QString one = tree.rootPath() + QStringLiteral("/one");
    const QString two = tree.rootPath() + QStringLiteral("/two");
    // Excluding Vendor/ leaves out one/Vendor/V.xojo_code. All five modules use eleven body lines.
    const QStringList base{QStringLiteral("--duplicates"), QStringLiteral("--exclude"), QStringLiteral("Vendor/"), one, two};

    // Twelve code lines each: Sum, Add and Plus are one group; Short and
    // Tiny ("x * 2", "y * 3") another; Other subtracts.
    const QStringList text = lines(runCli(base).out);
    // The heading states the minimum length, which is 10 lines when --min-lines is not given.
    QVERIFY2(text.value(0).startsWith(QStringLiteral("COPIED CODE: MEMBERS OF 10 OR MORE CODE LINES")), qPrintable(text.value(0)));
    QVERIFY2(text.value(2).startsWith(QStringLiteral("Group  Redundant Lines  Owner  Member")), qPrintable(text.value(2)));
    // Group 1 is A.Sum, B.Add and C.Plus. All but one of its three 12-line members count as
    // redundant, 2 × 12 = 24. Group 2, Short and Tiny, adds 12, so 36 in all across 5 members. The
    // test thus expects statements that differ only in names and numbers to count as copies.
    QVERIFY2(text.value(4).startsWith(QStringLiteral("1      24               A      Sum ")), qPrintable(text.value(4)));
    QVERIFY2(text.constLast().startsWith(QStringLiteral("2 groups, 5 members, 36 redundant lines (")), qPrintable(text.constLast()));
    // Copy, in the excluded file, and Other, which subtracts, must not appear anywhere.
    QVERIFY(!text.join(u'\n').contains(QStringLiteral("Copy")));
    QVERIFY(!text.join(u'\n').contains(QStringLiteral("Other")));

    const QStringList csv = lines(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("csv")} + base).out);
    QCOMPARE(csv.value(0), QStringLiteral("Group,Redundant Lines,Owner,Member,Kind,Code Lines,Line,File,Folder"));
    // A header and five member rows. Row 3 is C.Plus, after A.Sum and B.Add in the order the files
    // are found.
    QCOMPARE(csv.size(), 6);
    QVERIFY2(csv.value(1).startsWith(QStringLiteral("1,24,A,Sum,method,12,3,A.xojo_code,")), qPrintable(csv.value(1)));
    QVERIFY2(csv.value(3).startsWith(QStringLiteral("1,24,C,Plus,method,12,3,C.xojo_code,")), qPrintable(csv.value(3)));

    const QJsonObject root = json(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("json")} + base).out);
    const QJsonObject d = root.value(QStringLiteral("duplicates")).toObject();
    QCOMPARE(d.value(QStringLiteral("groupCount")).toInteger(), 2);
    QCOMPARE(d.value(QStringLiteral("members")).toInteger(), 5);
    QCOMPARE(d.value(QStringLiteral("redundantLines")).toInteger(), 36);
    QCOMPARE(d.value(QStringLiteral("minLines")).toInteger(), 10);
    const QJsonArray groups = d.value(QStringLiteral("groups")).toArray();
    QCOMPARE(groups.at(0).toObject().value(QStringLiteral("members")).toArray().size(), 3);
    // V is excluded. The other four files still count as processed even though the output shows
    // only copied code.
    QCOMPARE(root.value(QStringLiteral("filesProcessed")).toInteger(), 4); // the files are still there

    const QStringList md = lines(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("markdown")} + base).out);
    QVERIFY(md.contains(QStringLiteral("| Group | Redundant Lines | Owner | Member | Kind | Code Lines | Line | File |")));
    QVERIFY(std::any_of(md.begin(), md.end(), [](const QString &l) {
        return l.startsWith(QStringLiteral("| 1 | 24 | A | Sum | method | 12 | 3 | ")) && l.endsWith(QStringLiteral("A.xojo\\_code |"));
    }));
    QVERIFY2(md.constLast().startsWith(QStringLiteral("2 groups, 5 members, 36 redundant lines")), qPrintable(md.constLast()));

    // Longer than any member: nothing is copied, and the output says so.
    const QStringList none = lines(runCli(QStringList{QStringLiteral("--min-lines"), QStringLiteral("13")} + base).out);
    QVERIFY2(none.constLast().startsWith(QStringLiteral("No copied code")), qPrintable(none.constLast()));
}

// Owners, most method code first, with the lines of their members that copy
// a member found before them.
void TestCliInsights::ownersByMethodCode()
{
    TempTree tree;
    tree.write(QStringLiteral("one/A.xojo_code"),
               copiedModule("A", {{"Sum", "total = total + value"}, {"Short", "x = x * 2"}}, 11));
    // B.Add's statement is an If, so its body copies nothing. The test expects it to raise B's
    // complexity to 12.
    tree.write(QStringLiteral("one/B.xojo_code"), copiedModule("B", {{"Add", "If count > amount Then Return"}}, 11));
    tree.write(QStringLiteral("two/C.xojo_code"),
               copiedModule("C", {{"Plus", "n = n + value"}, {"Other", "n = n - value"}}, 11));
    tree.write(QStringLiteral("two/D.xojo_code"), copiedModule("D", {{"Tiny", "y = y * 3"}}, 11));
    const QStringList base{QStringLiteral("--owners"), tree.rootPath() + QStringLiteral("/one"),
                           tree.rootPath() + QStringLiteral("/two")};

    const QStringList csv = lines(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("csv")} + base).out);
    QCOMPARE(csv.value(0), QStringLiteral("Owner,Members,Method Code,Complexity,Largest Complexity,Redundant Lines,File,Folder"));
    // A header and four owners, ranked by method code. Ties of 24 (A, C) and 12 (B, D) keep the
    // order in which they are found.
    QCOMPARE(csv.size(), 5);
    // A and C have 24 lines each, in the order found; B's "If" makes it
    // no copy, and its complexity 12; C's Plus copies A's Sum, D's Tiny
    // A's Short.
    QVERIFY2(csv.value(1).startsWith(QStringLiteral("A,2,24,2,1,0,A.xojo_code,")), qPrintable(csv.value(1)));
    QVERIFY2(csv.value(2).startsWith(QStringLiteral("C,2,24,2,1,12,C.xojo_code,")), qPrintable(csv.value(2)));
    QVERIFY2(csv.value(3).startsWith(QStringLiteral("B,1,12,12,12,0,B.xojo_code,")), qPrintable(csv.value(3)));
    QVERIFY2(csv.value(4).startsWith(QStringLiteral("D,1,12,1,1,12,D.xojo_code,")), qPrintable(csv.value(4)));

    const QJsonArray owners = json(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("json")} + base).out)
                                  .value(QStringLiteral("owners"))
                                  .toArray();
    // JSON holds the same ranking. C is second, with the 12 lines of Plus that copy A's Sum.
    QCOMPARE(owners.size(), 4);
    QCOMPARE(owners.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("C"));
    QCOMPARE(owners.at(1).toObject().value(QStringLiteral("redundantLines")).toInteger(), 12);

    const QStringList text = lines(runCli(base).out);
    QCOMPARE(text.value(0), QStringLiteral("OWNERS BY METHOD CODE"));
    QCOMPARE(text.constLast(), QStringLiteral("4 owners"));
    const QStringList md = lines(runCli(QStringList{QStringLiteral("-f"), QStringLiteral("markdown")} + base).out);
    QVERIFY(md.value(2).startsWith(QStringLiteral("| Owner | Members | Method Code |")));

    // Two classes of one name in two projects of one folder are two owners,
    // each with its own file and members.
    tree.write(QStringLiteral("three/First/App.xojo_code"), copiedModule("App", {{"Run", "a = a + 1"}}, 11));
    tree.write(QStringLiteral("three/Second/App.xojo_code"),
               copiedModule("App", {{"Go", "b = b - 1"}, {"Stop", "c = c * 2"}}, 11));
    const QStringList apps = lines(
        runCli({QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--owners"), tree.rootPath() + QStringLiteral("/three")})
            .out);
    QCOMPARE(apps.size(), 3);
    QVERIFY2(apps.value(1).startsWith(QStringLiteral("App,2,24,")) && apps.value(1).contains(QStringLiteral("Second/App.xojo_code")),
             qPrintable(apps.value(1)));
    QVERIFY2(apps.value(2).startsWith(QStringLiteral("App,1,12,")) && apps.value(2).contains(QStringLiteral("First/App.xojo_code")),
             qPrintable(apps.value(2)));
}

void TestCliInsights::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stderrHas");
    // Rows cover these refusals: --by with --members, --duplicates or --owners; CSV with two table
    // options; comparing by category in CSV; --top that is zero, negative or not a number, or
    // given without --members; an unknown --sort; --min-lines of 0 or given without --duplicates.
    QTest::newRow("members with subtotals") << QStringList{QStringLiteral("--members"), QStringLiteral("--by=folder")}
                                            << QStringLiteral("--by");
    QTest::newRow("comparison by category in CSV")
        << QStringList{QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--breakdown"), QStringLiteral("--compare"),
                       QStringLiteral("old.json")}
        << QStringLiteral("CSV holds one table");
    QTest::newRow("top zero") << QStringList{QStringLiteral("--members"), QStringLiteral("--top=0")} << QStringLiteral("--top");
    QTest::newRow("top not a number") << QStringList{QStringLiteral("--members"), QStringLiteral("--top"), QStringLiteral("ten")}
                                      << QStringLiteral("--top");
    QTest::newRow("top negative") << QStringList{QStringLiteral("--members"), QStringLiteral("--top=-3")} << QStringLiteral("--top");
    QTest::newRow("unknown sort") << QStringList{QStringLiteral("--members"), QStringLiteral("--sort=size")} << QStringLiteral("--sort");
    QTest::newRow("top without members") << QStringList{QStringLiteral("--top=3")} << QStringLiteral("--members");
    QTest::newRow("min-lines without duplicates") << QStringList{QStringLiteral("--min-lines=5")}
                                                  << QStringLiteral("--duplicates");
    QTest::newRow("min-lines zero") << QStringList{QStringLiteral("--duplicates"), QStringLiteral("--min-lines=0")}
                                    << QStringLiteral("--min-lines");
    QTest::newRow("duplicates with subtotals") << QStringList{QStringLiteral("--duplicates"), QStringLiteral("--by=project")}
                                               << QStringLiteral("--by");
    QTest::newRow("csv with duplicates and members")
        << QStringList{QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--duplicates"), QStringLiteral("--members")}
        << QStringLiteral("one table");
    QTest::newRow("owners with subtotals") << QStringList{QStringLiteral("--owners"), QStringLiteral("--by=folder")}
                                           << QStringLiteral("--by");
    QTest::newRow("csv with owners and duplicates")
        << QStringList{QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--owners"), QStringLiteral("--duplicates")}
        << QStringLiteral("one table");
    QTest::newRow("csv with both tables") << QStringList{QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("--members"),
                                                         QStringLiteral("--breakdown")}
                                          << QStringLiteral("one table");
}

void TestCliInsights::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stderrHas);
    // args is the row's local copy, so appending the fixtures folder changes only this run. Each
    // refusal must exit with code 2, print nothing on stdout and name the problem on stderr.
    const CliRun r = runCli(args << fixturesFolder());
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
}

// Runs the tests with a console application object. The moc include below is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCliInsights)
#include "test_cli_insights.moc"
