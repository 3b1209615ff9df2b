// tallywick-cli through the real executable: the report against the core's
// own layout of the same folder, CSV and JSON, exit codes, --output and the
// quiet standard error of a non-terminal.

#include "support/TestPaths.h"
#include "ui/QtText.h"
#include "core/run/FileCounter.h"
#include "core/walk/ProjectScanner.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "support/RunCli.h"
#include "support/SmallDisk.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = CliRun;

// A small project whose names need care in CSV and JSON.
void makeProject(const TempTree &tree)
{
    // The file has five lines, yet the CSV test expects 2 code, 1 comment and 3 total lines. So
    // two of these lines fall into no column, and the "// c" line is the one comment.
    tree.write(QStringLiteral("App.xojo_code"), "#tag Class\nProtected Class App\n  // c\n  x = 1\nEnd Class\n");
    // The name holds a comma and double quotes, so a CSV cell must be quoted with the inner quotes
    // doubled. The body uses CRLF line ends and a ' comment, and the expected counts are 1 code, 1
    // comment and 2 total.
    tree.write(QStringLiteral("Sub/Comma, \"Quoted\".xojo_code"), "' one\r\nReturn 1\r\n");
    // A name with non-ASCII letters and an emoji needs no CSV quoting and must come through as
    // UTF-8. The CSV test expects 1 code, 0 comment and 1 total line for this body.
    tree.write(QStringLiteral("Sub/Größe 💬.xojo_window"), "Begin W\n  Width = 1\nEnd\n");
    // This file is not counted: the text report must say "Files Processed: 3", so the scan leaves
    // out files with this extension.
    tree.write(QStringLiteral("notes.txt"), "x\n");
}

// The report as the core lays it out for the same folder, minus the
// "Generated" line, which holds the time.
QStringList coreReport(const TempTree &tree, const QString &eol)
{
    // Builds the expected report in process: scan the folder, count each file, collect the results
    // and lay them out with the same line terminator the executable was given.
    const auto scan = counting::findProjectFiles(tree.root());
    std::vector<counting::FileOutcome> outcomes;
    // Outcomes are pushed in the order of scan.files, which is the order collectResults receives
    // the two side by side.
    for (const auto &f : scan.files)
        outcomes.push_back(counting::countFile(f.path));
    const auto results = report::collectResults(counting::nameOfPath(tree.root()), scan.files, outcomes);
    report::ReportInput input;
    input.rows = report::tableRows(results);
    // The summary is built with the same terminator as the report, because it carries its own line
    // ends inside one laid-out entry.
    input.summary = report::summaryText(results, eol.toStdString());
    input.projectFolder = tree.root();
    // The value only has to be non-empty in form. Its line is removed below at index 2, so its
    // text never reaches the comparison.
    input.generated.assign(1, '-'); // (assigning "-" trips a false -Wrestrict in GCC 12)
    input.lineTerminator = eol.toStdString();
    // Each laid-out line is converted with qtext, so the expected text is compared as QStrings
    // against the executable's UTF-8 output.
    const std::optional<report::Lines> laidOut = report::reportLines(input);
    QStringList lines;
    for (const std::string &line : *laidOut)
        lines << report::qtext(line);
    // Index 2 is the "Generated" line, the same index the test checks for the "Generated: " prefix
    // in the executable's output.
    lines.removeAt(2);
    return lines;
}

QStringList outputLines(const QByteArray &out, const QString &eol)
{
    // Splitting on the terminator leaves an empty last element because the output ends with one.
    // For example, "a\nb\n" gives ["a","b",""], which becomes ["a","b"]. Empty output gives [""],
    // which becomes an empty list.
    QString text = QString::fromUtf8(out);
    QStringList lines = text.split(eol);
    lines.removeLast(); // after the final terminator
    return lines;
}

} // namespace

// Each slot runs the built executable and checks its output. Each slot with a _data partner runs
// once per row that the partner adds with newRow.
class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textReportMatchesCoreLayout_data();
    void textReportMatchesCoreLayout();
    void csvQuotesNamesAndEndsWithTotal();
    void jsonIsCompleteAndWellFormed();
    void exitCodes_data();
    void exitCodes();
    void unreadableFilesGiveExitOneAndAreListed();
    void outputFileIsReplacedOnlyWhenComplete();
    void endlessLinesAndPseudoFilesStayInBoundedMemory();
    void unreadableCornersGetErrorRowsAndTheRestIsCounted();
    void outputTargets_data();
    void outputTargets();
    void fullDiskKeepsEarlierOutputFile();
    void outputNameKeepsItsBytes();
    void hostileNamesAreShownNotObeyed();
};

void TestCli::textReportMatchesCoreLayout_data()
{
    // eolOption is the word passed to --eol, and eol is the byte sequence expected between report
    // lines.
    QTest::addColumn<QString>("eolOption");
    QTest::addColumn<QString>("eol");
    QTest::newRow("lf") << QStringLiteral("lf") << QStringLiteral("\n");
    QTest::newRow("crlf") << QStringLiteral("crlf") << QStringLiteral("\r\n");
}

void TestCli::textReportMatchesCoreLayout()
{
    QFETCH(QString, eolOption);
    QFETCH(QString, eol);
    TempTree tree;
    makeProject(tree);
    // With only arguments given, runCli runs the program as the current user with no address-space
    // limit.
    const Run r = runCli({QStringLiteral("--eol"), eolOption, tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.err.isEmpty()); // not a terminal: no progress text
    QStringList lines = outputLines(r.out, eol);
    // More than three lines guarantees that index 2 exists and that something follows it.
    QVERIFY(lines.size() > 3);
    QVERIFY(lines.at(2).startsWith(QStringLiteral("Generated: ")));
    lines.removeAt(2);
    // The summary inside the report keeps its own terminators; compare the
    // whole text rather than line by line.
    QCOMPARE(lines.join(eol), coreReport(tree, eol).join(eol));
    // Three, not four: notes.txt is skipped, and every other file is readable.
    QVERIFY(lines.join(eol).contains(QStringLiteral("Files Processed: 3")));
    // With LF chosen, no CR may appear anywhere, not even from the CRLF body of the quoted-name
    // file.
    if (eol == QStringLiteral("\n"))
        QVERIFY(!r.out.contains('\r'));
}

void TestCli::csvQuotesNamesAndEndsWithTotal()
{
    TempTree tree;
    makeProject(tree);
    // The "--eol=crlf" form is checked here, while the text test passes the value as a separate
    // argument.
    const Run r = runCli({QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--eol=crlf"), tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = outputLines(r.out, QStringLiteral("\r\n"));
    const QStringList expected = {
        QStringLiteral("File Name,Relative Path,Code Lines,Comment Lines,Total Lines,Error"),
        QStringLiteral("App.xojo_code,App.xojo_code,2,1,3,"),
        QStringLiteral("\"Comma, \"\"Quoted\"\".xojo_code\",\"Sub/Comma, \"\"Quoted\"\".xojo_code\",1,1,2,"),
        QStringLiteral("Größe 💬.xojo_window,Sub/Größe 💬.xojo_window,1,0,1,"),
        QStringLiteral("TOTAL,,4,2,6,"),
    };
    // Rows follow the relative paths. TOTAL adds the columns: code 2+1+1=4, comment 1+1+0=2, total
    // 3+2+1=6. The Error cell stays empty on every row.
    QCOMPARE(lines, expected);
}

void TestCli::jsonIsCompleteAndWellFormed()
{
    TempTree tree;
    makeProject(tree);
    // A FIFO with a counted extension is found by the scan but cannot be read as a regular file.
    // Its name starting with z puts its row last, at index 3.
    const auto fifo = tree.path(QStringLiteral("z.xojo_code"));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    // The short forms -f and -q are the equivalents of --format and --quiet.
    const Run r = runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("-q"), tree.rootPath()});
    // Exit code 1 means the report was written but at least one file had an error.
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.isEmpty()); // --quiet: the unreadable file is not listed
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = doc.object();
    // The folder is given as nativePath of the root, not as the raw path passed on the command
    // line.
    QCOMPARE(root.value(QStringLiteral("folder")).toString(), counting::nativePath(tree.root()));
    // Four here against three in the text test: the FIFO's error row is counted among the files
    // processed.
    QCOMPARE(root.value(QStringLiteral("filesProcessed")).toInteger(), 4);
    const QJsonArray files = root.value(QStringLiteral("files")).toArray();
    QCOMPARE(files.size(), 4);
    const QJsonObject second = files.at(1).toObject();
    QCOMPARE(second.value(QStringLiteral("name")).toString(), QStringLiteral("Comma, \"Quoted\".xojo_code"));
    QCOMPARE(second.value(QStringLiteral("relativePath")).toString(), QStringLiteral("Sub/Comma, \"Quoted\".xojo_code"));
    QCOMPARE(second.value(QStringLiteral("code")).toInteger(), 1);
    QCOMPARE(second.value(QStringLiteral("comment")).toInteger(), 1);
    QCOMPARE(second.value(QStringLiteral("total")).toInteger(), 2);
    QCOMPARE(second.value(QStringLiteral("error")).toBool(), false);
    // The FIFO's row must carry error true and a non-empty reason string.
    const QJsonObject fourth = files.at(3).toObject();
    QCOMPARE(fourth.value(QStringLiteral("name")).toString(), QStringLiteral("z.xojo_code"));
    QCOMPARE(fourth.value(QStringLiteral("error")).toBool(), true);
    QVERIFY(!fourth.value(QStringLiteral("reason")).toString().isEmpty());
    // The totals match the CSV test (4, 2, 6), so an error row adds nothing to them.
    const QJsonObject totals = root.value(QStringLiteral("totals")).toObject();
    QCOMPARE(totals.value(QStringLiteral("code")).toInteger(), 4);
    QCOMPARE(totals.value(QStringLiteral("comment")).toInteger(), 2);
    QCOMPARE(totals.value(QStringLiteral("total")).toInteger(), 6);
}

void TestCli::exitCodes_data()
{
    // stderrHas is only checked for rows with a non-zero exit code.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QString();
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QString();
    // Exit code 2 is used for every usage error in these rows.
    QTest::newRow("no folder") << QStringList{} << 2 << QStringLiteral("no FOLDER");
    // "." resolves against the test process's working folder. The message must name the second
    // folder, the one that is missing.
    QTest::newRow("second folder missing") << QStringList{QStringLiteral("."), QStringLiteral("/no/such/second")} << 2
                                           << QStringLiteral("/no/such/second");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"), QStringLiteral(".")} << 2
                                    << QStringLiteral("unknown option");
    QTest::newRow("bad format") << QStringList{QStringLiteral("--format=xml"), QStringLiteral(".")} << 2
                                << QStringLiteral("unknown format");
    QTest::newRow("bad eol") << QStringList{QStringLiteral("--eol"), QStringLiteral("cr"), QStringLiteral(".")} << 2
                             << QStringLiteral("unknown line end");
    // --output as the last argument has no value, and the message names the option.
    QTest::newRow("missing value") << QStringList{QStringLiteral("--output")} << 2 << QStringLiteral("--output");
    QTest::newRow("missing folder") << QStringList{QStringLiteral("/no/such/folder")} << 2
                                    << QStringLiteral("/no/such/folder");
    // cliProgram() is the path of the executable itself, a regular file that exists whenever this
    // test can run.
    QTest::newRow("folder is a file") << QStringList{cliProgram()} << 2 << QStringLiteral("not a folder");
}

void TestCli::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrHas);
    const Run r = runCli(args);
    QCOMPARE(r.exitCode, exitCode);
    // Help and version must print to standard output. Their standard error is not checked.
    if (exitCode == 0)
        QVERIFY(!r.out.isEmpty());
    else
        QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
}

void TestCli::unreadableFilesGiveExitOneAndAreListed()
{
    TempTree tree;
    tree.write(QStringLiteral("a.xojo_code"), "x = 1\n");
    // A FIFO with no writer: the run must finish rather than wait on it, and give the FIFO an
    // error row.
    const auto fifo = tree.path(QStringLiteral("pipe.xojo_code"));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const Run r = runCli({tree.rootPath()});
    QCOMPARE(r.exitCode, 1);
    // Without -q, the unreadable file is named on standard error as well as in the report.
    QVERIFY(QString::fromUtf8(r.err).contains(QStringLiteral("pipe.xojo_code")));
    QVERIFY(QString::fromUtf8(r.out).contains(QStringLiteral("pipe.xojo_code (Error)")));
    // The error row still counts toward Files Processed: 2 is one readable file plus the FIFO.
    QVERIFY(QString::fromUtf8(r.out).contains(QStringLiteral("Files Processed: 2")));

    TempTree empty;
    // An empty folder is not an error: exit 0, with a message in place of the table.
    const Run none = runCli({empty.rootPath()});
    QCOMPARE(none.exitCode, 0);
    QVERIFY(QString::fromUtf8(none.out).contains(QStringLiteral("No XOJO files found in the selected directory.")));
}

void TestCli::outputFileIsReplacedOnlyWhenComplete()
{
    TempTree tree;
    makeProject(tree);
    TempTree outDir;
    // The target already holds other content, so success means it was replaced.
    const auto target = outDir.write(QStringLiteral("report.txt"), "earlier report\n");
    const QString targetPath = QString::fromStdString(target.string());

    const Run ok = runCli({QStringLiteral("--output"), targetPath, tree.rootPath()});
    QCOMPARE(ok.exitCode, 0);
    // With --output given, nothing goes to standard output.
    QVERIFY(ok.out.isEmpty());
    QFile saved(targetPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file now starts with the report's title line, so the earlier content is gone.
    QVERIFY(saved.readAll().startsWith("Tallywick - Code Line Counter Results\n"));

    // A target that cannot be created: exit 2, a message, nothing written.
    const QString missing = outDir.rootPath() + QStringLiteral("/no-such-folder/report.txt");
    // The target's parent folder does not exist, so the file cannot be created.
    const Run bad = runCli({QStringLiteral("-o"), missing, tree.rootPath()});
    QCOMPARE(bad.exitCode, 2);
    QVERIFY(QString::fromUtf8(bad.err).contains(QStringLiteral("cannot write")));
    QVERIFY(!QFile::exists(missing));
    // Only report.txt remains, hidden files included, so the failed run left no temporary file
    // beside it.
    QCOMPARE(QDir(outDir.rootPath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});
}

void TestCli::endlessLinesAndPseudoFilesStayInBoundedMemory()
{
    // One comment line of a gigabyte (a hole in a sparse file, so no disk
    // is used) and a link to a pseudo-file that never ends, counted with
    // half a gigabyte of address space: each gets its row, nothing aborts.
    TempTree tree;
    // The file starts with one code line and an unterminated "// ", and the seek below stretches
    // that comment line.
    const auto huge = tree.write(QStringLiteral("huge.xojo_code"), "x = 1\n// ");
    {
        const int fd = ::open(huge.c_str(), O_WRONLY);
        QVERIFY(fd >= 0);
        // Seeking to 1 << 30 (1073741824 bytes) and writing there leaves a hole of zero bytes
        // after "// ". The comment line therefore runs about a gigabyte before "\nEnd\n". lseek
        // returns the new offset, which is positive on success.
        const bool sparse = ::lseek(fd, off_t(1) << 30, SEEK_SET) > 0 && ::write(fd, "\nEnd\n", 5) == 5;
        ::close(fd);
        // Some file systems, for example ones that cannot hold holes or files this large, fail the
        // seek or the write. The test is skipped rather than failed.
        if (!sparse)
            QSKIP("the temporary folder's file system cannot hold a sparse file");
    }
    // A link stands for what it leads to: /proc/self/pagemap is no project
    // file, whatever the link is called.
    QVERIFY(tree.link(QStringLiteral("/proc/self/pagemap"), QStringLiteral("pagemap.xojo_code")));

    // AddressSanitizer maps terabytes of shadow memory; its builds run
    // without the limit (and prove only that the counts hold).
#if defined(__SANITIZE_ADDRESS__)
    constexpr rlim_t kAddressSpace = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // A limit of 0 runs without an address-space limit.
    constexpr rlim_t kAddressSpace = 0;
#else
    // 512 << 20 is 536870912 bytes, half a gigabyte of address space for the child process.
    constexpr rlim_t kAddressSpace = rlim_t(512) << 20;
#endif
#else
    // This is the same limit for compilers without __has_feature.
    constexpr rlim_t kAddressSpace = rlim_t(512) << 20;
#endif
    // The limit goes to runCli as its second argument and applies only to the executable's run.
    const Run r = runCli({QStringLiteral("-f"), QStringLiteral("csv"), tree.rootPath()}, kAddressSpace);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = outputLines(r.out, QStringLiteral("\n"));
    // Only three lines: the header, huge's row and TOTAL. The link to the pseudo-file gets no row,
    // and the exit code stays 0.
    QCOMPARE(lines.size(), 3);
    // Of the three lines, one counts as code and one as comment, however long the comment line is.
    QCOMPARE(lines.at(1), QStringLiteral("huge.xojo_code,huge.xojo_code,1,1,2,"));
    QCOMPARE(lines.at(2), QStringLiteral("TOTAL,,1,1,2,"));
}

void TestCli::unreadableCornersGetErrorRowsAndTheRestIsCounted()
{
    // Run as an unprivileged user: a sub-folder it may not list and a link
    // into a folder it may not search each get an error row in their
    // place, the rest is counted, and the exit status is 1.
    if (::geteuid() != 0)
        QSKIP("needs root to run the command line as another user");
    // The files are created by root, and their modes are set below, so only the chosen corners are
    // shut to the other user.
    TempTree tree;
    // The tree root must be searchable by the other user, or nothing below it could be reached.
    QVERIFY(::chmod(tree.root().c_str(), 0755) == 0);
    tree.write(QStringLiteral("proj/a.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("proj/locked/b.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("proj/m/c.xojo_code"), "' c\n");
    tree.write(QStringLiteral("shut/inner/d.xojo_code"), "x = 1\n");
    // n-link leads into shut/inner, which the other user cannot reach once shut is 0700.
    QVERIFY(tree.link(tree.rootPath() + QStringLiteral("/shut/inner"), QStringLiteral("proj/n-link")));
    tree.write(QStringLiteral("proj/z.xojo_code"), "x = 1\n");
    for (const char *dir : {"proj", "proj/m"})
        QVERIFY(::chmod(tree.path(QString::fromLatin1(dir)).c_str(), 0755) == 0);
    for (const char *file : {"proj/a.xojo_code", "proj/m/c.xojo_code", "proj/z.xojo_code"})
        QVERIFY(::chmod(tree.path(QString::fromLatin1(file)).c_str(), 0644) == 0);
    // 0700 on a root-owned folder: the other user cannot list locked, so b.xojo_code is never
    // seen.
    QVERIFY(::chmod(tree.path(QStringLiteral("proj/locked")).c_str(), 0700) == 0);
    // shut becomes unsearchable for the other user, so n-link's target cannot be read.
    QVERIFY(::chmod(tree.path(QStringLiteral("shut")).c_str(), 0700) == 0);
    const QString project = tree.rootPath() + QStringLiteral("/proj");

    // The third argument true runs the executable as the other user. Error rows sit where their
    // names sort: locked between a and m/c, and n-link between m/c and z.
    const Run csv = runCli({QStringLiteral("-f"), QStringLiteral("csv"), project}, 0, true);
    // One or more error rows make the exit code 1.
    QCOMPARE(csv.exitCode, 1);
    QCOMPARE(outputLines(csv.out, QStringLiteral("\n")),
             (QStringList{QStringLiteral("File Name,Relative Path,Code Lines,Comment Lines,Total Lines,Error"),
                          QStringLiteral("a.xojo_code,a.xojo_code,1,0,1,"),
                          QStringLiteral("locked,locked,0,0,0,Permission denied"),
                          QStringLiteral("c.xojo_code,m/c.xojo_code,0,1,1,"),
                          QStringLiteral("n-link,n-link,0,0,0,Permission denied"),
                          QStringLiteral("z.xojo_code,z.xojo_code,1,0,1,"), QStringLiteral("TOTAL,,2,1,3,")}));
    // Standard error says which action failed: listing a folder for locked, reading a path for
    // n-link.
    const QString err = QString::fromUtf8(csv.err);
    QVERIFY2(err.contains(QStringLiteral("cannot list the folder 'locked': Permission denied")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("cannot read 'n-link': Permission denied")), qPrintable(err));

    const Run text = runCli({project}, 0, true);
    QCOMPARE(text.exitCode, 1);
    const QString out = QString::fromUtf8(text.out);
    // In the text layout, the error row shows zeros in each column's place.
    QVERIFY(out.contains(QStringLiteral("\nlocked (Error)        0           0              0\n")));
    // Five: three counted files plus the two error rows.
    QVERIFY(out.contains(QStringLiteral("Files Processed: 5")));
}

// Runs the command line through the shell, for what QProcess cannot set up:
// closed streams and arguments that are not valid UTF-8. $0 is the program.
Run runShell(const QString &script, const QStringList &args, const QString &workingFolder = QString())
{
    // /bin/sh runs the script with -c. The word after the script becomes $0, here the executable,
    // and args become $1 onward.
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments(QStringList{QStringLiteral("-c"), script, cliProgram()} + args);
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    // finish runs the prepared process and collects its exit code and both output streams.
    return finish(p);
}

void TestCli::outputTargets_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("reportOnStdout");
    QTest::addColumn<QString>("stderrHas");
    // /dev/stdout and /dev/fd/1 both lead to the process's standard output, so the report must
    // appear there.
    QTest::newRow("-o /dev/stdout") << QStringLiteral("exec \"$0\" -o /dev/stdout \"$1\"") << 0 << true << QString();
    QTest::newRow("-o /dev/fd/1") << QStringLiteral("exec \"$0\" -o /dev/fd/1 \"$1\"") << 0 << true << QString();
    // /dev/null takes the report and reports success, so nothing shows on standard output or
    // standard error.
    QTest::newRow("-o /dev/null") << QStringLiteral("exec \"$0\" -o /dev/null \"$1\"") << 0 << false << QString();
    // Every write to /dev/full fails with ENOSPC, so the run must fail with exit 2 and name the
    // device.
    QTest::newRow("-o /dev/full") << QStringLiteral("exec \"$0\" -o /dev/full \"$1\"") << 2 << false
                                  << QStringLiteral("cannot write '/dev/full': No space left on device");
    // The same failure, but on standard output given by the shell, and the message names standard
    // output instead.
    QTest::newRow("standard output on /dev/full") << QStringLiteral("exec \"$0\" \"$1\" >/dev/full") << 2 << false
                                                  << QStringLiteral("cannot write to standard output: No space left on device");
    // >&- closes descriptor 1 before exec, so the program starts with no standard output at all.
    QTest::newRow("standard output closed") << QStringLiteral("exec \"$0\" \"$1\" >&-") << 2 << false
                                            << QStringLiteral("cannot write to standard output: it is closed");
    // A kernel pseudo-file is refused as a target with its own message.
    QTest::newRow("-o /proc/version") << QStringLiteral("exec \"$0\" -o /proc/version \"$1\"") << 2 << false
                                      << QStringLiteral("cannot write '/proc/version': it is a file of a kernel pseudo file system");
}

void TestCli::outputTargets()
{
    QFETCH(QString, script);
    QFETCH(int, exitCode);
    QFETCH(bool, reportOnStdout);
    QFETCH(QString, stderrHas);
    TempTree tree;
    makeProject(tree);
    const Run r = runShell(script, {tree.rootPath()});
    QCOMPARE(r.exitCode, exitCode);
    // The title line is on standard output exactly for the rows that expect it there.
    QCOMPARE(r.out.startsWith("Tallywick - Code Line Counter Results\n"), reportOnStdout);
    if (reportOnStdout)
        QVERIFY(r.out.endsWith("Total Lines: 6\n"));
    if (stderrHas.isEmpty())
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    else
        QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
    // Nothing replaced the devices.
    for (const char *device : {"/dev/null", "/dev/full"}) {
        struct stat st {};
        QCOMPARE(::stat(device, &st), 0);
        QVERIFY(S_ISCHR(st.st_mode));
    }
}

void TestCli::fullDiskKeepsEarlierOutputFile()
{
    // SmallDisk provides a small file system for the test. Where one cannot be made, why() gives
    // the reason for skipping.
    SmallDisk disk(256);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    TempTree tree;
    makeProject(tree);
    const QString target = disk.path() + QStringLiteral("/report.txt");
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier report\n");
    }
    // Filling happens after the earlier report is written, so any new data for the target has no
    // room.
    QVERIFY(disk.fill());
    const Run r = runCli({QStringLiteral("-o"), target, tree.rootPath()});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(QStringLiteral("cannot write '%1': No space left on device").arg(target)),
             r.err.constData());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The earlier content is kept byte for byte.
    QCOMPARE(saved.readAll(), QByteArray("earlier report\n"));
    // Only the filler and report.txt remain, sorted by name, so no temporary file is left behind.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("filler"), QStringLiteral("report.txt")}));
}

void TestCli::outputNameKeepsItsBytes()
{
    // "r\xE9.txt" is not valid UTF-8; decoded it would be "r\uFFFD.txt",
    // which here is another user's file that must stay as it is.
    TempTree tree;
    makeProject(tree);
    TempTree out;
    // This is the name the raw bytes would decode to, written so the test can check that it is not
    // touched.
    const auto other = out.write(QStringLiteral("r\uFFFD.txt"), "someone else's file\n");
    // printf's octal \351 is the byte 0xE9, so the shell passes the raw, non-UTF-8 name. The run
    // happens in out, so the relative name lands there.
    const Run r = runShell(QStringLiteral("exec \"$0\" -o \"$(printf 'r\\351.txt')\" \"$1\""), {tree.rootPath()},
                           out.rootPath());
    QCOMPARE(r.exitCode, 0);
    QFile kept(QString::fromStdString(other.string()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("someone else's file\n"));
    // The path is built from a std::string, so it holds the exact byte 0xE9 rather than a decoded
    // character.
    const auto raw = out.root() / std::string("r\xE9.txt");
    QVERIFY(std::filesystem::is_regular_file(raw));
    std::FILE *f = std::fopen(raw.c_str(), "rb");
    QVERIFY(f);
    // 37 is the length of the title line without its newline. The 38th byte stays zero, so
    // QByteArray(head) stops there.
    char head[38] = {};
    QCOMPARE(std::fread(head, 1, 37, f), std::size_t(37));
    std::fclose(f);
    QCOMPARE(QByteArray(head), QByteArray("Tallywick - Code Line Counter Results"));
    std::filesystem::remove(raw); // QTemporaryDir cannot remove a name that is not UTF-8
}

void TestCli::hostileNamesAreShownNotObeyed()
{
    // A file whose name holds LF and an escape sequence, and a FIFO named
    // alike so the name also reaches standard error.
    TempTree tree;
    // The name holds a LF, text shaped like a TOTAL row, and an ESC sequence, all inside one file
    // name.
    tree.write(QStringLiteral("a\nTOTAL 999 0 999\x1b[2J.xojo_code"), "x = 1\n");
    // This FIFO name holds ESC, BEL and CR bytes, and reading it fails, so the name also appears
    // in an error message.
    const auto fifo = tree.root() / "p\x1b]0;owned\x07\r.xojo_code";
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);

    const Run text = runCli({tree.rootPath()});
    QCOMPARE(text.exitCode, 1);
    // None of these control bytes may reach the text report raw.
    QVERIFY(!text.out.contains('\x1b') && !text.out.contains('\x07') && !text.out.contains('\r'));
    // They appear instead as backslash escapes (\n, \x1b), keeping the row on one line.
    QVERIFY(text.out.contains("\na\\nTOTAL 999 0 999\\x1b[2J.xojo_code   "));
    QVERIFY(text.out.contains("\np\\x1b]0;owned\\x07\\r.xojo_code (Error)  "));
    // Exactly one line starts with "TOTAL ", so the TOTAL text in the name stayed inside its row.
    QCOMPARE(text.out.count("\nTOTAL "), 1);
    QVERIFY(!text.err.contains('\x1b') && !text.err.contains('\x07'));
    // Standard error escapes the name the same way and gives "Not a regular file" as the reason.
    QVERIFY2(text.err.contains("cannot read 'p\\x1b]0;owned\\x07\\r.xojo_code': Not a regular file\n"), text.err.constData());

    // CSV keeps the names as they are, quoted.
    const Run csv = runCli({QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("-q"), tree.rootPath()});
    // CSV keeps the raw bytes, LF and ESC included, and quotes the cell instead.
    QVERIFY(csv.out.contains("\"a\nTOTAL 999 0 999\x1b[2J.xojo_code\""));
}

// Runs the test class without creating a GUI application.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
