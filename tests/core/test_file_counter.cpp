// Reading and counting one file: outcomes for every kind of file system
// entry, slice boundaries, and injected read failures.

#include "ui/QtText.h"
#include "core/walk/FaultInjection.h"
#include "core/run/FileCounter.h"
#include "core/walk/Pacer.h"
#include "support/TempTree.h"

#include <QFile>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using counting::FileOutcome;
using Status = counting::FileOutcome::Status;

// Registers Status as a metatype so it can be a QTest data column, as in the rows of
// listedFileChangedBeforeCountingAgreesWithCarefulPath_data.
Q_DECLARE_METATYPE(counting::FileOutcome::Status)

namespace {

// A view over the array's bytes, valid only while b is alive and unchanged.
std::string_view view(const QByteArray &b)
{
    return {b.constData(), static_cast<std::size_t>(b.size())};
}

// With stopAfter negative, tick always returns true. Otherwise the stopAfter-th call returns
// false: with stopAfter = 2, the first call makes ticks 1 and returns true, and the second makes
// ticks 2 and returns false.
class CountingPacer final : public Pacer {
public:
    int ticks = 0;
    int stopAfter = -1;
    bool tick() override { return stopAfter < 0 || ++ticks < stopAfter; }
};

} // namespace

class TestFileCounter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsRegularFiles_data();
    void countsRegularFiles();
    void outcomeForEntryKinds();
    void specialFilesFailAtOnce();
    void listedFileChangedBeforeCountingAgreesWithCarefulPath_data();
    void listedFileChangedBeforeCountingAgreesWithCarefulPath();
    void slicesAndLongLinesCountLikeWholeText();
    void initialBufferFollowsFileSize_data();
    void initialBufferFollowsFileSize();
    void filesAroundBufferSizesCountLikeWholeText_data();
    void filesAroundBufferSizesCountLikeWholeText();
    void fileThatGrowsAfterOpeningIsReadToItsEnd();
    void injectedFailures();
    void pacerCanStopALargeFile();
};

// Each row gives the file bytes and the expected code and comment counts.
void TestFileCounter::countsRegularFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<qint64>("comment");

    // The sample has eight lines, of which only three count as code and one as comment. The LF, CR
    // LF and BOM rows expect the same numbers, so line endings and a leading BOM must not change
    // the counts.
    const QByteArray lf = "#tag Module\nProtected Module Util\n  // helper\n  Sub A()\n    x = 1\n  End Sub\nEnd Module\n#tag EndModule\n";
    QTest::newRow("LF") << lf << 3LL << 1LL;
    QTest::newRow("CR LF") << QByteArray(lf).replace("\n", "\r\n") << 3LL << 1LL;
    QTest::newRow("BOM and CR LF") << "\xEF\xBB\xBF" + QByteArray(lf).replace("\n", "\r\n") << 3LL << 1LL;
    // Empty, blank-only and BOM-only files still give Counted, with zero lines.
    QTest::newRow("empty") << QByteArray() << 0LL << 0LL;
    QTest::newRow("blank only") << QByteArray("\n \n\t\t\n\r\n") << 0LL << 0LL;
    QTest::newRow("BOM only") << QByteArray("\xEF\xBB\xBF") << 0LL << 0LL;
    QTest::newRow("two bytes") << QByteArray("x\n") << 1LL << 0LL;
}

void TestFileCounter::countsRegularFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, code);
    QFETCH(qint64, comment);
    TempTree tree;
    const auto file = tree.write(QStringLiteral("a.xojo_code"), bytes);
    const FileOutcome out = counting::countFile(file);
    QCOMPARE(out.status, Status::Counted);
    QCOMPARE(out.counts.code, code);
    QCOMPARE(out.counts.comment, comment);
    // total() covers only code and comment: 4 for the eight-line sample.
    QCOMPARE(out.counts.total(), code + comment);
}

void TestFileCounter::outcomeForEntryKinds()
{
    TempTree tree;
    tree.write(QStringLiteral("real.xojo_code"), "x = 1\n");
    tree.mkdir(QStringLiteral("folder.xojo_code"));
    // tree.link(target, name) makes a symbolic link and reports whether that succeeded.
    QVERIFY(tree.link(QStringLiteral("real.xojo_code"), QStringLiteral("link.xojo_code")));
    QVERIFY(tree.link(QStringLiteral("missing-target"), QStringLiteral("dangling.xojo_code")));

    struct Case {
        const char *name;
        Status expected;
    } cases[] = {
        {"real.xojo_code", Status::Counted},
        {"link.xojo_code", Status::Counted},
        {"gone.xojo_code", Status::Vanished},
        {"dangling.xojo_code", Status::Vanished},
        {"folder.xojo_code", Status::Failed},
        {"real.xojo_code/below", Status::Vanished},
    };
    // A missing path, a dangling link and a path running through a regular file all give Vanished.
    // A folder gives Failed and must carry an error text.
    for (const Case &c : cases) {
        const FileOutcome out = counting::countFile(tree.path(QString::fromLatin1(c.name)));
        QVERIFY2(out.status == c.expected, c.name);
        if (c.expected == Status::Failed)
            QVERIFY2(!out.error.empty(), c.name);
    }
}

// Each special entry must give Failed with a message instead of hanging or reading without end.
void TestFileCounter::specialFilesFailAtOnce()
{
    TempTree tree;
    // A FIFO with no writer would block a plain open or read forever.
    const auto fifo = tree.path(QStringLiteral("pipe.xojo_code"));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    // A link to an endless device would never reach its end.
    QVERIFY(tree.link(QStringLiteral("/dev/zero"), QStringLiteral("zero.xojo_code")));
    // A socket cannot be opened as a file at all.
    const auto sock = tree.path(QStringLiteral("s.xojo_code"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sp = sock.string();
    // sun_path has a fixed size. A temporary path that does not fit, counting its terminating NUL,
    // cannot be bound, so the socket case is skipped.
    const bool haveSocket = sp.size() < sizeof(addr.sun_path);
    if (haveSocket) {
        // The copy includes the terminating NUL, which the size check above leaves room for.
        std::memcpy(addr.sun_path, sp.c_str(), sp.size() + 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    }

    // The socket entry exists only if bind succeeded.
    for (const auto &p : {fifo, tree.path(QStringLiteral("zero.xojo_code")), sock}) {
        if (p == sock && !haveSocket)
            continue;
        const FileOutcome out = counting::countFile(p);
        QCOMPARE(out.status, Status::Failed);
        QVERIFY(!out.error.empty());
    }
    ::close(fd);
}

// A file its folder listed as a regular file is opened at once; whatever
// took its place before it was counted must give the outcome the careful
// path (type checked first) gives.
void TestFileCounter::listedFileChangedBeforeCountingAgreesWithCarefulPath_data()
{
    // Each row names how f.xojo_code is replaced after listing, the expected status, and the exact
    // error text; an empty error text means none.
    QTest::addColumn<QString>("change");
    QTest::addColumn<Status>("expected");
    QTest::addColumn<QString>("error");
    QTest::newRow("unchanged") << "none" << Status::Counted << QString();
    QTest::newRow("now a link to a file") << "link" << Status::Counted << QString();
    QTest::newRow("now a dangling link") << "dangling" << Status::Vanished << QString();
    QTest::newRow("now a folder") << "folder" << Status::Failed << QStringLiteral("Is a folder");
    QTest::newRow("now a FIFO") << "fifo" << Status::Failed << QStringLiteral("Not a regular file");
    QTest::newRow("now a link to a device") << "device" << Status::Failed << QStringLiteral("Not a regular file");
    QTest::newRow("removed") << "removed" << Status::Vanished << QString();
    QTest::newRow("listed on another device") << "otherdevice" << Status::Counted << QString();
}

void TestFileCounter::listedFileChangedBeforeCountingAgreesWithCarefulPath()
{
    QFETCH(QString, change);
    QFETCH(Status, expected);
    QFETCH(QString, error);
    TempTree tree;
    tree.write(QStringLiteral("other.xojo_code"), "a = 1\nb = 2\n");
    const auto file = tree.write(QStringLiteral("f.xojo_code"), "x = 1\n");
    struct stat folder {};
    QCOMPARE(::stat(tree.root().c_str(), &folder), 0);
    // Marks f as listed as a regular file on the device that stat reports for the tree's root
    // folder.
    counting::ListedFile listed{true, static_cast<quint64>(folder.st_dev)};
    // Every change except none and otherdevice first removes the listed file, then puts the new
    // entry under the same name.
    if (change != QLatin1String("none") && change != QLatin1String("otherdevice"))
        QCOMPARE(::unlink(file.c_str()), 0);
    if (change == QLatin1String("link"))
        QVERIFY(tree.link(QStringLiteral("other.xojo_code"), QStringLiteral("f.xojo_code")));
    else if (change == QLatin1String("dangling"))
        QVERIFY(tree.link(QStringLiteral("nowhere"), QStringLiteral("f.xojo_code")));
    else if (change == QLatin1String("folder"))
        tree.mkdir(QStringLiteral("f.xojo_code"));
    else if (change == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
    else if (change == QLatin1String("device"))
        QVERIFY(tree.link(QStringLiteral("/dev/zero"), QStringLiteral("f.xojo_code")));
    else if (change == QLatin1String("otherdevice"))
        listed.device += 1;

    // The fast call uses the listing information and the careful call does not. Status, error text
    // and counts must all agree between them.
    const FileOutcome fast = counting::countFile(file, nullptr, nullptr, listed);
    const FileOutcome careful = counting::countFile(file);
    QCOMPARE(fast.status, expected);
    QCOMPARE(QString::fromStdString(fast.error), error);
    QCOMPARE(careful.status, fast.status);
    QCOMPARE(careful.error, fast.error);
    QCOMPARE(careful.counts, fast.counts);
    if (change == QLatin1String("link"))
        QCOMPARE(fast.counts.code, 2); // the file the link leads to
}

void TestFileCounter::slicesAndLongLinesCountLikeWholeText()
{
    // Lines of every class, cut by slice boundaries at every position within
    // a line, plus one line longer than a whole slice.
    QByteArray text = "\xEF\xBB\xBF#tag Class\r\n";
    // Seven lines cycled to push the text past three slices plus 12345 bytes. Their lengths vary,
    // so slice boundaries fall at different positions inside lines.
    const char *const lines[] = {"  x = 1\r\n", "// c\n", "\n", "End If\n", "' note\r\n", "Begin Window w\n", "y\n"};
    int i = 0;
    while (text.size() < qsizetype(3 * counting::kReadSliceBytes + 12345))
        text += lines[i++ % 7];
    // A comment line more than two slices long, then a line whose leading spaces alone exceed a
    // slice, then a final line with no LF.
    text += "' " + QByteArray(qsizetype(counting::kReadSliceBytes) * 2 + 17, 'z') + "\n";
    text += QByteArray(qsizetype(counting::kReadSliceBytes) + 5, ' ') + "End\n";
    text += "last line without LF";

    TempTree tree;
    const auto file = tree.write(QStringLiteral("big.xojo_code"), text);
    const FileOutcome out = counting::countFile(file);
    QCOMPARE(out.status, Status::Counted);
    // countText over the whole text in memory is the reference that the sliced reads must
    // reproduce.
    const auto whole = counting::countText(view(text));
    QCOMPARE(out.counts.code, whole.code);
    QCOMPARE(out.counts.comment, whole.comment);
    QCOMPARE(out.counts.blank, whole.blank);
    QCOMPARE(out.counts.structural, whole.structural);
    // Guards the sample itself, so that code, comment and structural lines are all really
    // exercised.
    QVERIFY(whole.code > 0 && whole.comment > 0 && whole.structural > 0);
}

void TestFileCounter::initialBufferFollowsFileSize_data()
{
    using counting::kMinBufferBytes;
    using counting::kReadSliceBytes;
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<qint64>("expected");
    const auto slice = qint64(kReadSliceBytes);
    const auto small = qint64(kMinBufferBytes);
    // Unknown size (-1) and anything from a slice up take one full slice. Below the minimum, the
    // minimum is used. From the minimum to just under a slice, the buffer is one byte more than
    // the file: the minimum gives minimum + 1, and slice − 1 gives slice.
    QTest::newRow("unknown size") << qint64(-1) << slice;
    QTest::newRow("empty") << qint64(0) << small;
    QTest::newRow("tiny") << qint64(100) << small;
    QTest::newRow("one under the minimum") << small - 1 << small;
    QTest::newRow("the minimum") << small << small + 1;
    QTest::newRow("two under a slice") << slice - 2 << slice - 1;
    QTest::newRow("one under a slice") << slice - 1 << slice;
    QTest::newRow("a slice") << slice << slice;
    QTest::newRow("huge") << (qint64(1) << 40) << slice;
}

void TestFileCounter::initialBufferFollowsFileSize()
{
    QFETCH(qint64, fileSize);
    QFETCH(qint64, expected);
    QCOMPARE(qint64(counting::initialBufferBytes(fileSize)), expected);
}

void TestFileCounter::filesAroundBufferSizesCountLikeWholeText_data()
{
    QTest::addColumn<qint64>("size");
    const auto slice = qint64(counting::kReadSliceBytes);
    const auto small = qint64(counting::kMinBufferBytes);
    // Sizes on both sides of the minimum buffer and of one slice, plus 1 and 3, which cut inside
    // the three-byte BOM or end right after it.
    for (const qint64 size : {qint64(1), qint64(3), small - 1, small, small + 1, slice - 1, slice, slice + 1})
        QTest::addRow("%lld bytes", static_cast<long long>(size)) << size;
}

void TestFileCounter::filesAroundBufferSizesCountLikeWholeText()
{
    // Exactly size bytes of mixed lines, cut wherever the size falls, with no
    // LF at the end: the first read fills the buffer to the file's last byte.
    QFETCH(qint64, size);
    QByteArray text = "\xEF\xBB\xBF";
    const char *const lines[] = {"x = 1\r\n", "// c\n", "\n", "End If\n", "' n\n", "Begin W w\n", "y\n"};
    for (int i = 0; text.size() < size; ++i)
        text += lines[i % 7];
    // Truncation may cut mid-line or mid-BOM. With size 1 only the first BOM byte remains.
    text.truncate(size);

    TempTree tree;
    const auto file = tree.write(QStringLiteral("f.xojo_code"), text);
    const FileOutcome out = counting::countFile(file);
    QCOMPARE(out.status, Status::Counted);
    QCOMPARE(out.counts, counting::countText(view(text)));
}

void TestFileCounter::fileThatGrowsAfterOpeningIsReadToItsEnd()
{
    // The buffer is sized from the size at opening; bytes added after that
    // are still read and counted.
    TempTree tree;
    const QByteArray first = "x = 1\n// c\n";
    const QByteArray added = QByteArray("y = 2\n").repeated(5000) + "' last";
    const auto file = tree.write(QStringLiteral("grows.xojo_code"), first);
    counting::FaultHooks hooks;
    bool appended = false;
    // At the first read (offset 0), the hook appends the extra text to the open file once;
    // appended records that the write completed.
    hooks.readFile = [&](const std::filesystem::path &p, std::int64_t offset) {
        if (offset == 0 && !appended) {
            QFile f(QString::fromStdString(p.string()));
            if (f.open(QIODevice::Append))
                appended = f.write(added) == added.size();
        }
        return std::string();
    };
    counting::ScopedFaults faults(std::move(hooks));
    const FileOutcome out = counting::countFile(file);
    QVERIFY(appended);
    QCOMPARE(out.status, Status::Counted);
    QCOMPARE(out.counts, counting::countText(view(first + added)));
    // 5001 code lines are "x = 1" plus 5000 copies of "y = 2". The two comments are "// c" and the
    // unterminated "' last".
    QCOMPARE(out.counts.code, 5001);
    QCOMPARE(out.counts.comment, 2);
}

void TestFileCounter::injectedFailures()
{
    TempTree tree;
    QByteArray text;
    // 300000 lines of 24 bytes, about 7.2 MB, enough to need more than one read. Each line counts
    // as code even with a trailing comment.
    for (int i = 0; i < 300000; ++i)
        text += "x = 1 // a line of code\n";
    const auto file = tree.write(QStringLiteral("big.xojo_code"), text);

    {
        // The first hook, which takes only the path, fails with "Permission denied", and that text
        // becomes the outcome's error unchanged.
        counting::ScopedFaults faults({[](const std::filesystem::path &) { return std::string("Permission denied"); },
                                       {},
                                       {}});
        const FileOutcome out = counting::countFile(file);
        QCOMPARE(out.status, Status::Failed);
        QCOMPARE(QString::fromStdString(out.error), QStringLiteral("Permission denied"));
    }
    {
        // The second slice fails: nothing of the first slice may survive.
        counting::ScopedFaults faults({{},
                                       [](const std::filesystem::path &, std::int64_t offset) {
                                           // Reads at offset 0 succeed and every later read fails.
                                           return offset > 0 ? std::string("Input/output error") : std::string();
                                       },
                                       {}});
        const FileOutcome out = counting::countFile(file);
        QCOMPARE(out.status, Status::Failed);
        QCOMPARE(QString::fromStdString(out.error), QStringLiteral("Input/output error"));
    }
    // Without hooks the same file counts normally again.
    const FileOutcome out = counting::countFile(file);
    QCOMPARE(out.status, Status::Counted);
    // Leaving the scopes removed the hooks, so the file counts in full.
    QCOMPARE(out.counts.code, 300000);
}

void TestFileCounter::pacerCanStopALargeFile()
{
    TempTree tree;
    // Four slices of bare LFs, so the count needs several reads and several ticks.
    const auto file = tree.write(QStringLiteral("big.xojo_code"), QByteArray(4 * counting::kReadSliceBytes, '\n'));
    CountingPacer pacer;
    pacer.stopAfter = 2;
    // stopAfter = 2 makes the second tick return false, which gives Cancelled. A pacer left at the
    // default of -1 never stops, so the same file is Counted.
    QCOMPARE(counting::countFile(file, &pacer).status, Status::Cancelled);
    CountingPacer patient;
    QCOMPARE(counting::countFile(file, &patient).status, Status::Counted);
}

QTEST_GUILESS_MAIN(TestFileCounter)
#include "test_file_counter.moc"
