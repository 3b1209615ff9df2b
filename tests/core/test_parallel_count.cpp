// Counting on worker threads: the outcomes must be those of counting one
// file after the other, in list order, and stopping must not hang.

#include "ui/QtText.h"
#include "core/walk/FaultInjection.h"
#include "core/run/FileCounter.h"
#include "core/walk/Pacer.h"
#include "core/run/ParallelCount.h"
#include "core/walk/ProjectScanner.h"
#include "support/TempTree.h"

#include <QTest>

#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

using counting::FileOutcome;

namespace {

// One string holds status and all four counts, so a single QCOMPARE shows every difference.
QString describe(const FileOutcome &o)
{
    return QStringLiteral("%1 code %2 comment %3 blank %4 structural %5")
        .arg(int(o.status))
        .arg(o.counts.code)
        .arg(o.counts.comment)
        .arg(o.counts.blank)
        .arg(o.counts.structural);
}

// The walk's result and the outcomes of the same run.
struct Counted {
    counting::ScanResult scan;
    std::vector<FileOutcome> outcomes;
};

// Walks and counts at once, as the command line does: each file goes to the
// counter as soon as the walk places it.
Counted countDuringWalk(const std::filesystem::path &root, unsigned threads, bool structure,
                        const std::function<void(std::size_t)> &onProgress = {})
{
    Counted out;
    // Members detail when structure is asked for, none otherwise.
    counting::OrderedCounter counter(threads, structure ? std::optional(counting::StructureDetail::Members) : std::nullopt);
    // Each file the walk finds goes to the counter through the callback while the walk is still
    // going.
    out.scan = counting::findProjectFiles(root, nullptr, {},
                                          [&](const counting::ProjectFile &f) { counter.add(f); });
    // Runs only after the walk has returned, so the counter has every file by then.
    out.outcomes = counting::takeOutcomes(counter, onProgress);
    return out;
}

// tick() returns true ticks - 1 times; with StopAfter(1), --m_left gives 0 at once, so the first
// tick returns false.
class StopAfter final : public Pacer {
public:
    explicit StopAfter(int ticks) : m_left(ticks) {}
    bool tick() override { return --m_left > 0; }

private:
    int m_left;
};

} // namespace

class TestParallelCount : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcomesMatchOneByOneCounting_data();
    void outcomesMatchOneByOneCounting();
    void stoppingReturnsAtOnce();
    void failuresOnWorkerThreadsBecomeErrorRows_data();
    void failuresOnWorkerThreadsBecomeErrorRows();
    void countingDuringTheWalkMatchesWalkThenCount_data();
    void countingDuringTheWalkMatchesWalkThenCount();
    void filesHandedOverSlowlyKeepTheirOrder();
    void rootThatCannotBeListedCountsNothing();
};

void TestParallelCount::outcomesMatchOneByOneCounting_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::newRow("one thread") << 1u;
    QTest::newRow("two threads") << 2u;
    QTest::newRow("eight threads") << 8u;
    QTest::newRow("one per core") << 0u;
}

void TestParallelCount::outcomesMatchOneByOneCounting()
{
    QFETCH(unsigned, threads);
    TempTree tree;
    // 300 files with 0 to 36 lines each, mixing comments, CRLF structural lines and code.
    for (int i = 0; i < 300; ++i) {
        QByteArray text;
        for (int l = 0; l < i % 37; ++l)
            text += (l % 3 == 0) ? "// c\n" : (l % 5 == 0) ? "End If\r\n" : "x = 1\n";
        // Files 7, 57, 107, 157, 207 and 257 become one line three read slices long with no LF
        // inside, so it spans slices, followed by a comment.
        if (i % 50 == 7)
            text = QByteArray(3 * counting::kReadSliceBytes, 'y') + "\n' tail";
        // Nine folders with zero-padded file names.
        tree.write(QStringLiteral("d%1/f%2.xojo_code").arg(i % 9).arg(i, 3, 10, QChar(u'0')), text);
    }
    // The FIFO is listed as a file too, making 301 rows.
    const auto fifo = tree.path(QStringLiteral("d1/pipe.xojo_code"));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const auto scan = counting::findProjectFiles(tree.root());
    QCOMPARE(scan.files.size(), std::size_t(301));
    // One file disappears after discovery.
    std::filesystem::remove(scan.files.at(42).path);

    std::size_t lastProgress = 0;
    // The callback keeps the last progress value, which must reach the number of files.
    const auto parallel = counting::countFiles(scan.files, threads, [&](std::size_t done) { lastProgress = done; });
    QCOMPARE(parallel.size(), scan.files.size());
    QCOMPARE(lastProgress, scan.files.size());
    for (std::size_t i = 0; i < scan.files.size(); ++i)
        QCOMPARE(describe(parallel[i]), describe(counting::countFile(scan.files[i].path)));
    // File 42 was removed after the walk, so its outcome is Vanished.
    QCOMPARE(parallel[42].status, FileOutcome::Status::Vanished);
    // At least one outcome must be Failed.
    QVERIFY(std::any_of(parallel.begin(), parallel.end(),
                        [](const FileOutcome &o) { return o.status == FileOutcome::Status::Failed; }));
}

void TestParallelCount::stoppingReturnsAtOnce()
{
    TempTree tree;
    // Files large enough that counting them all would take a while.
    for (int i = 0; i < 6; ++i)
        tree.write(QStringLiteral("big%1.xojo_code").arg(i), QByteArray(40 * counting::kReadSliceBytes, '\n'));
    const auto scan = counting::findProjectFiles(tree.root());
    {
        // Two workers over six files of 40 read slices each.
        counting::OrderedCounter counter(scan.files, 2);
        StopAfter pacer(1);
        // The pacer stops the wait for the first outcome at its first tick,
        // or the outcome was ready already; either way next() returns.
        const FileOutcome first = counter.next(&pacer);
        // Either status passes; what matters is that next() returned.
        QVERIFY(first.status == FileOutcome::Status::Cancelled || first.status == FileOutcome::Status::Counted);
    } // the destructor stops the workers mid-file and joins them
    // A new counter over the same files is drained with no pacer, so every file is counted in
    // full.
    counting::OrderedCounter drained(scan.files, 2);
    for (std::size_t i = 0; i < scan.files.size(); ++i)
        QCOMPARE(drained.next().counts.blank, qint64(40 * counting::kReadSliceBytes + 1));
    QCOMPARE(drained.next().status, FileOutcome::Status::Cancelled); // past the end
}

void TestParallelCount::failuresOnWorkerThreadsBecomeErrorRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("out of memory") << 0 << QStringLiteral("Out of memory");
    QTest::newRow("standard exception") << 1 << QStringLiteral("bad index");
    QTest::newRow("anything thrown") << 2 << QStringLiteral("Unexpected error");
}

void TestParallelCount::failuresOnWorkerThreadsBecomeErrorRows()
{
    // The read of one file throws on a worker thread, as an allocation
    // failure would; an exception escaping a thread would end the process.
    QFETCH(int, kind);
    QFETCH(QString, reason);
    TempTree tree;
    tree.write(QStringLiteral("a.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("b.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("c.xojo_code"), "x = 1\n");
    const auto scan = counting::findProjectFiles(tree.root());
    counting::FaultHooks hooks;
    // Only reads of b.xojo_code throw; the checks on a and c still expect their one line of code.
    hooks.readFile = [kind](const std::filesystem::path &path, std::int64_t) -> std::string {
        if (path.filename() != "b.xojo_code")
            return {};
        if (kind == 0)
            throw std::bad_alloc();
        if (kind == 1)
            throw std::out_of_range("bad index");
        // An int is not a std::exception, so this row expects the generic text.
        throw 42;
    };
    // The hooks stay installed while faults is in scope.
    counting::ScopedFaults faults(std::move(hooks));
    const auto outcomes = counting::countFiles(scan.files, 2);
    QCOMPARE(outcomes.size(), std::size_t(3));
    // The files around the failed one keep their counts and places.
    QCOMPARE(outcomes[0].counts.code, 1);
    QCOMPARE(outcomes[1].status, FileOutcome::Status::Failed);
    QCOMPARE(QString::fromStdString(outcomes[1].error), reason);
    QCOMPARE(outcomes[2].counts.code, 1);
}

void TestParallelCount::countingDuringTheWalkMatchesWalkThenCount_data()
{
    QTest::addColumn<unsigned>("threads");
    QTest::addColumn<bool>("structure");
    QTest::newRow("one thread") << 1u << false;
    QTest::newRow("two threads") << 2u << false;
    QTest::newRow("eight threads") << 8u << false;
    QTest::newRow("two threads, structure pass") << 2u << true;
}

// Counting that starts while the walk goes on must give the walk's rows in
// the walk's order, error rows of folders and files included, each with the
// outcome of counting it on its own.
void TestParallelCount::countingDuringTheWalkMatchesWalkThenCount()
{
    QFETCH(unsigned, threads);
    QFETCH(bool, structure);
    TempTree tree;
    for (int i = 0; i < 240; ++i) {
        // Each file is a class with one method and 0 to 22 body lines.
        QByteArray text = "#tag Class\nProtected Class C\n#tag Method, Flags = &h0\nSub M()\n";
        for (int l = 0; l < i % 23; ++l)
            text += (l % 4 == 0) ? "  // c\n" : (l % 7 == 0) ? "  If x Then\n" : "  x = 1\n";
        text += "End Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n";
        tree.write(QStringLiteral("d%1/e%2/f%3.xojo_code").arg(i % 7).arg(i % 3).arg(i, 3, 10, QChar(u'0')), text);
    }
    // Error rows in the middle of the list: a sub-folder that cannot be
    // listed and a FIFO that is not a regular file.
    tree.write(QStringLiteral("d3/locked/hidden.xojo_code"), "x = 1\n");
    // A FIFO in the middle of the tree, not a regular file.
    const auto fifo = tree.path(QStringLiteral("d2/e1/pipe.xojo_code"));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    counting::FaultHooks hooks;
    // Reports a listing failure for any folder named locked and an empty string for all others.
    hooks.listFolder = [](const std::filesystem::path &dir) {
        return dir.filename() == "locked" ? std::string("Permission denied") : std::string();
    };
    counting::ScopedFaults faults(std::move(hooks));

    // The walk alone, as the reference for rows and order.
    const auto scan = counting::findProjectFiles(tree.root());
    std::size_t lastDone = 0;
    std::size_t lastTotal = 0;
    Counted counted = countDuringWalk(tree.root(), threads, structure, [&](std::size_t done) {
        lastDone = done;
        lastTotal = counted.scan.files.size();
    });
    QCOMPARE(counted.scan.status, counting::ScanResult::Status::Completed);
    // 240 files, the locked folder's error row and the FIFO; hidden.xojo_code inside the locked
    // folder is not listed.
    QCOMPARE(counted.scan.files.size(), std::size_t(242));
    QCOMPARE(counted.scan.files.size(), scan.files.size());
    QCOMPARE(counted.outcomes.size(), scan.files.size());
    QCOMPARE(lastDone, scan.files.size());
    QCOMPARE(lastTotal, scan.files.size());
    int errorRows = 0;
    for (std::size_t i = 0; i < scan.files.size(); ++i) {
        QCOMPARE(counted.scan.files[i].relativePath, scan.files[i].relativePath);
        QCOMPARE(counted.scan.files[i].error, scan.files[i].error);
        // Each row is counted again on its own, in the same mode, for comparison.
        const FileOutcome alone = structure ? counting::countFileWithStructure(scan.files[i].path, std::string("f"))
                                            : counting::countEntry(scan.files[i]);
        const FileOutcome &during = counted.outcomes[i];
        // A row that already carries a walk error must come out Failed with that same text.
        if (!scan.files[i].error.empty()) {
            ++errorRows;
            QCOMPARE(during.status, FileOutcome::Status::Failed);
            QCOMPARE(during.error, scan.files[i].error);
            continue;
        }
        QCOMPARE(describe(during), describe(alone));
        QCOMPARE(during.error, alone.error);
        // Structure is present exactly when the structure pass is on and the file was counted.
        QCOMPARE(bool(during.structure), structure && during.status == FileOutcome::Status::Counted);
        if (during.structure) {
            QCOMPARE(during.structure->categories, alone.structure->categories);
            QCOMPARE(during.structure->members.size(), alone.structure->members.size());
            QCOMPARE(during.structure->members.front().complexity, alone.structure->members.front().complexity);
        }
    }
    // Only the locked folder carries a walk error; the FIFO does not.
    QCOMPARE(errorRows, 1);
    // The first folder row in the list is the locked one.
    QCOMPARE(scan.files[std::size_t(std::find_if(scan.files.begin(), scan.files.end(),
                                                 [](const counting::ProjectFile &f) { return f.folder; })
                                    - scan.files.begin())]
                 .relativePath,
             std::string("d3/locked"));
}

// Workers wait for files handed over one by one, and the outcomes keep the
// order the files were handed over in, however late each one comes.
void TestParallelCount::filesHandedOverSlowlyKeepTheirOrder()
{
    TempTree tree;
    std::vector<counting::ProjectFile> files;
    for (int i = 0; i < 12; ++i) {
        QByteArray text;
        for (int l = 0; l < i; ++l)
            text += "x = 1\n";
        counting::ProjectFile f;
        // write() returns the file's path.
        f.path = tree.write(QStringLiteral("f%1.xojo_code").arg(i), text).native();
        f.name = "f" + std::to_string(i) + ".xojo_code";
        // An error set before counting; file 5 must come out Failed with it although the file
        // exists.
        if (i == 5)
            f.error = "Permission denied";
        files.push_back(f);
    }
    // Two workers and no files yet; files arrive through add().
    counting::OrderedCounter counter(2);
    for (std::size_t i = 0; i < files.size(); ++i) {
        counter.add(files[i]);
        if (i % 4 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(15)); // workers run dry and wait
    }
    // After close() and waitUntilDone(), done() must equal all twelve files.
    counter.close();
    counter.waitUntilDone(nullptr);
    QCOMPARE(counter.done(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileOutcome o = counter.next();
        if (i == 5) {
            QCOMPARE(o.status, FileOutcome::Status::Failed);
            QCOMPARE(o.error, std::string("Permission denied"));
        } else {
            QCOMPARE(o.status, FileOutcome::Status::Counted);
            // File i holds i lines of "x = 1", so its code count is i.
            QCOMPARE(o.counts.code, qint64(i));
        }
    }
    QCOMPARE(counter.next().status, FileOutcome::Status::Cancelled); // past the end
}

void TestParallelCount::rootThatCannotBeListedCountsNothing()
{
    TempTree tree;
    // A path that does not exist.
    const Counted counted = countDuringWalk(tree.path(QStringLiteral("missing")), 2, false);
    QCOMPARE(counted.scan.status, counting::ScanResult::Status::FolderError);
    // The walk fails at the root and no outcomes come back.
    QVERIFY(counted.outcomes.empty());
}

QTEST_GUILESS_MAIN(TestParallelCount)
#include "test_parallel_count.moc"
