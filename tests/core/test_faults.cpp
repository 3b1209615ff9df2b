// The project changing under a run: files that vanish or turn into folders
// between discovery and counting, and folders that disappear or turn into
// files while the walk is under way. Each ends in the documented outcome and
// leaves the rest of the project counted.

#include "ui/QtText.h"
#include "core/run/FileCounter.h"
#include "core/walk/Pacer.h"
#include "core/walk/ProjectScanner.h"
#include "support/ScanHelpers.h"
#include "support/TempTree.h"

#include <QTest>

#include <functional>

namespace fs = std::filesystem;
using counting::FileOutcome;
using counting::ScanResult;

namespace {

// Runs an action on the first tick of a job.
class ActOnFirstTick final : public Pacer {
public:
    explicit ActOnFirstTick(std::function<void()> action) : m_action(std::move(action)) {}
    bool tick() override
    {
        if (m_action) {
            auto act = std::move(m_action);
            m_action = nullptr;
            act();
        }
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filesChangeBetweenDiscoveryAndCounting();
    void foldersChangeDuringTheWalk();
};

void TestFaults::filesChangeBetweenDiscoveryAndCounting()
{
    TempTree tree;
    tree.write(QStringLiteral("a.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("b.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("c.xojo_code"), "x = 1\n// c\n");
    const ScanResult scan = counting::findProjectFiles(tree.root());
    QCOMPARE(scan.files.size(), std::size_t(3));

    fs::remove(tree.path(QStringLiteral("a.xojo_code")));
    fs::remove(tree.path(QStringLiteral("b.xojo_code")));
    tree.mkdir(QStringLiteral("b.xojo_code"));

    QCOMPARE(counting::countFile(scan.files[0].path).status, FileOutcome::Status::Vanished);
    const FileOutcome b = counting::countFile(scan.files[1].path);
    QCOMPARE(b.status, FileOutcome::Status::Failed);
    QVERIFY(!b.error.empty());
    const FileOutcome c = counting::countFile(scan.files[2].path);
    QCOMPARE(c.status, FileOutcome::Status::Counted);
    QCOMPARE(c.counts.total(), 2);
}

void TestFaults::foldersChangeDuringTheWalk()
{
    TempTree tree;
    tree.write(QStringLiteral("a/one.xojo_code"), "x\n");
    tree.write(QStringLiteral("m/gone.xojo_code"), "x\n");
    tree.write(QStringLiteral("n/file-now.xojo_code"), "x\n");
    tree.write(QStringLiteral("z/last.xojo_code"), "x\n");

    // On the first step of the walk, "m" disappears and "n" becomes a file;
    // the walk takes both as empty and goes on.
    ActOnFirstTick pacer([&] {
        fs::remove_all(tree.path(QStringLiteral("m")));
        fs::remove_all(tree.path(QStringLiteral("n")));
        tree.write(QStringLiteral("n"), "not a folder any more");
    });
    const ScanResult r = counting::findProjectFiles(tree.root(), &pacer);
    QCOMPARE(r.status, ScanResult::Status::Completed);
    QCOMPARE(relativePaths(r), (QStringList{"a/one.xojo_code", "z/last.xojo_code"}));
}

QTEST_GUILESS_MAIN(TestFaults)
#include "test_faults.moc"
