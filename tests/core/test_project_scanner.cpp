// Project file discovery: which names count as project files, the order of
// the walk, links and cycles, and folders that cannot be listed.

#include "ui/QtText.h"
#include "core/walk/FaultInjection.h"
#include "core/run/FileCounter.h"
#include "core/walk/ProjectScanner.h"
#include "support/ScanHelpers.h"
#include "support/TempTree.h"

#include <QProcess>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using counting::ScanResult;

class TestProjectScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void projectFileNames_data();
    void projectFileNames();
    void walksDepthFirstInNameOrder();
    void largeFolderKeepsPlainCaseInsensitiveOrder();
    void followsFolderLinksButNotCycles();
    void deepNestingKeepsPathsAndStopsCycles();
    void missingOrPlainRootIsAnError();
    void unreadableCornersBecomeErrorEntries();
    void linkGraphsWalkEachFolderOnce();
    void pathsBeyondTheSystemLimitAreWalkedAndCounted();
    void nameThatIsNotUtf8StillCounts();
    void listingMarksOnlyPlainRegularFiles();
};

void TestProjectScanner::projectFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    const char *const yes[] = {"App.xojo_code", "Window1.xojo_window", "MainMenuBar.xojo_menu", "P.xojo_project",
                               "T.xojo_toolbar", "R.xojo_report", "UPPER.XOJO_CODE", "Mixed.Xojo_Window",
                               "a.b.c.xojo_code", ".xojo_code", "..xojo_menu"};
    const char *const no[] = {"App.xojo_code.bak", "App.xojo_code~", "App.", "App", "xojo_code", "App.xojo_codes",
                              "App.xojo", "App.rbbas", "App.xojo_binary_project", "App.xojo_xml_project",
                              "App.xojo_code ", ""};
    for (const char *n : yes)
        QTest::newRow(qPrintable(QStringLiteral("accept '%1'").arg(QLatin1String(n)))) << QString::fromLatin1(n) << true;
    for (const char *n : no)
        QTest::newRow(qPrintable(QStringLiteral("reject '%1'").arg(QLatin1String(n)))) << QString::fromLatin1(n) << false;
}

void TestProjectScanner::projectFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(counting::isProjectFileName(name.toStdString()), accepted);
}

void TestProjectScanner::walksDepthFirstInNameOrder()
{
    TempTree tree;
    for (const char *p : {"b.xojo_code", "A.xojo_code", "a.xojo_window", "c/inner.xojo_code", "c/Z/deep.xojo_code",
                          "C2.xojo_code", "notes.txt", "d/readme.md", "aa/x.xojo_menu", "Project.xojo_project"})
        tree.write(QString::fromLatin1(p), "x\n");
    tree.mkdir(QStringLiteral("empty"));

    const ScanResult r = counting::findProjectFiles(tree.root());
    QCOMPARE(r.status, ScanResult::Status::Completed);
    // "A" and "a" tie ignoring case; the exact name breaks the tie. A
    // sub-folder's files stand where the sub-folder stands.
    const QStringList expected = {"A.xojo_code", "a.xojo_window", "aa/x.xojo_menu", "b.xojo_code",
                                  "c/inner.xojo_code", "c/Z/deep.xojo_code", "C2.xojo_code", "Project.xojo_project"};
    QCOMPARE(relativePaths(r), expected);
    QCOMPARE(r.files.at(4).name, std::string("inner.xojo_code"));
    QVERIFY(std::filesystem::exists(r.files.at(5).path));
    // The same tree gives the same list every time.
    QCOMPARE(relativePaths(counting::findProjectFiles(tree.root())), expected);
}

void TestProjectScanner::largeFolderKeepsPlainCaseInsensitiveOrder()
{
    // Enough entries for the sort to work in several runs and merges, with
    // names whose order depends on non-ASCII case folding.
    TempTree tree;
    const QStringList stems = {"apfel", "Ärger", "ärger", "Zebra", "éclair", "Eclair", "ÉCLAIR", "straße",
                               "STRASSE", "ſtern", "Stern", "ǅemal", "ǆemal", "Ωmega", "ωmega", "ⅷ", "Ⅷ",
                               "日本", "a_b", "a-b", "A.b", "💬note", "Kelvin", "Kelvin"};
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << stems.at(i % stems.size()) + QString::number(i) + QStringLiteral(".xojo_code");
    for (const QString &n : names)
        tree.write(n, "x\n");

    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.toUtf8() < b.toUtf8();
    });
    const ScanResult r = counting::findProjectFiles(tree.root());
    QCOMPARE(relativePaths(r), expected);
}

void TestProjectScanner::followsFolderLinksButNotCycles()
{
    TempTree tree;
    tree.write(QStringLiteral("proj/a.xojo_code"), "x\n");
    tree.write(QStringLiteral("shared/s.xojo_code"), "x\n");
    QVERIFY(tree.link(tree.rootPath() + QStringLiteral("/shared"), QStringLiteral("proj/linked")));
    QVERIFY(tree.link(QStringLiteral(".."), QStringLiteral("proj/sub/up")));          // back to proj: a cycle
    QVERIFY(tree.link(QStringLiteral("."), QStringLiteral("proj/self")));             // itself: a cycle
    QVERIFY(tree.link(QStringLiteral("nowhere"), QStringLiteral("proj/dead")));       // leads nowhere
    QVERIFY(tree.link(QStringLiteral("a.xojo_code"), QStringLiteral("proj/l.xojo_code"))); // file link

    const ScanResult r = counting::findProjectFiles(tree.path(QStringLiteral("proj")));
    QCOMPARE(r.status, ScanResult::Status::Completed);
    QCOMPARE(relativePaths(r), (QStringList{"a.xojo_code", "l.xojo_code", "linked/s.xojo_code"}));
}

void TestProjectScanner::deepNestingKeepsPathsAndStopsCycles()
{
    // Folders 400 deep, files at several depths, and links deep down that
    // lead back to a folder halfway up and to the root: both are cycles.
    TempTree tree;
    QString dir = QStringLiteral("root");
    QStringList expected;
    QString halfway;
    for (int depth = 1; depth <= 400; ++depth) {
        dir += QStringLiteral("/d");
        if (depth == 200)
            halfway = tree.rootPath() + u'/' + dir;
        if (depth == 1 || depth == 199 || depth == 400) {
            tree.write(dir + QStringLiteral("/f.xojo_code"), "x\n");
            // "d" sorts before "f": the deeper files come first.
            expected.prepend(dir.mid(5) + QStringLiteral("/f.xojo_code"));
        }
    }
    QVERIFY(tree.link(halfway, dir + QStringLiteral("/toHalfway")));
    QVERIFY(tree.link(tree.rootPath() + QStringLiteral("/root"), dir + QStringLiteral("/toRoot")));

    const ScanResult r = counting::findProjectFiles(tree.path(QStringLiteral("root")));
    QCOMPARE(r.status, ScanResult::Status::Completed);
    QCOMPARE(relativePaths(r), expected);
    for (const auto &f : r.files)
        QCOMPARE(counting::countFile(f.path).counts.code, 1);
}

void TestProjectScanner::missingOrPlainRootIsAnError()
{
    // A chosen folder that is gone (deleted after it was chosen) or is a
    // file is an error, not an empty project.
    TempTree tree;
    tree.write(QStringLiteral("file.xojo_code"), "x\n");
    const QStringList reasons = {QStringLiteral("No such file or directory"), QStringLiteral("Not a directory")};
    int i = 0;
    for (const char *root : {"missing", "file.xojo_code"}) {
        const auto path = tree.path(QString::fromLatin1(root));
        const ScanResult r = counting::findProjectFiles(path);
        QCOMPARE(r.status, ScanResult::Status::FolderError);
        QCOMPARE(r.failedFolder, path.string());
        QCOMPARE(shown(r.reason), reasons.at(i++));
        QVERIFY(r.files.empty());
    }
}

void TestProjectScanner::unreadableCornersBecomeErrorEntries()
{
    // A sub-folder that cannot be listed is an entry with its reason where
    // it stands, and the rest is walked; only the chosen folder failing ends
    // the walk. (Real permissions, which stop only an unprivileged user, are
    // tried through the command line run as "nobody".)
    TempTree tree;
    tree.write(QStringLiteral("a.xojo_code"), "x\n");
    tree.write(QStringLiteral("locked/b.xojo_code"), "x\n");
    tree.write(QStringLiteral("m/c.xojo_code"), "x\n");
    const auto locked = tree.path(QStringLiteral("locked"));
    std::string failing = locked.string();
    counting::ScopedFaults faults({{}, {}, [&](const std::filesystem::path &dir) {
                                       return dir.string() == failing ? std::string("Permission denied") : std::string();
                                   }});
    ScanResult r = counting::findProjectFiles(tree.root());
    QCOMPARE(r.status, ScanResult::Status::Completed);
    QCOMPARE(relativePaths(r), (QStringList{"a.xojo_code", "locked", "m/c.xojo_code"}));
    QCOMPARE(r.files[1].error, std::string("Permission denied"));
    QVERIFY(r.files[1].folder);
    QCOMPARE(r.files[0].error, std::string());
    QVERIFY(!r.files[0].folder);

    failing = tree.root().string();
    r = counting::findProjectFiles(tree.root());
    QCOMPARE(r.status, ScanResult::Status::FolderError);
    QCOMPARE(r.failedFolder, failing);
    QCOMPARE(r.reason, std::string("Permission denied"));
}

void TestProjectScanner::linkGraphsWalkEachFolderOnce()
{
    // Forty levels, each holding two links to the next: walked naively that
    // is 2^40 paths. Every folder is walked once, each file listed once.
    TempTree tree;
    constexpr int kLevels = 40;
    for (int level = 0; level < kLevels; ++level) {
        const QString dir = QStringLiteral("L%1").arg(level, 2, 10, QChar(u'0'));
        tree.write(dir + QStringLiteral("/f.xojo_code"), "x\n");
        if (level + 1 < kLevels) {
            const QString next = tree.rootPath() + QStringLiteral("/L%1").arg(level + 1, 2, 10, QChar(u'0'));
            QVERIFY(tree.link(next, dir + QStringLiteral("/a")));
            QVERIFY(tree.link(next, dir + QStringLiteral("/b")));
        }
    }
    // The project is L00; the other levels lie outside it.
    QVERIFY(tree.link(tree.rootPath() + QStringLiteral("/L01"), QStringLiteral("L00/c")));
    const ScanResult r = counting::findProjectFiles(tree.path(QStringLiteral("L00")));
    QCOMPARE(r.status, ScanResult::Status::Completed);
    QCOMPARE(r.files.size(), std::size_t(kLevels));
    QString expected;
    QStringList paths;
    for (int level = 0; level < kLevels; ++level) {
        paths << expected + QStringLiteral("f.xojo_code");
        expected += QStringLiteral("a/");
    }
    QStringList got = relativePaths(r);
    std::sort(paths.begin(), paths.end());
    std::sort(got.begin(), got.end());
    QCOMPARE(got, paths);

    // A link inside the project to one of its own folders is not followed:
    // the folder is walked where it stands, whatever the name order.
    TempTree inner;
    inner.write(QStringLiteral("src/s.xojo_code"), "x\n");
    QVERIFY(inner.link(inner.rootPath() + QStringLiteral("/src"), QStringLiteral("alias")));
    QCOMPARE(relativePaths(counting::findProjectFiles(inner.root())), QStringList{"src/s.xojo_code"});
}

void TestProjectScanner::pathsBeyondTheSystemLimitAreWalkedAndCounted()
{
    // Folders nested until the path is twice the system's limit (4096 on
    // Linux), a project file at the bottom.
    TempTree tree;
    const std::string name(200, 'd');
    int dir = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
    QVERIFY(dir >= 0);
    std::string relative;
    for (int depth = 0; depth < 45; ++depth) {
        QCOMPARE(::mkdirat(dir, name.c_str(), 0755), 0);
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(dir);
        QVERIFY(next >= 0);
        dir = next;
        relative += name + '/';
    }
    const int file = ::openat(dir, "deep.xojo_code", O_WRONLY | O_CREAT, 0644);
    QVERIFY(file >= 0);
    QCOMPARE(::write(file, "x = 1\n// c\n", 11), ssize_t(11));
    ::close(file);
    ::close(dir);

    const ScanResult r = counting::findProjectFiles(tree.root());
    QCOMPARE(r.status, ScanResult::Status::Completed);
    QCOMPARE(r.files.size(), std::size_t(1));
    QVERIFY(r.files[0].path.size() > 8192);
    QCOMPARE(r.files[0].relativePath, relative + "deep.xojo_code");
    const counting::FileOutcome out = counting::countFile(r.files[0].path);
    QCOMPARE(out.status, counting::FileOutcome::Status::Counted);
    QCOMPARE(out.counts.total(), 2);
    // QTemporaryDir cannot remove a tree this deep; rm can.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), counting::nativePath(tree.path(QString::fromStdString(name)))});
}

void TestProjectScanner::nameThatIsNotUtf8StillCounts()
{
    TempTree tree;
    const std::string raw = std::string("caf\xE9") + ".xojo_code"; // Latin-1 byte, not UTF-8
    const auto path = tree.root() / raw;
    tree.write(QStringLiteral("ok.xojo_code"), "x\n");
    {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        QVERIFY(f);
        std::fputs("x = 1\n", f);
        std::fclose(f);
    }
    const ScanResult r = counting::findProjectFiles(tree.root());
    QCOMPARE(r.files.size(), std::size_t(2));
    const auto it = std::find_if(r.files.begin(), r.files.end(), [&](const auto &f) { return f.path == path; });
    QVERIFY(it != r.files.end());
    // The name keeps its very bytes: the byte that is not UTF-8 is not
    // folded into U+FFFD, where another such name would look the same.
    QCOMPARE(it->name, raw);
    QCOMPARE(counting::readableUtf8(counting::nameFromBytes(it->name)), QByteArray("caf\xEF\xBF\xBD.xojo_code"));
}

// Counting opens a file the listing marked as regular without checking
// its type first: only files listed as regular, not reached through a
// link, carry the mark, with their folder's device.
void TestProjectScanner::listingMarksOnlyPlainRegularFiles()
{
    TempTree tree;
    tree.write(QStringLiteral("a.xojo_code"), "x\n");
    tree.write(QStringLiteral("sub/b.xojo_code"), "x\n");
    QVERIFY(tree.link(QStringLiteral("a.xojo_code"), QStringLiteral("c.xojo_code")));
    tree.write(QStringLiteral("elsewhere/d.xojo_code"), "x\n");
    const auto fifo = tree.path(QStringLiteral("e.xojo_code"));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    struct stat st {};
    QCOMPARE(::stat(tree.root().c_str(), &st), 0);
    const auto device = static_cast<std::uint64_t>(st.st_dev);

    const ScanResult r = counting::findProjectFiles(tree.root());
    QCOMPARE(r.status, ScanResult::Status::Completed);
    const struct {
        const char *path;
        bool regular;
    } expected[] = {
        {"a.xojo_code", true},
        {"c.xojo_code", false},  // a link
        {"e.xojo_code", false},  // a FIFO
        {"elsewhere/d.xojo_code", true},
        {"sub/b.xojo_code", true},
    };
    QCOMPARE(r.files.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const counting::ProjectFile &f = r.files[i];
        QCOMPARE(f.relativePath, std::string(expected[i].path));
        QCOMPARE(f.listed.regular, expected[i].regular);
        QCOMPARE(f.listed.device, expected[i].regular ? device : std::uint64_t(0));
    }
}

QTEST_GUILESS_MAIN(TestProjectScanner)
#include "test_project_scanner.moc"
