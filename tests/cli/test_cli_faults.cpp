// tallywick-cli against input that used to hang it or make it silently
// wrong, through the real executable: FIFOs, pipes, overlapping inputs,
// names that are not UTF-8, report targets it must not replace, standard
// streams, a reader that leaves, and too little memory.

#include "support/TestPaths.h"
#include "core/run/FileCounter.h"
#include "core/walk/ProjectScanner.h"
#include "output/JsonSchema.h"
#include "output/ResultFormats.h"
#include "support/RunCli.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Run = CliRun;

// Runs a bash command line; "$0" is the program, "$1".. the arguments.
Run runShell(const QString &script, const QStringList &args = {}, const QString &workDir = {})
{
    // bash, not sh, because these scripts use process substitution and PIPESTATUS.
    QProcess p;
    p.setProgram(QStringLiteral("/bin/bash"));
    p.setArguments(QStringList{QStringLiteral("-c"), script, cliProgram()} + args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    return finish(p);
}

QByteArray contents(const std::filesystem::path &p)
{
    QFile f(QString::fromStdString(p.string()));
    // An open failure returns a marker text, so a comparison against the expected content fails
    // and shows that marker.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// The names in a folder, sorted.
QStringList namesIn(const QString &folder)
{
    // Hidden and system entries are included, so leftover dot-files, FIFOs or sockets would show.
    // "." and ".." are left out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool canBecomeNobody()
{
    // Runs --version as the other user, the same way later tests do, to find out whether that mode
    // works here.
    return runCli({QStringLiteral("--version")}, 0, true).exitCode == 0;
}

} // namespace

// Each slot runs the built executable, mostly through runCli or runShell, against one kind of
// input that must not hang it or give a wrong result.
class TestCliFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fifoManifestDoesNotHang();
    void patternsFromAPipeAreReadToTheEnd_data();
    void patternsFromAPipeAreReadToTheEnd();
    void invalidPatternInAFileNamesItsLine();
    void overlappingInputsCountOnce_data();
    void overlappingInputsCountOnce();
    void namesKeepTheirBytes();
    void csvCellsNeverRunAsFormulas();
    void dashIsAStandardStream();
    void readerThatLeavesEndsTheRunQuietly();
    void reportTargetsThatAreRefused_data();
    void reportTargetsThatAreRefused();
    void writeProtectedReportIsKept();
    void replacedReportKeepsOwnerAndMode();
    void linkInASharedFolderIsNotFollowedAsRoot();
    void tooLittleMemoryIsAMessage();
    void deepNestingIsSaid();
    void currentFolderIsShownAsMeant();
    void groupedCsvComparisonCountsFilesBothWays();
    void streamedJsonIsTheWholeDocument();
};

// A FIFO named like a manifest: counting calls it "not a regular file", and
// the subtotals by project never open it again.
void TestCliFaults::fifoManifestDoesNotHang()
{
    TempTree tree;
    // A manifest naming App.xojo_code, so the by-project pass has a project to subtotal.
    tree.write(QStringLiteral("App/App.xojo_project"), "Class=App;App.xojo_code;&h1;&h0;false\n");
    tree.write(QStringLiteral("App/App.xojo_code"), "x = 1\n");
    // A second "manifest" that is a FIFO with no writer. Opening it for reading would wait for a
    // writer.
    QCOMPARE(::mkfifo(tree.path(QStringLiteral("App/Other.xojo_project")).c_str(), 0644), 0);
    // --by project makes the program look at the manifests, including the FIFO, during the grouped
    // pass.
    const Run r = runCli({QStringLiteral("--by"), QStringLiteral("project"), QStringLiteral("-f"), QStringLiteral("csv"),
                          tree.rootPath()});
    QCOMPARE(r.exitCode, 1); // the FIFO's row says it could not be read
    // The real project's subtotal row is present, so the grouped pass finished despite the FIFO.
    QVERIFY2(r.out.contains("\nApp/App.xojo_project,2,2,0,2\n"), r.out.constData());
    // The FIFO is named on standard error.
    QVERIFY2(r.err.contains("Other.xojo_project"), r.err.constData());
}

void TestCliFaults::patternsFromAPipeAreReadToTheEnd_data()
{
    QTest::addColumn<QString>("script");
    // Patterns that arrive after a pause, and a file far larger than one
    // read whose last line is the pattern that matters.
    QTest::newRow("written later") << QStringLiteral(
        "{ echo 'Vendor/'; sleep 0.3; echo '*.xojo_window'; } | \"$0\" --exclude-from - -f json \"$1\"");
    // 20000 "#" lines make the input far larger than one read, and the two patterns that matter
    // come last.
    QTest::newRow("large file piped in") << QStringLiteral(
        "{ for i in $(seq 20000); do echo \"# comment line $i\"; done; echo 'Vendor/'; echo '*.xojo_window'; } "
        "| \"$0\" --exclude-from /dev/stdin -f json \"$1\"");
    // Process substitution hands the program a /dev/fd path fed by a pipe, with a pause before the
    // second pattern.
    QTest::newRow("process substitution") << QStringLiteral(
        "\"$0\" --exclude-from <(echo 'Vendor/'; sleep 0.2; echo '*.xojo_window') -f json \"$1\"");
}

void TestCliFaults::patternsFromAPipeAreReadToTheEnd()
{
    QFETCH(QString, script);
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("Main.xojo_window"), "x = 1\n");
    tree.write(QStringLiteral("Vendor/Lib.xojo_code"), "x = 1\n");
    const Run r = runShell(script, {tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    // Only App.xojo_code survives: Vendor/ removes Lib and *.xojo_window removes Main.
    QCOMPARE(relativePaths(jsonOf(r.out)), QStringList{QStringLiteral("App.xojo_code")});
}

void TestCliFaults::invalidPatternInAFileNamesItsLine()
{
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    const auto patterns = tree.write(QStringLiteral("ignore"), "# vendored\nVendor/\n\nForm[0-9.xojo_window\n");
    const Run r = runCli({QStringLiteral("--exclude-from"), QString::fromStdString(patterns.string()), tree.rootPath()});
    QCOMPARE(r.exitCode, 2);
    // The message quotes the pattern, the path of the pattern file and its line number.
    QVERIFY2(r.err.contains("'Form[0-9.xojo_window' (" + QByteArray::fromStdString(patterns.string()) + ", line 4)"),
             r.err.constData());

    // A file of patterns over the limit says so, rather than that it is no text.
    TempTree side;
    const auto big = side.write(QStringLiteral("big"), "");
    // 17 << 20 is 17825792 bytes of zeros. Such a file is both over the length limit and not text,
    // and the length must be what is reported.
    std::filesystem::resize_file(big, std::uintmax_t(17) << 20);
    const Run huge = runCli({QStringLiteral("--exclude-from"), QString::fromStdString(big.string()), tree.rootPath()});
    QCOMPARE(huge.exitCode, 2);
    QVERIFY2(huge.err.contains("is longer than"), huge.err.constData());
}

void TestCliFaults::overlappingInputsCountOnce_data()
{
    QTest::addColumn<QStringList>("inputs"); // relative to the tree
    QTest::addColumn<int>("files");           // files counted in the run
    QTest::addColumn<QString>("skipped");     // what stderr names as counted once

    // P holds three files (A, Sub/B, Sub/C) and Q holds one (D), each with one code line.
    QTest::newRow("same folder twice") << QStringList{QStringLiteral("P"), QStringLiteral("P")} << 3
                                       << QStringLiteral("'P' is counted once");
    // The message names the input that lies inside the other, whichever order they are given in.
    QTest::newRow("folder, then its sub-folder") << QStringList{QStringLiteral("P"), QStringLiteral("P/Sub")} << 3
                                                 << QStringLiteral("'P/Sub' is counted once");
    QTest::newRow("sub-folder, then its folder") << QStringList{QStringLiteral("P/Sub"), QStringLiteral("P")} << 3
                                                 << QStringLiteral("'P/Sub' is counted once");
    QTest::newRow("folder, then a file in it") << QStringList{QStringLiteral("P"), QStringLiteral("P/A.xojo_code")} << 3
                                               << QStringLiteral("'P/A.xojo_code' is counted once");
    QTest::newRow("a file, then its folder") << QStringList{QStringLiteral("P/A.xojo_code"), QStringLiteral("P")} << 3
                                             << QStringLiteral("'P/A.xojo_code' is counted once");
    QTest::newRow("same file twice") << QStringList{QStringLiteral("P/A.xojo_code"), QStringLiteral("P/A.xojo_code")}
                                     << 1 << QStringLiteral("'P/A.xojo_code' is counted once");
    // L and P are the same folder, so the one given second is named as counted once.
    QTest::newRow("link to the folder, and the folder") << QStringList{QStringLiteral("L"), QStringLiteral("P")} << 3
                                                        << QStringLiteral("'P' is counted once");
    // Inputs that do not overlap add up to 4 files, with nothing on standard error.
    QTest::newRow("separate folders") << QStringList{QStringLiteral("P"), QStringLiteral("Q")} << 4 << QString();
}

// The shared files count once, the output reads back with --compare, and
// what was left out is said.
void TestCliFaults::overlappingInputsCountOnce()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, files);
    QFETCH(QString, skipped);
    TempTree tree;
    tree.write(QStringLiteral("P/A.xojo_code"), "a = 1\n");
    tree.write(QStringLiteral("P/Sub/B.xojo_code"), "b = 1\n");
    tree.write(QStringLiteral("P/Sub/C.xojo_code"), "c = 1\n");
    tree.write(QStringLiteral("Q/D.xojo_code"), "d = 1\n");
    // L is a link to P, so both names lead to the same folder.
    QVERIFY(tree.link(QStringLiteral("P"), QStringLiteral("L")));

    // The fourth argument sets the working folder, so the relative inputs resolve inside the tree.
    const Run r = runCli(QStringList{QStringLiteral("-f"), QStringLiteral("json")} + inputs, 0, false, tree.rootPath());
    QCOMPARE(r.exitCode, 0);
    const QJsonObject root = jsonOf(r.out);
    QCOMPARE(root.value(QStringLiteral("filesProcessed")).toInteger(), files);
    // Every file has one code line, so the code total equals the number of files counted.
    QCOMPARE(root.value(QStringLiteral("totals")).toObject().value(QStringLiteral("code")).toInteger(), files);
    if (skipped.isEmpty())
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    else
        QVERIFY2(QString::fromUtf8(r.err).contains(skipped), r.err.constData());

    // The JSON output is saved and read back with --compare over the same inputs, which must
    // succeed.
    const auto old = tree.write(QStringLiteral("old.json"), r.out);
    const Run again = runCli(QStringList{QStringLiteral("--compare"), QString::fromStdString(old.string())} + inputs, 0,
                             false, tree.rootPath());
    QVERIFY2(again.exitCode == 0, again.err.constData());
}

// Two names that differ only in bytes that are not UTF-8, and one that
// starts with a byte-order mark, stay distinct and exact.
void TestCliFaults::namesKeepTheirBytes()
{
    TempTree tree;
    // 0xFF and 0xFE are not valid UTF-8. EF BB BF is the UTF-8 encoding of U+FEFF, placed at the
    // start of the third name.
    const std::string names[] = {std::string("a\xFF.xojo_code"), std::string("a\xFE.xojo_code"),
                                 std::string("\xEF\xBB\xBF" "bom.xojo_code")};
    for (const std::string &name : names)
        std::ofstream(tree.root() / name) << "x = 1\n";

    const Run csv = runCli({QStringLiteral("-f"), QStringLiteral("csv"), tree.rootPath()});
    QCOMPARE(csv.exitCode, 0);
    // CSV must write each name's raw bytes in both the name and the path columns.
    for (const std::string &name : names)
        QVERIFY2(csv.out.contains("\n" + QByteArray::fromStdString(name) + "," + QByteArray::fromStdString(name) + ","),
                 csv.out.constData());

    const Run json = runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()});
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(json.out.contains("\"a\\udcff.xojo_code\"") && json.out.contains("\"a\\udcfe.xojo_code\""),
             json.out.constData());
    // A leading U+FEFF is escaped, not dropped, so the name keeps its first character.
    QVERIFY(json.out.contains("\"\\ufeffbom.xojo_code\""));
    const auto old = tree.write(QStringLiteral("old.json"), json.out);
    // Reading that JSON back must map each escaped name to the same file.
    const Run compared = runCli({QStringLiteral("--compare"), QString::fromStdString(old.string()), QStringLiteral("-f"),
                                 QStringLiteral("csv"), tree.rootPath()});
    QVERIFY2(compared.exitCode == 0, compared.err.constData());
    // No row added or removed, so every name came back exactly.
    QVERIFY2(!compared.out.contains("added") && !compared.out.contains("removed"), compared.out.constData());
    // Removing the tree here spares TempTree's Qt-based clean-up the names it cannot encode.
    std::filesystem::remove_all(tree.root()); // names Qt's own clean-up cannot spell
}

void TestCliFaults::csvCellsNeverRunAsFormulas()
{
    TempTree tree;
    // The names start with =, @, -, + and tab, the characters the CSV output must defuse.
    tree.write(QStringLiteral("=HYPERLINK(x).xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("@SUM(A1).xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("-2+3.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("+x.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("\tTab.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("Plain.xojo_code"), "x = 1\n");
    const Run csv = runCli({QStringLiteral("-f"), QStringLiteral("csv"), tree.rootPath()});
    QCOMPARE(csv.exitCode, 0);
    // Each such name is quoted with a leading apostrophe. The plain name is written unquoted and
    // unchanged.
    for (const char *cell : {"\"'=HYPERLINK(x).xojo_code\"", "\"'@SUM(A1).xojo_code\"", "\"'-2+3.xojo_code\"",
                             "\"'+x.xojo_code\"", "\"'\tTab.xojo_code\"", "\nPlain.xojo_code,Plain.xojo_code,"})
        QVERIFY2(csv.out.contains(cell), cell);
    // JSON holds data, not cells: names stay as they are.
    const Run json = runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()});
    // JSON keeps the name exactly, with no apostrophe.
    QVERIFY(relativePaths(jsonOf(json.out)).contains(QStringLiteral("=HYPERLINK(x).xojo_code")));
}

void TestCliFaults::dashIsAStandardStream()
{
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    // "-" as the output means standard output, so no file named "-" may appear.
    const Run toStdout = runCli({QStringLiteral("-o"), QStringLiteral("-"), QStringLiteral("-f"), QStringLiteral("csv"),
                                 QStringLiteral(".")},
                                0, false, tree.rootPath());
    QCOMPARE(toStdout.exitCode, 0);
    QVERIFY(toStdout.out.startsWith("File Name,"));
    QVERIFY(!QFile::exists(tree.rootPath() + QStringLiteral("/-")));

    // An earlier run from standard input, from a pipe, and from a process
    // substitution.
    for (const QString &script : {
             // Each script first makes JSON of the same folder, then compares against it through
             // "-", /dev/stdin or a process substitution.
             QStringLiteral("\"$0\" -f json . | \"$0\" --compare - -f csv ."),
             QStringLiteral("\"$0\" -f json . | \"$0\" --compare /dev/stdin -f csv ."),
             QStringLiteral("\"$0\" --compare <(\"$0\" -f json .) -f csv ."),
         }) {
        const Run r = runShell(script, {}, tree.rootPath());
        QVERIFY2(r.exitCode == 0, qPrintable(script + u' ' + QString::fromUtf8(r.err)));
        // A comparison in CSV starts with a Status column.
        QVERIFY2(r.out.startsWith("Status,"), r.out.constData());
    }
}

// "| head -1": the rest of the output has nowhere to go, which is no error.
void TestCliFaults::readerThatLeavesEndsTheRunQuietly()
{
    TempTree tree;
    // 3000 rows make the report far longer than what head reads before it exits, so later writes
    // go to a pipe with no reader.
    for (int i = 0; i < 3000; ++i)
        tree.write(QStringLiteral("F%1.xojo_code").arg(i), "x = 1\n");
    // PIPESTATUS[0] is the program's own exit status. The script's status is that of echo.
    const Run r = runShell(QStringLiteral("\"$0\" \"$1\" | head -1 >/dev/null; echo \"status ${PIPESTATUS[0]}\""),
                           {tree.rootPath()});
    QCOMPARE(r.exitCode, 0);
    // The program still exits 0 and writes nothing to standard error.
    QCOMPARE(r.out, QByteArray("status 0\n"));
    QVERIFY2(r.err.isEmpty(), r.err.constData());
}

void TestCliFaults::reportTargetsThatAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("stderrHas");
    // The default kind uses the counted file itself as the target.
    QTest::newRow("a counted file") << QStringLiteral("counted") << QStringLiteral("one of the files being counted");
    QTest::newRow("a hard link to a counted file") << QStringLiteral("hardlink")
                                                   << QStringLiteral("one of the files being counted");
    QTest::newRow("a link to a counted file") << QStringLiteral("symlink")
                                              << QStringLiteral("one of the files being counted");
    // A link to a path that does not exist gets its own message.
    QTest::newRow("a link that leads nowhere") << QStringLiteral("dangling") << QStringLiteral("leads to nothing");
}

// Each refusal leaves every file as it was.
void TestCliFaults::reportTargetsThatAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, stderrHas);
    TempTree tree;
    const QByteArray source = "#tag Class\nProtected Class App\n  x = 1\nEnd Class\n#tag EndClass\n";
    const auto app = tree.write(QStringLiteral("P/App.xojo_code"), source);
    TempTree side;
    // For "counted", the target stays the counted file app itself.
    std::filesystem::path target = app;
    if (kind == u"hardlink") {
        target = tree.path(QStringLiteral("report.txt"));
        // The hard link lies outside P but shares app's file, so writing through it would change a
        // counted file.
        std::filesystem::create_hard_link(app, target);
    } else if (kind == u"symlink") {
        target = side.path(QStringLiteral("report.txt"));
        // A symbolic link in the side tree that leads to app.
        QVERIFY(side.link(QString::fromStdString(app.string()), QStringLiteral("report.txt")));
    } else if (kind == u"dangling") {
        target = side.path(QStringLiteral("report.txt"));
        // The link's target does not exist, so following it would create a new file there.
        QVERIFY(side.link(side.rootPath() + QStringLiteral("/nothing-here"), QStringLiteral("report.txt")));
    }
    const Run r = runCli({QStringLiteral("-o"), QString::fromStdString(target.string()),
                          QString::fromStdString(app.parent_path().string())});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(QString::fromUtf8(r.err).contains(stderrHas), r.err.constData());
    // In every case the counted file keeps its exact content.
    QCOMPARE(contents(app), source);
    if (kind == u"dangling") {
        // The dangling link stays a link, and nothing was created at its target.
        QVERIFY(std::filesystem::is_symlink(target));
        QVERIFY(!std::filesystem::exists(side.path(QStringLiteral("nothing-here"))));
    }
}

// A report the user made read-only is not theirs to replace: as the
// unprivileged user, the save is refused and the file kept.
void TestCliFaults::writeProtectedReportIsKept()
{
    if (!canBecomeNobody())
        QSKIP("cannot run as the unprivileged user here");
    TempTree tree;
    tree.write(QStringLiteral("P/App.xojo_code"), "x = 1\n");
    const auto report = tree.write(QStringLiteral("out/report.txt"), "earlier report\n");
    // The tree root and P are opened to others so the other user can reach P and the report
    // folder.
    QCOMPARE(::chmod(tree.rootPath().toUtf8().constData(), 0755), 0);
    QCOMPARE(::chmod(tree.path(QStringLiteral("P")).c_str(), 0755), 0);
    // The other user gets ownership of the folder and the report, so the refusal rests only on the
    // report's mode 0444.
    QCOMPARE(::chown(tree.path(QStringLiteral("out")).c_str(), 65534, 65534), 0);
    QCOMPARE(::chown(report.c_str(), 65534, 65534), 0);
    QCOMPARE(::chmod(report.c_str(), 0444), 0);
    // The third argument true runs the executable as that user.
    const Run r = runCli({QStringLiteral("-o"), QString::fromStdString(report.string()), tree.rootPath() + QStringLiteral("/P")},
                         0, true);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("Permission denied"), r.err.constData());
    QCOMPARE(contents(report), QByteArray("earlier report\n"));
    // The folder holds only report.txt, so no temporary file was left behind.
    QCOMPARE(namesIn(tree.rootPath() + QStringLiteral("/out")), QStringList{QStringLiteral("report.txt")});
}

// As root over another user's report: the new report is still theirs,
// with the same permission bits.
void TestCliFaults::replacedReportKeepsOwnerAndMode()
{
    if (::geteuid() != 0)
        QSKIP("only root may give a file to another user");
    TempTree tree;
    tree.write(QStringLiteral("P/App.xojo_code"), "x = 1\n");
    const auto report = tree.write(QStringLiteral("report.txt"), "earlier report\n");
    // Run as root over a file owned by uid and gid 65534 with mode 0640.
    QCOMPARE(::chown(report.c_str(), 65534, 65534), 0);
    QCOMPARE(::chmod(report.c_str(), 0640), 0);
    const Run r = runCli({QStringLiteral("-o"), QString::fromStdString(report.string()), tree.rootPath() + QStringLiteral("/P")});
    QCOMPARE(r.exitCode, 0);
    struct stat st {};
    QCOMPARE(::stat(report.c_str(), &st), 0);
    // The new report keeps the old owner and group.
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    // The mask 07777 covers the permission bits together with setuid, setgid and sticky, and all
    // of them must still equal 0640.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QVERIFY(contents(report).startsWith("Tallywick"));
}

// A link another user planted in a shared sticky folder, leading to a file
// of root's: the system would not let root's plain '>' follow it, and the
// report does not follow it either.
void TestCliFaults::linkInASharedFolderIsNotFollowedAsRoot()
{
    if (::geteuid() != 0)
        QSKIP("needs root, for whom the system's link protection matters");
    // The test needs this kernel setting to be 1, or the case it checks does not arise.
    QFile protectedLinks(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    if (!protectedLinks.open(QIODevice::ReadOnly) || protectedLinks.readAll().trimmed() != "1")
        QSKIP("the system does not protect links in shared folders here");
    TempTree tree;
    tree.write(QStringLiteral("P/App.xojo_code"), "x = 1\n");
    const auto precious = tree.write(QStringLiteral("precious.txt"), "root's own file\n");
    const auto shared = tree.mkdir(QStringLiteral("shared"));
    // 01777 makes the folder writable by all, with the sticky bit set.
    QCOMPARE(::chmod(shared.c_str(), 01777), 0);
    const auto planted = shared / "report.txt";
    QCOMPARE(::symlink(precious.c_str(), planted.c_str()), 0);
    // lchown changes the owner of the link itself, leaving precious.txt root's.
    QCOMPARE(::lchown(planted.c_str(), 65534, 65534), 0);
    const Run r = runCli({QStringLiteral("-o"), QString::fromStdString(planted.string()), tree.rootPath() + QStringLiteral("/P")});
    // The run refuses with exit 2 and "Permission denied".
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains("Permission denied"), r.err.constData());
    // The link's target is untouched.
    QCOMPARE(contents(precious), QByteArray("root's own file\n"));
    // The link itself is neither removed nor replaced.
    QVERIFY(std::filesystem::is_symlink(planted));
}

// Many files in too small an address space: a message and exit 2, never an
// abort, and no half-written report.
void TestCliFaults::tooLittleMemoryIsAMessage()
{
#if defined(__SANITIZE_ADDRESS__)
    // Skipped under AddressSanitizer, which cannot work inside the small limit used below.
    QSKIP("AddressSanitizer cannot run in a small address space");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer cannot run in a small address space");
#endif
#endif
    TempTree tree;
    // Four code lines per file.
    const QByteArray lines = QByteArray("x = 1\n").repeated(4);
    // i / 1000 spreads the 20000 files over Folder0 to Folder19. Each name is 200 'n' characters
    // plus the index, so the names alone come to about 4 MB.
    for (int i = 0; i < 20000; ++i)
        tree.write(QStringLiteral("Folder%1/%2.xojo_code").arg(i / 1000).arg(QString(200, u'n') + QString::number(i)),
                   lines);
    const auto report = tree.write(QStringLiteral("report.json"), "earlier\n");
    const Run r = runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("-o"),
                          QString::fromStdString(report.string()), tree.rootPath()},
                         rlim_t(40) << 20);
    QVERIFY2(r.exitCode == 2, r.err.constData());
    QVERIFY2(r.err.contains("not enough memory"), r.err.constData());
    // The earlier report stays as it was, so no partial report replaced it.
    QCOMPARE(contents(report), QByteArray("earlier\n"));
}

void TestCliFaults::deepNestingIsSaid()
{
    TempTree tree;
    QByteArray deep;
    // 80 unclosed Module tags nest deeper than the 64 the message names.
    for (int i = 0; i < 80; ++i)
        deep += "#tag Module\n";
    deep += "#tag Method, Flags = &h0\nSub Lost()\n  x = 1\nEnd Sub\n#tag EndMethod\n";
    tree.write(QStringLiteral("Deep.xojo_code"), deep);
    // One level of nesting, well within the limit, so no message may name this file.
    tree.write(QStringLiteral("Flat.xojo_code"), "#tag Module\n#tag Method, Flags = &h0\nSub Kept()\n  x = 1\nEnd Sub\n#tag EndMethod\n#tag EndModule\n");
    // --members is given so that block nesting is examined.
    const Run r = runCli({QStringLiteral("--members"), tree.rootPath()});
    // Too deep nesting is reported but is not an error: exit 0.
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains("'Deep.xojo_code' nests blocks more than 64 deep"), r.err.constData());
    QVERIFY2(!r.err.contains("Flat.xojo_code"), r.err.constData());
}

void TestCliFaults::currentFolderIsShownAsMeant()
{
    TempTree tree;
    tree.write(QStringLiteral("P/App.xojo_code"), "x = 1\n");
    // canonicalPath resolves any links in the temporary path, and the report must show that
    // resolved form.
    const QString folder = QDir(tree.rootPath() + QStringLiteral("/P")).canonicalPath();
    // Run from inside P, all three spellings mean P, and each must be shown as the same absolute
    // path.
    for (const QString &given : {QStringLiteral("."), QStringLiteral("./"), QStringLiteral("../P/.")}) {
        const Run r = runCli({given}, 0, false, folder);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("Project Path: " + folder.toUtf8() + "\n"), r.out.constData());
    }
}

// The files columns of a comparison by folder: one folder lost a file, one
// gained two.
void TestCliFaults::groupedCsvComparisonCountsFilesBothWays()
{
    TempTree tree;
    tree.write(QStringLiteral("P/A/one.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("P/A/two.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("P/B/three.xojo_code"), "x = 1\n");
    // The first run is made from the tree root with the relative input P, like the second run
    // below.
    const Run before = runCli({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("P")}, 0, false, tree.rootPath());
    const auto old = tree.write(QStringLiteral("old.json"), before.out);
    // A loses two.xojo_code, and B gains four and five.
    std::filesystem::remove(tree.path(QStringLiteral("P/A/two.xojo_code")));
    tree.write(QStringLiteral("P/B/four.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("P/B/five.xojo_code"), "x = 1\n");
    const Run r = runCli({QStringLiteral("--compare"), QString::fromStdString(old.string()), QStringLiteral("--by"),
                          QStringLiteral("folder"), QStringLiteral("-f"), QStringLiteral("csv"), QStringLiteral("P")},
                         0, false, tree.rootPath());
    QCOMPARE(r.exitCode, 0);
    // Per folder, the numbers agree with files before, files after and the difference: A 2 to 1 is
    // -1, B 1 to 3 is +2, and the total 3 to 4 is +1.
    QVERIFY2(r.out.contains("\nA/,2,1,-1,"), r.out.constData());
    QVERIFY2(r.out.contains("\nB/,1,3,2,"), r.out.constData());
    QVERIFY2(r.out.contains("\nTOTAL,3,4,1,"), r.out.constData());
}

// The JSON output is written a file at a time; it is the document the
// results make when laid out whole, byte for byte, and asks for nothing it
// was not asked for.
void TestCliFaults::streamedJsonIsTheWholeDocument()
{
    TempTree tree;
    // i % 7 spreads the 300 files over D0 to D6, and each gets i % 5 lines (0 to 4), so some files
    // are empty.
    for (int i = 0; i < 300; ++i)
        tree.write(QStringLiteral("D%1/F%2.xojo_code").arg(i % 7).arg(i), QByteArray("x = 1\n").repeated(i % 5));
    // One more name holds an invalid byte, a space and double quotes, all of which need escaping
    // in JSON.
    std::ofstream(tree.root() / "D1" / "odd\xFF \"name\".xojo_code") << "' c\n";
    const Run r = runCli({QStringLiteral("-f"), QStringLiteral("json"), tree.rootPath()});
    QCOMPARE(r.exitCode, 0);

    // Rebuilds the expected JSON in process: scan, count each file and collect, as the executable
    // would.
    const auto scan = counting::findProjectFiles(tree.root());
    std::vector<counting::FileOutcome> outcomes;
    for (const auto &f : scan.files)
        outcomes.push_back(counting::countFile(f.path));
    const auto results = report::collectResults(counting::nameOfPath(tree.root()), scan.files, outcomes);
    // resultsJson gives the top-level object. The files array is built from fileJson per entry and
    // set under key::files.
    json::Object document = report::resultsJson(results);
    json::Array files;
    for (const report::FileEntry &f : results.files)
        files.emplace_back(report::fileJson(results, f));
    document.insert_or_assign(report::key::files, std::move(files));
    QByteArray whole;
    // jsonText yields the document as lines, and a '\n' follows each one, the last included.
    for (const std::string &line : report::jsonText(json::Value(std::move(document))))
        whole += QByteArray::fromStdString(line) + '\n';
    // The streamed output must equal this document byte for byte.
    QCOMPARE(r.out, whole);
    // No breakdown key appears, since no option asked for one.
    QVERIFY(!r.out.contains("breakdown"));
    // The odd name is removed here rather than by TempTree's clean-up.
    std::filesystem::remove_all(tree.root());
}

// Runs the test class without creating a GUI application.
QTEST_GUILESS_MAIN(TestCliFaults)
#include "test_cli_faults.moc"
