// tallywick-cli in pipelines, through the real executable: exclusions (and a
// left-out folder that is never opened), several inputs, single files,
// subtotals, comparisons with an earlier run, and Markdown read back.

#include "support/RunCli.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = CliRun;

// One row of line counts; files is 1 for a single file and the number of files for a sum, and the
// defaulted equality lets QCOMPARE compare whole rows at once.
struct Counts {
    qint64 files = 0, code = 0, comment = 0, total = 0;
    friend bool operator==(const Counts &, const Counts &) = default;
};

// QTest looks up this overload to print Counts values when a QCOMPARE fails, and frees the
// qstrdup'd buffer itself with delete[].
char *toString(const Counts &c)
{
    return qstrdup(QStringLiteral("files %1 code %2 comment %3 total %4")
                       .arg(c.files).arg(c.code).arg(c.comment).arg(c.total).toUtf8().constData());
}

// Per file counts of a plain JSON run, by relative path.
QHash<QString, Counts> perFile(const QJsonObject &root)
{
    // Keyed by relativePath, so a later entry with the same path overwrites an earlier one; files
    // is set to 1 for each entry so that sumOf can count files.
    QHash<QString, Counts> counts;
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        counts.insert(f.value(QStringLiteral("relativePath")).toString(),
                      {1, f.value(QStringLiteral("code")).toInteger(), f.value(QStringLiteral("comment")).toInteger(),
                       f.value(QStringLiteral("total")).toInteger()});
    }
    return counts;
}

Counts sumOf(const QHash<QString, Counts> &files, const QStringList &paths)
{
    Counts sum;
    // A path missing from the hash adds a zeroed Counts, so a removed file contributes nothing;
    // for example, summing {"a", "gone"} where only "a" has 3 total lines gives files 1, total 3.
    for (const QString &p : paths) {
        const Counts c = files.value(p);
        sum.files += c.files;
        sum.code += c.code;
        sum.comment += c.comment;
        sum.total += c.total;
    }
    return sum;
}

Counts countsOf(const QJsonObject &o)
{
    // files defaults to 1 when the key is absent, so a per-file before/after object compares equal
    // to a perFile entry, while group and total objects carry their own files count.
    return {o.value(QStringLiteral("files")).toInteger(1), o.value(QStringLiteral("code")).toInteger(),
            o.value(QStringLiteral("comment")).toInteger(), o.value(QStringLiteral("total")).toInteger()};
}

// A tree with two Xojo projects, a file neither lists, and vendored code.
// The Web manifest also lists a Desktop file, which stays with Desktop, the
// first project that lists it.
void makeTwoProjects(const TempTree &tree)
{
    // The Desktop manifest uses CRLF line endings and lists App and Util but not Stray, which sits
    // in the same Modules folder.
    tree.write(QStringLiteral("Desktop/Desktop.xojo_project"),
               "Type=Desktop\r\n"
               "Class=App;App.xojo_code;&h0000000011;&h0000000000000000;false\r\n"
               "Folder=Modules;Modules;&h0000000012;&h0000000000000000;false\r\n"
               "Module=Util;Modules/Util.xojo_code;&h0000000013;&h0000000012;false\r\n");
    tree.write(QStringLiteral("Desktop/App.xojo_code"), "#tag Class\nProtected Class App\n  // note\n  x = 1\nEnd Class\n");
    tree.write(QStringLiteral("Desktop/Modules/Util.xojo_code"), "a = 1\nb = 2\n' why\n");
    // Stray is in a project folder but in no manifest, so a by-project subtotal puts it in "(not
    // in a project)".
    tree.write(QStringLiteral("Desktop/Modules/Stray.xojo_code"), "c = 3\n");
    // The Web manifest uses plain LF endings and points at the Desktop Util file through a "../"
    // path that leaves its own folder.
    tree.write(QStringLiteral("Web/Web.xojo_project"),
               "Type=Web\n"
               "Class=Session;Session.xojo_code;&h21;&h0;false\n"
               "WebPage=Home;Pages/Home.xojo_window;&h22;&h0;false\n"
               "Module=Util;../Desktop/Modules/Util.xojo_code;&h23;&h0;false\n");
    tree.write(QStringLiteral("Web/Session.xojo_code"), "s = 1\ns = 2\ns = 3\n");
    tree.write(QStringLiteral("Web/Pages/Home.xojo_window"), "Begin WebPage Home\n  Width = 1\nEnd\n// c\n");
    // Vendor sits under no project; its five lines give the "5 -> -" row once a comparison sees it
    // removed.
    tree.write(QStringLiteral("Vendor/Lib.xojo_code"), "v = 1\nv = 2\nv = 3\nv = 4\nv = 5\n");
}

// Splits a Markdown table row at the pipes that are not escaped and undoes
// the escapes in each cell.
QStringList markdownCells(const QString &line)
{
    // Starts at index 1 to skip the leading pipe; every unescaped pipe closes a cell, so the
    // trailing pipe closes the last one, and any text after it is dropped.
    QStringList cells;
    QString cell;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash takes the next character as-is and skips over it, so "| a\|b | 2 |" gives
        // ["a|b", "2"]; a backslash as the very last character falls through and is kept.
        if (c == u'\\' && i + 1 < line.size()) {
            cell += line.at(++i);
        } else if (c == u'|') {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    return cells;
}

QString bare(QString cell)
{
    // Strips one pair of bold markers around the whole cell: "**12**" becomes "12", and "12" is
    // returned unchanged.
    if (cell.startsWith(QStringLiteral("**")) && cell.endsWith(QStringLiteral("**")))
        cell = cell.mid(2, cell.size() - 4);
    return cell;
}

} // namespace

// Each slot runs the built executable as a separate process; every _data slot supplies rows, and
// QTest runs the matching test once per row.
class TestCliPipeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exclusions_data();
    void exclusions();
    void badExclusionsAreUsageErrors_data();
    void badExclusionsAreUsageErrors();
    void excludedFolderIsNeverOpened();
    void severalFoldersKeepTheirOwnPaths();
    void singleFileCountsJustThatFile();
    void subtotals_data();
    void subtotals();
    void compareMarksChangesAndMatchesPlainRuns();
    void compareForAPullRequest();
    void badEarlierRunIsAClearError_data();
    void badEarlierRunIsAClearError();
    void markdownReadsBack();
};

void TestCliPipeline::exclusions_data()
{
    // kept is compared as an ordered list, so each row lists the paths in the order the run is
    // expected to report them.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("kept");
    const QString app = QStringLiteral("App.xojo_code");
    const QString sales = QStringLiteral("Reports/Sales.xojo_report");
    const QString sparkle = QStringLiteral("Sparkle.framework/S.xojo_code");
    const QString unit = QStringLiteral("Tests/Unit/U.xojo_code");
    const QString main = QStringLiteral("UI/Main.xojo_window");
    const QString other = QStringLiteral("UI/Other.xojo_window");
    const QString uiTest = QStringLiteral("UI/Tests/T.xojo_code");
    const QString vendor = QStringLiteral("Vendor/Lib/V.xojo_code");
    // With no pattern, all eight files come back.
    QTest::newRow("none") << QStringList{} << QStringList{app, sales, sparkle, unit, main, other, uiTest, vendor};
    QTest::newRow("folder") << QStringList{QStringLiteral("--exclude"), QStringLiteral("Vendor/")}
                            << QStringList{app, sales, sparkle, unit, main, other, uiTest};
    // The = form, and a folder whose name contains a dot, which must still be matched as a folder
    // rather than as an extension.
    QTest::newRow("folder with a dot, = form") << QStringList{QStringLiteral("--exclude=Sparkle.framework/")}
                                               << QStringList{app, sales, unit, main, other, uiTest, vendor};
    QTest::newRow("glob") << QStringList{QStringLiteral("--exclude"), QStringLiteral("*.xojo_report")}
                          << QStringList{app, sparkle, unit, main, other, uiTest, vendor};
    // Matches Tests at any depth, so both Tests/Unit/U and UI/Tests/T go.
    QTest::newRow("double star") << QStringList{QStringLiteral("--exclude"), QStringLiteral("**/Tests/**")}
                                 << QStringList{app, sales, sparkle, main, other, vendor};
    // A leading slash anchors the pattern at the root, so only Tests/Unit/U goes and UI/Tests/T
    // stays.
    QTest::newRow("anchored") << QStringList{QStringLiteral("--exclude"), QStringLiteral("/Tests/")}
                              << QStringList{app, sales, sparkle, main, other, uiTest, vendor};
    // Patterns apply in order: the first drops Main and Other, and the later negation brings Main
    // back.
    QTest::newRow("negation") << QStringList{QStringLiteral("--exclude"), QStringLiteral("*.xojo_window"),
                                             QStringLiteral("--exclude"), QStringLiteral("!Main.xojo_window")}
                              << QStringList{app, sales, sparkle, unit, main, uiTest, vendor};
    // The patterns file drops Vendor, Sales, Tests/Unit/U and UI/Tests/T, leaving App, S, Main and
    // Other.
    QTest::newRow("from a file") << QStringList{QStringLiteral("--exclude-from"), QStringLiteral("@patterns")}
                                 << QStringList{app, sparkle, main, other};
}

void TestCliPipeline::exclusions()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, kept);
    TempTree tree;
    // Every file has the same two lines, which is why the total checked below is 2 per kept file.
    for (const char *name : {"App.xojo_code", "Reports/Sales.xojo_report", "Sparkle.framework/S.xojo_code",
                             "Tests/Unit/U.xojo_code", "UI/Main.xojo_window", "UI/Other.xojo_window",
                             "UI/Tests/T.xojo_code", "Vendor/Lib/V.xojo_code"})
        tree.write(QString::fromLatin1(name), "x = 1\n' c\n");
    // The patterns file lives in its own tree, so it is never counted as part of the scanned
    // folder.
    TempTree side;
    // Mixes CRLF and LF endings with a comment and a blank line, which the reader must skip rather
    // than treat as patterns.
    const auto patterns = side.write(QStringLiteral("ignore"), "# vendored code\r\nVendor/\r\n\r\n*.xojo_report\n"
                                                                "**/Tests/\n");
    // The file's path exists only at run time, so the placeholder in the data row is replaced
    // here.
    args.replaceInStrings(QStringLiteral("@patterns"), QString::fromStdString(patterns.string()));

    const Run r = runCli(args + QStringList{QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject root = jsonOf(r);
    QCOMPARE(relativePaths(root), kept);
    QCOMPARE(root.value(QStringLiteral("filesProcessed")).toInteger(), kept.size());
    // For example, with seven files kept, the total is 14.
    QCOMPARE(root.value(QStringLiteral("totals")).toObject().value(QStringLiteral("total")).toInteger(), 2 * kept.size());
}

void TestCliPipeline::badExclusionsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("stderrHas");
    // An unclosed bracket set; the error must quote the whole pattern.
    QTest::newRow("open set") << QStringList{QStringLiteral("--exclude"), QStringLiteral("Form[0-9.xojo_window")}
                              << QStringLiteral("'Form[0-9.xojo_window'");
    // A negation with nothing after it.
    QTest::newRow("bare bang") << QStringList{QStringLiteral("--exclude=!")} << QStringLiteral("'!'");
    QTest::newRow("empty pattern") << QStringList{QStringLiteral("--exclude=")} << QStringLiteral("--exclude needs");
    QTest::newRow("missing pattern file") << QStringList{QStringLiteral("--exclude-from"), QStringLiteral("/no/such/file")}
                                          << QStringLiteral("/no/such/file");
    // The first two lines of the file are valid; the third ends in a lone backslash, so the error
    // must quote that line, shown here as 'Lib\'.
    QTest::newRow("bad pattern in a file") << QStringList{QStringLiteral("--exclude-from"), QStringLiteral("@bad")}
                                           << QStringLiteral("'Lib\\'");
    // An unknown --by value is rejected the same way, with exit code 2.
    QTest::newRow("unknown subtotal") << QStringList{QStringLiteral("--by"), QStringLiteral("author")}
                                      << QStringLiteral("unknown subtotal 'author'");
}

void TestCliPipeline::badExclusionsAreUsageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, stderrHas);
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    const auto bad = tree.write(QStringLiteral("bad-ignore"), "# fine\nVendor/\nLib\\\n");
    args.replaceInStrings(QStringLiteral("@bad"), QString::fromStdString(bad.string()));
    // The folder comes last, so an option missing its value swallows it.
    const Run r = runCli(args + QStringList{tree.rootPath()});
    // Exit code 2 with nothing on stdout separates a usage error from a run that counted files.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
}

// The left-out folder cannot be opened at all; the run must not notice it.
// Root ignores permissions, so the run drops to an unprivileged user.
void TestCliPipeline::excludedFolderIsNeverOpened()
{
    // A process with effective uid 0 can list a folder whose mode is 0, so in that case the runs
    // below pass true to runCli.
    const bool root = ::geteuid() == 0;
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("Vendor/Secret/V.xojo_code"), "v = 1\n");
    const QString vendor = QString::fromStdString(tree.path(QStringLiteral("Vendor")).string());
    // The root must be traversable for the other user; the --version probe then skips the test
    // where that user cannot start the executable at all.
    QCOMPARE(::chmod(tree.rootPath().toLocal8Bit().constData(), 0755), 0);
    if (root && runCli({QStringLiteral("--version")}, 0, true).exitCode != 0)
        QSKIP("the unprivileged user cannot run the built executable here");
    // Mode 0 makes Vendor unlistable; the guard restores 0755 on every exit path, including a
    // failed QCOMPARE that returns early.
    QCOMPARE(::chmod(vendor.toLocal8Bit().constData(), 0), 0);
    auto restore = qScopeGuard([&] { ::chmod(vendor.toLocal8Bit().constData(), 0755); });

    // Without the exclusion the folder really cannot be listed: an error row.
    const Run plain = runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()}, 0, root);
    // Exit code 1 means the run finished but reported a file error, unlike the usage errors that
    // give 2.
    QCOMPARE(plain.exitCode, 1);
    QVERIFY2(plain.err.contains("cannot list the folder 'Vendor'"), plain.err.constData());

    // Both spellings must prune Vendor before it is opened; an empty stderr shows no attempt to
    // list it was made.
    for (const QString &pattern : {QStringLiteral("Vendor/"), QStringLiteral("Vendor/**")}) {
        const Run r = runCli({QStringLiteral("--exclude"), pattern, QStringLiteral("-f"), QStringLiteral("json"),
                              tree.rootPath()},
                             0, root);
        QVERIFY2(r.exitCode == 0, qPrintable(pattern + u' ' + QString::fromUtf8(r.err)));
        QVERIFY(r.err.isEmpty());
        QCOMPARE(relativePaths(jsonOf(r)), QStringList{QStringLiteral("App.xojo_code")});
    }
}

void TestCliPipeline::severalFoldersKeepTheirOwnPaths()
{
    TempTree tree;
    tree.write(QStringLiteral("One/App.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("One/Sub/M.xojo_code"), "x = 1\ny = 2\n");
    tree.write(QStringLiteral("Two/App.xojo_code"), "' only a comment\n");
    // Expected folder values are absolute, although the run below receives relative ones.
    const QString one = tree.rootPath() + QStringLiteral("/One");
    const QString two = tree.rootPath() + QStringLiteral("/Two");

    // The fourth runCli argument is the folder the executable runs in, so "One" and "Two/" resolve
    // under the tree; the output must show them absolute and without the trailing slash.
    const QJsonObject root = jsonOf(runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("One"),
                                            QStringLiteral("Two/")},
                                           0, false, tree.rootPath()));
    QCOMPARE(root.value(QStringLiteral("formatVersion")).toInteger(), 1);
    QCOMPARE(root.value(QStringLiteral("folders")).toArray(), (QJsonArray{one, two}));
    // The single "folder" key holds the first input.
    QCOMPARE(root.value(QStringLiteral("folder")).toString(), one);
    QCOMPARE(root.value(QStringLiteral("filesProcessed")).toInteger(), 3);
    QStringList seen;
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        // The last non-empty path component labels each file, so a trailing slash would still give
        // "Two".
        seen << f.value(QStringLiteral("folder")).toString().section(u'/', -1, -1, QString::SectionSkipEmpty) + u':'
                + f.value(QStringLiteral("relativePath")).toString();
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("One:App.xojo_code"), QStringLiteral("One:Sub/M.xojo_code"),
                                QStringLiteral("Two:App.xojo_code")}));
    QCOMPARE(root.value(QStringLiteral("totals")).toObject().value(QStringLiteral("total")).toInteger(), 4);

    // Text names each file after the folder as it was given, and lists both.
    const QString text = QString::fromUtf8(runCli({QStringLiteral("One"), QStringLiteral("Two/")}, 0, false, tree.rootPath()).out);
    // The header lists each input folder as an absolute path, one per line, in the order given.
    QVERIFY(text.contains(QStringLiteral("Project Path: ") + one + u'\n' + QStringLiteral("Project Path: ") + two + u'\n'));
    // Rows carry the folder name as a prefix; M has 2 code lines, 0 comment lines and 2 in total.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\nOne/Sub/M\\.xojo_code +2 +0 +2\n"))));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\nTwo/App\\.xojo_code +0 +1 +1\n"))));

    // CSV gains the folder as its last column only when there are several.
    const QStringList csv = QString::fromUtf8(runCli({QStringLiteral("--format=csv"), one, two}).out).split(u'\n');
    QCOMPARE(csv.at(0), QStringLiteral("File Name,Relative Path,Code Lines,Comment Lines,Total Lines,Error,Folder"));
    // Row 3 is the third file, Two/App: its Error column is empty and its folder comes last.
    QCOMPARE(csv.at(3), QStringLiteral("App.xojo_code,App.xojo_code,0,1,1,,") + two);
    // The TOTAL row leaves Error and Folder empty; 3 code lines = 1 + 2, and 1 comment line from
    // Two/App.
    QCOMPARE(csv.at(4), QStringLiteral("TOTAL,,3,1,4,,"));
}

void TestCliPipeline::singleFileCountsJustThatFile()
{
    TempTree tree;
    // App has one code line and one comment line; Other sits beside it and must not be counted
    // when App alone is given.
    tree.write(QStringLiteral("One/App.xojo_code"), "x = 1\n// c\n");
    tree.write(QStringLiteral("One/Other.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("Two/W.xojo_window"), "Begin W\nw = 1\nEnd\n");
    tree.write(QStringLiteral("notes.txt"), "x\n");
    const QString file = tree.rootPath() + QStringLiteral("/One/App.xojo_code");

    // A file given on its own is reported by its bare name, with 2 total lines.
    const QJsonObject alone = jsonOf(runCli({QStringLiteral("-f"), QStringLiteral("json"), file}));
    QCOMPARE(relativePaths(alone), QStringList{QStringLiteral("App.xojo_code")});
    QCOMPARE(alone.value(QStringLiteral("totals")).toObject().value(QStringLiteral("total")).toInteger(), 2);

    // A file and a folder can be mixed in one run: the file counts by itself and W is taken from
    // Two.
    const QJsonObject mixed = jsonOf(
        runCli({QStringLiteral("-f"), QStringLiteral("json"), file, tree.rootPath() + QStringLiteral("/Two")}));
    QCOMPARE(relativePaths(mixed), (QStringList{QStringLiteral("App.xojo_code"), QStringLiteral("W.xojo_window")}));
    QCOMPARE(mixed.value(QStringLiteral("filesProcessed")).toInteger(), 2);

    const Run text = runCli({file});
    QCOMPARE(text.exitCode, 0);
    // In text output, the Project Path is the file itself.
    QVERIFY(text.out.contains("\nProject Path: " + file.toUtf8() + "\n"));

    // Any other file that is not a folder is refused as a usage error.
    const Run notProject = runCli({tree.rootPath() + QStringLiteral("/notes.txt")});
    QCOMPARE(notProject.exitCode, 2);
    QVERIFY2(notProject.err.contains("not a folder or a Xojo project file"), notProject.err.constData());
}

void TestCliPipeline::subtotals_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<QStringList>("names");   // in the order shown
    // members[i] lists the paths whose per-file counts must add up to group i.
    QTest::addColumn<QList<QStringList>>("members");

    const QString desktopProject = QStringLiteral("Desktop/Desktop.xojo_project");
    const QString app = QStringLiteral("Desktop/App.xojo_code");
    const QString util = QStringLiteral("Desktop/Modules/Util.xojo_code");
    const QString stray = QStringLiteral("Desktop/Modules/Stray.xojo_code");
    const QString lib = QStringLiteral("Vendor/Lib.xojo_code");
    const QString home = QStringLiteral("Web/Pages/Home.xojo_window");
    const QString session = QStringLiteral("Web/Session.xojo_code");
    const QString webProject = QStringLiteral("Web/Web.xojo_project");
    const QStringList all{app, desktopProject, stray, util, lib, home, session, webProject};

    // Desktop's group holds its manifest, App and Util; Web's holds Session and Home but not Util,
    // which Desktop already claimed; Stray and Lib are left over.
    QTest::newRow("project") << QStringLiteral("project")
                             << QStringList{desktopProject, webProject, QStringLiteral("(not in a project)")}
                             << QList<QStringList>{{desktopProject, app, util}, {webProject, session, home}, {stray, lib}};
    // The root group must equal all eight files, while each other folder group holds only the
    // files directly inside it; for example, Desktop/ has App and its manifest but not the Modules
    // files.
    QTest::newRow("folder") << QStringLiteral("folder")
                            << QStringList{QStringLiteral("@root"), QStringLiteral("Desktop/"),
                                           QStringLiteral("Desktop/Modules/"), QStringLiteral("Vendor/"),
                                           QStringLiteral("Web/Pages/"), QStringLiteral("Web/")}
                            << QList<QStringList>{all, {app, desktopProject}, {stray, util}, {lib}, {home},
                                                  {session, webProject}};
    // The manifests count as files too, grouped under their own extension.
    QTest::newRow("extension") << QStringLiteral("extension")
                               << QStringList{QStringLiteral(".xojo_code"), QStringLiteral(".xojo_window"),
                                              QStringLiteral(".xojo_project")}
                               << QList<QStringList>{{app, stray, util, lib, session}, {home},
                                                     {desktopProject, webProject}};
}

void TestCliPipeline::subtotals()
{
    QFETCH(QString, by);
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, members);
    TempTree tree;
    makeTwoProjects(tree);
    // The tree's real path exists only at run time, so it replaces the placeholder in the names.
    names.replaceInStrings(QStringLiteral("@root"), tree.rootPath());

    // A plain run gives the per-file reference counts; the eight files include both manifests.
    const QHash<QString, Counts> files = perFile(jsonOf(runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()})));
    QCOMPARE(files.size(), 8);

    const Run r = runCli({QStringLiteral("--by"), by, QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject sub = jsonOf(r).value(QStringLiteral("subtotals")).toObject();
    QCOMPARE(sub.value(QStringLiteral("by")).toString(), by);
    const QJsonArray groups = sub.value(QStringLiteral("groups")).toArray();
    QStringList gotNames;
    for (const QJsonValue &g : groups)
        gotNames << g.toObject().value(QStringLiteral("name")).toString();
    QCOMPARE(gotNames, names);
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(countsOf(groups.at(i).toObject()), sumOf(files, members.at(i)));

    // Text and CSV carry the same rows, ending with the run's TOTAL.
    const QString text = QString::fromUtf8(runCli({QStringLiteral("--by"), by, tree.rootPath()}).out);
    const QString heading = QStringLiteral("SUBTOTALS BY ") + by.toUpper();
    // The heading is underlined with as many dashes as it has characters: "SUBTOTALS BY PROJECT"
    // takes 20.
    QVERIFY(text.contains(u'\n' + heading + u'\n' + QString(heading.size(), u'-') + u'\n'));
    QVERIFY(text.indexOf(heading) < text.indexOf(QStringLiteral("\nSUMMARY\n")));
    const Counts all = sumOf(files, files.keys());
    // The TOTAL row must be followed directly by a blank line and SUMMARY, and must hold the whole
    // run's counts.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\nTOTAL +%1 +%2 +%3 +%4\n\nSUMMARY")
                                                 .arg(all.files).arg(all.code).arg(all.comment).arg(all.total))));
    const QStringList csv = QString::fromUtf8(runCli({QStringLiteral("--by"), by, QStringLiteral("--format"),
                                                      QStringLiteral("csv"), tree.rootPath()})
                                                  .out)
                                .split(u'\n', Qt::SkipEmptyParts);
    // One header, one row per group and a TOTAL row; SkipEmptyParts drops the empty piece after
    // the final newline.
    QCOMPARE(csv.size(), names.size() + 2);
    const Counts first = sumOf(files, members.at(0));
    // A group row is its name followed by files, code, comment and total.
    QCOMPARE(csv.at(1), QStringLiteral("%1,%2,%3,%4,%5").arg(names.at(0)).arg(first.files).arg(first.code)
                            .arg(first.comment).arg(first.total));
    QCOMPARE(csv.last(), QStringLiteral("TOTAL,%1,%2,%3,%4").arg(all.files).arg(all.code).arg(all.comment).arg(all.total));
}

// A comparison names every added, removed and changed file, and its numbers
// are those of a plain run of each side.
void TestCliPipeline::compareMarksChangesAndMatchesPlainRuns()
{
    TempTree tree;
    makeTwoProjects(tree);
    TempTree side;
    // The saved plain run is the earlier report; it is written to a separate tree so it is not
    // counted.
    const Run base = runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()});
    const auto basePath = side.write(QStringLiteral("base.json"), base.out);
    const QString baseFile = QString::fromStdString(basePath.string());

    // Comparing with itself changes nothing, also when the earlier report
    // comes from before formatVersion, folders and per-file folders existed.
    QJsonObject legacy = jsonOf(base);
    legacy.remove(QStringLiteral("formatVersion"));
    legacy.remove(QStringLiteral("folders"));
    QJsonArray legacyFiles = legacy.value(QStringLiteral("files")).toArray();
    for (qsizetype i = 0; i < legacyFiles.size(); ++i) {
        QJsonObject f = legacyFiles.at(i).toObject();
        f.remove(QStringLiteral("folder"));
        legacyFiles.replace(i, f);
    }
    legacy.insert(QStringLiteral("files"), legacyFiles);
    const QString legacyFile = QString::fromStdString(
        side.write(QStringLiteral("legacy.json"), QJsonDocument(legacy).toJson()).string());
    const QJsonObject same = jsonOf(runCli({QStringLiteral("--compare"), legacyFile, QStringLiteral("-f"),
                                            QStringLiteral("json"), tree.rootPath()}))
                                 .value(QStringLiteral("comparison")).toObject();
    // All eight files are unchanged when comparing against the same tree.
    QCOMPARE(same.value(QStringLiteral("unchanged")).toInteger(), 8);
    QCOMPARE(same.value(QStringLiteral("changed")).toInteger() + same.value(QStringLiteral("added")).toInteger()
                 + same.value(QStringLiteral("removed")).toInteger(),
             0);

    // Session drops from 3 code lines to 1 plus a comment, New is added and Lib is removed.
    tree.write(QStringLiteral("Web/Session.xojo_code"), "s = 1\n' gone\n");
    tree.write(QStringLiteral("Web/New.xojo_code"), "n = 1\n");
    QVERIFY(QFile::remove(tree.rootPath() + QStringLiteral("/Vendor/Lib.xojo_code")));
    const QHash<QString, Counts> before = perFile(jsonOf(base));
    const QJsonObject afterRun = jsonOf(runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()}));
    const QHash<QString, Counts> after = perFile(afterRun);

    const Run r = runCli({QStringLiteral("--compare"), baseFile, QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    const QJsonObject root = jsonOf(r);
    // Adding --compare leaves the run's own files list the same as a plain run's.
    QCOMPARE(perFile(root), after); // the run itself is reported as usual
    const QJsonObject c = root.value(QStringLiteral("comparison")).toObject();
    QHash<QString, QString> status;
    for (const QJsonValue &v : c.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = v.toObject();
        const QString path = f.value(QStringLiteral("relativePath")).toString();
        status.insert(path, f.value(QStringLiteral("status")).toString());
        const QJsonValue b = f.value(QStringLiteral("before"));
        const QJsonValue a = f.value(QStringLiteral("after"));
        // A side is null exactly when the file is missing from that run.
        QCOMPARE(b.isNull(), !before.contains(path));
        QCOMPARE(a.isNull(), !after.contains(path));
        if (!b.isNull())
            QCOMPARE(countsOf(b.toObject()), before.value(path));
        if (!a.isNull())
            QCOMPARE(countsOf(a.toObject()), after.value(path));
        const Counts diff = countsOf(f.value(QStringLiteral("diff")).toObject());
        // A missing side counts as zero through QHash::value, so the removed Lib gives 0 - 5 = -5.
        QCOMPARE(diff.total, after.value(path).total - before.value(path).total);
    }
    QCOMPARE(status.value(QStringLiteral("Web/Session.xojo_code")), QStringLiteral("changed"));
    QCOMPARE(status.value(QStringLiteral("Web/New.xojo_code")), QStringLiteral("added"));
    QCOMPARE(status.value(QStringLiteral("Vendor/Lib.xojo_code")), QStringLiteral("removed"));
    QCOMPARE(status.value(QStringLiteral("Desktop/App.xojo_code")), QStringLiteral("unchanged"));
    // Nine files: the original eight plus New.
    QCOMPARE(status.size(), 9);
    const QJsonObject totals = c.value(QStringLiteral("totals")).toObject();
    QCOMPARE(countsOf(totals.value(QStringLiteral("before")).toObject()), sumOf(before, before.keys()));
    QCOMPARE(countsOf(totals.value(QStringLiteral("after")).toObject()), sumOf(after, after.keys()));

    // Text lists only what differs, marked, and the totals' differences.
    const QString text = QString::fromUtf8(runCli({QStringLiteral("--compare"), baseFile, tree.rootPath()}).out);
    const Counts b = sumOf(before, before.keys());
    const Counts a = sumOf(after, after.keys());
    // The first figures are code lines, before -> after with a signed difference; a missing side
    // is shown as "-".
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\nWeb/Session\\.xojo_code +changed +3 -> 1 \\(-2\\) "))));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\nWeb/New\\.xojo_code +added +- -> 1 \\(\\+1\\) "))));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\nVendor/Lib\\.xojo_code +removed +5 -> - \\(-5\\) "))));
    // Unchanged files are left out of the text.
    QVERIFY(!text.contains(QStringLiteral("Desktop/App.xojo_code")));
    // A positive difference gets a "+" sign; a zero or negative one prints as QString::number
    // gives it, e.g. "0" or "-4".
    QVERIFY(text.contains(QStringLiteral("\nTotal Lines: %1 -> %2 (%3)\n")
                              .arg(b.total).arg(a.total).arg(a.total - b.total > 0 ? QStringLiteral("+%1").arg(a.total - b.total)
                                                                                   : QString::number(a.total - b.total))));

    // CSV lists every file, then the totals.
    const QStringList csv = QString::fromUtf8(runCli({QStringLiteral("--compare"), baseFile, QStringLiteral("-f"),
                                                      QStringLiteral("csv"), tree.rootPath()})
                                                  .out)
                                .split(u'\n', Qt::SkipEmptyParts);
    // One header, nine file rows and one totals row.
    QCOMPARE(csv.size(), 1 + 9 + 1);
    // Lib's row: status, name, path, then before, after and difference for code, comment and
    // total, with the after columns empty.
    QVERIFY(csv.contains(QStringLiteral("removed,Lib.xojo_code,Vendor/Lib.xojo_code,5,,-5,0,,0,5,,-5")));
    // The totals row leaves the status and path columns empty.
    QCOMPARE(csv.last(), QStringLiteral(",TOTAL,,%1,%2,%3,%4,%5,%6,%7,%8,%9")
                             .arg(b.code).arg(a.code).arg(a.code - b.code)
                             .arg(b.comment).arg(a.comment).arg(a.comment - b.comment)
                             .arg(b.total).arg(a.total).arg(a.total - b.total));
}

// What a CI job posts on a pull request: exclusions, subtotals by project and
// a comparison, as Markdown, whose numbers match plain runs of each side.
void TestCliPipeline::compareForAPullRequest()
{
    TempTree tree;
    makeTwoProjects(tree);
    TempTree side;
    // The earlier report uses the same exclusion and project subtotals as the later run.
    const QString baseFile = QString::fromStdString(
        side.write(QStringLiteral("base.json"),
                   runCli({QStringLiteral("--exclude"), QStringLiteral("Vendor/"), QStringLiteral("--by"),
                           QStringLiteral("project"), QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()})
                       .out)
            .string());
    // Plain runs with Vendor excluded on each side give the reference numbers.
    const QHash<QString, Counts> before =
        perFile(jsonOf(runCli({QStringLiteral("--exclude=Vendor/"), QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()})));
    tree.write(QStringLiteral("Desktop/App.xojo_code"), "x = 1\ny = 2\n");
    // Stray grows from 1 line to 2 and App is rewritten, so exactly these two files change.
    tree.write(QStringLiteral("Desktop/Modules/Stray.xojo_code"), "c = 3\nd = 4\n");
    const QHash<QString, Counts> after =
        perFile(jsonOf(runCli({QStringLiteral("--exclude=Vendor/"), QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()})));

    const Run r = runCli({QStringLiteral("--exclude"), QStringLiteral("Vendor/"), QStringLiteral("--by"),
                          QStringLiteral("project"), QStringLiteral("--compare"), baseFile, QStringLiteral("--format"),
                          QStringLiteral("markdown"), tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n');
    // The group table's header; the alignment row puts the name column left and the number columns
    // right.
    QCOMPARE(lines.at(0), QStringLiteral("| Project | Files | Code Lines | Comment Lines | Total Lines |"));
    QCOMPARE(lines.at(1), QStringLiteral("|:--|--:|--:|--:|--:|"));
    const QString arrow = QStringLiteral(" → ");
    // For example, change(1, 2) gives "1 → 2 (+1)" and change(3, 3) gives "3 → 3 (0)".
    auto change = [&](qint64 b, qint64 a) {
        return QString::number(b) + arrow + QString::number(a) + QStringLiteral(" (")
            + (a > b ? QStringLiteral("+") : QString()) + QString::number(a - b) + u')';
    };
    const QStringList desktop{QStringLiteral("Desktop/Desktop.xojo_project"), QStringLiteral("Desktop/App.xojo_code"),
                              QStringLiteral("Desktop/Modules/Util.xojo_code")};
    const Counts db = sumOf(before, desktop);
    const Counts da = sumOf(after, desktop);
    QCOMPARE(markdownCells(lines.at(2)),
             (QStringList{desktop.at(0), change(db.files, da.files), change(db.code, da.code),
                          change(db.comment, da.comment), change(db.total, da.total)}));
    // Rows 2 to 4 are Desktop, Web and the leftover group; with Vendor excluded, the leftover
    // group is only Stray, which grows from 1 to 2 total lines.
    QCOMPARE(markdownCells(lines.at(4)).at(0), QStringLiteral("(not in a project)"));
    QCOMPARE(markdownCells(lines.at(4)).at(4), change(1, 2));
    const QStringList total = markdownCells(lines.at(5));
    // The TOTAL row may be set in bold, so bare removes the markers before comparing.
    QCOMPARE(bare(total.at(0)), QStringLiteral("TOTAL"));
    QCOMPARE(bare(total.at(4)), change(sumOf(before, before.keys()).total, sumOf(after, after.keys()).total));

    // Then the files that changed, and nothing else.
    const qsizetype files = lines.indexOf(QStringLiteral("| File | Status | Code Lines | Comment Lines | Total Lines |"));
    QVERIFY(files > 0);
    QCOMPARE(markdownCells(lines.at(files + 2)).mid(0, 2),
             (QStringList{QStringLiteral("Desktop/App.xojo_code"), QStringLiteral("changed")}));
    QCOMPARE(markdownCells(lines.at(files + 3)).mid(0, 2),
             (QStringList{QStringLiteral("Desktop/Modules/Stray.xojo_code"), QStringLiteral("changed")}));
    QCOMPARE(bare(markdownCells(lines.at(files + 4)).at(0)), QStringLiteral("TOTAL"));
    // Seven files on each side: the eight made, minus Lib under Vendor.
    QVERIFY(lines.contains(QStringLiteral("Files: 7 → 7 (0 added, 0 removed, 2 changed, 5 unchanged).")));
}

void TestCliPipeline::badEarlierRunIsAClearError_data()
{
    QTest::addColumn<QByteArray>("content"); // "@dir", "@missing" and "@huge" are made specially
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("not json") << QByteArray("Tallywick - Code Line Counter Results\n") << QStringLiteral("not JSON");
    // A short run of bytes that is not text.
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 12) << QStringLiteral("not JSON");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not JSON");
    QTest::newRow("array") << QByteArray("[1, 2]") << QStringLiteral("no object");
    QTest::newRow("no files") << QByteArray("{\"folder\": \"/x\"}") << QStringLiteral("no \"files\" list");
    QTest::newRow("files not a list") << QByteArray("{\"files\": {}}") << QStringLiteral("no \"files\" list");
    QTest::newRow("file not an object") << QByteArray("{\"files\": [3]}") << QStringLiteral("files[0] is not an object");
    // Counts must be whole JSON numbers; the string "1" is refused.
    QTest::newRow("count as text")
        << QByteArray("{\"files\": [{\"relativePath\": \"a.xojo_code\", \"code\": \"1\", \"comment\": 0, \"total\": 1}]}")
        << QStringLiteral("files[0] lacks a whole");
    QTest::newRow("negative count")
        << QByteArray("{\"files\": [{\"relativePath\": \"a.xojo_code\", \"code\": -1, \"comment\": 0, \"total\": 1}]}")
        << QStringLiteral("files[0] lacks a whole");
    QTest::newRow("no path") << QByteArray("{\"files\": [{\"code\": 1, \"comment\": 0, \"total\": 1}]}")
                             << QStringLiteral("no \"relativePath\"");
    // The same relativePath may appear only once.
    QTest::newRow("listed twice")
        << QByteArray("{\"files\": [{\"relativePath\": \"a\", \"code\": 1, \"comment\": 0, \"total\": 1},"
                      " {\"relativePath\": \"a\", \"code\": 1, \"comment\": 0, \"total\": 1}]}")
        << QStringLiteral("lists 'a' twice");
    QTest::newRow("newer format") << QByteArray("{\"formatVersion\": 2, \"files\": []}")
                                  << QStringLiteral("format 2 by a newer tallywick-cli");
    QTest::newRow("version not a number") << QByteArray("{\"formatVersion\": \"1\", \"files\": []}")
                                          << QStringLiteral("formatVersion");
    // 100000 opening brackets nest too deep; the run must report the file as not JSON.
    QTest::newRow("deeply nested") << QByteArray(100000, '[') << QStringLiteral("not JSON");
    QTest::newRow("folder") << QByteArray("@dir") << QStringLiteral("not a regular file");
    QTest::newRow("missing") << QByteArray("@missing") << QStringLiteral("does not exist");
    QTest::newRow("huge") << QByteArray("@huge") << QStringLiteral("bytes, more than any report");
}

void TestCliPipeline::badEarlierRunIsAClearError()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, stderrHas);
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    TempTree side;
    // The path is fixed before the branches, so "@missing" simply never creates it.
    QString path = side.rootPath() + QStringLiteral("/old.json");
    if (content == "@dir") {
        side.mkdir(QStringLiteral("old.json"));
    } else if (content == "@huge") {
        QFile huge(path); // sparse: takes no disk space
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 600 << 20 is 629145600 bytes; resize extends the file without writing data.
        QVERIFY(huge.resize(qint64(600) << 20));
    } else if (content != "@missing") {
        side.write(QStringLiteral("old.json"), content);
    }
    const Run r = runCli({QStringLiteral("--compare"), path, QStringLiteral("-f"), QStringLiteral("markdown"), tree.rootPath()});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    // Every such error starts by naming the report it could not use, then gives the reason.
    QVERIFY2(QString::fromUtf8(r.err).startsWith(QStringLiteral("tallywick-cli: cannot compare with '") + path + u'\''),
             r.err.constData());
    QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
}

// Names full of Markdown's own characters come back exactly from the table,
// with the numbers of the JSON output.
void TestCliPipeline::markdownReadsBack()
{
    TempTree tree;
    // The names hold pipes, stars, underscores, backslashes, backticks, brackets, tags, tildes, an
    // entity and dollar signs, each of which the table must escape.
    tree.write(QStringLiteral("Pipe|Name.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("Star*_under_.xojo_code"), "' c\nx = 1\n");
    tree.write(QStringLiteral("Sub/Back\\slash `tick` [link](x) <b>.xojo_window"), "Begin W\nx = 1\ny = 2\nEnd\n");
    tree.write(QStringLiteral("Sub/~~strike~~ &amp; !$x$.xojo_code"), "// c\n");

    const QJsonObject json = jsonOf(runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()}));
    const Run r = runCli({QStringLiteral("--format"), QStringLiteral("markdown"), tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n');
    QCOMPARE(lines.at(0), QStringLiteral("| File | Code Lines | Comment Lines | Total Lines |"));
    QCOMPARE(lines.at(1), QStringLiteral("|:--|--:|--:|--:|"));
    const QJsonArray files = json.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 4);
    // Markdown row 2 + i must match JSON file i, so both formats list the files in the same order.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QJsonObject f = files.at(i).toObject();
        QCOMPARE(markdownCells(lines.at(2 + i)),
                 (QStringList{f.value(QStringLiteral("relativePath")).toString(),
                              QString::number(f.value(QStringLiteral("code")).toInteger()),
                              QString::number(f.value(QStringLiteral("comment")).toInteger()),
                              QString::number(f.value(QStringLiteral("total")).toInteger())}));
    }
    QStringList total = markdownCells(lines.at(6));
    for (QString &cell : total)
        cell = bare(cell);
    const QJsonObject totals = json.value(QStringLiteral("totals")).toObject();
    QCOMPARE(total, (QStringList{QStringLiteral("TOTAL"), QString::number(totals.value(QStringLiteral("code")).toInteger()),
                                 QString::number(totals.value(QStringLiteral("comment")).toInteger()),
                                 QString::number(totals.value(QStringLiteral("total")).toInteger())}));
    // After TOTAL come a blank line, the file count, and the empty piece left by the final
    // newline.
    QCOMPARE(lines.mid(7), (QStringList{QString(), QStringLiteral("Files processed: 4"), QString()}));
}

QTEST_GUILESS_MAIN(TestCliPipeline)
#include "test_cli_pipeline.moc"
