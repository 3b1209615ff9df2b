// The results report without a window: character counting, the column
// helpers, the width rules, the exact bytes of a small report on both
// builds, and writing the file, including failures that must leave an
// earlier file as it was.

#include "ui/QtText.h"
#include "ui/Flavor.h"
#include "core/walk/Pacer.h"
#include "core/walk/ProjectScanner.h"
#include "output/Summary.h"
#include "output/ReportFaults.h"
#include "output/ReportFile.h"
#include "output/ResultFormats.h"
#include "output/ReportLayout.h"
#include "support/SmallDisk.h"
#include "ui/WindowTexts.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

#if defined(Q_OS_UNIX)
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using counting::ResultRow;
using report::ColumnWidths;

// QFETCH and addColumn need these types registered with the meta-type system, or the data columns
// could not carry widths, row vectors or fault hooks.
Q_DECLARE_METATYPE(report::ColumnWidths)
Q_DECLARE_METATYPE(std::vector<counting::ResultRow>)
Q_DECLARE_METATYPE(report::ReportFaultHooks)

namespace {

// The output's text as Qt's strings, and back, for the comparisons below.
QString q(std::string_view text)
{
    // Report text is UTF-8 bytes in std::string; q turns it into a QString so expected values can
    // be written as Qt literals.
    return report::qtext(text);
}

// The reverse of q: feeds test text into the report API, which takes bytes.
std::string b(const QString &text)
{
    return counting::bytesOf(text);
}

// Converts each report line separately, so the list keeps one entry per line the report produced.
QStringList qlines(const report::Lines &lines)
{
    QStringList out;
    for (const std::string &line : lines)
        out << q(line);
    return out;
}

QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

// Builds a file row through countRow, as a run would; only code and comment are set, the other
// LineCounts fields keep their defaults.
ResultRow row(const QString &name, qint64 code, qint64 comment)
{
    counting::LineCounts c;
    c.code = code;
    c.comment = comment;
    return counting::countRow(b(name), c);
}

// lines is set to code + comment so the TOTAL row's last column matches what a file row shows,
// e.g. 128 + 17 = 145.
ResultRow total(qint64 code, qint64 comment)
{
    counting::RunTotals t;
    t.code = code;
    t.comment = comment;
    t.lines = code + comment;
    return counting::totalRow(t);
}

// Two files (one with an accent and an emoji in its name), the separator
// and the TOTAL row, as a run leaves them.
std::vector<ResultRow> smallTable()
{
    return {row(QStringLiteral("App.xojo_code"), 120, 15), row(QStringLiteral("Café 😀.xojo_code"), 8, 2),
            counting::separatorRow(), total(128, 17)};
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// QVERIFY in a void helper returns only from the helper; QTest still records the failure for the
// running test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Hidden and system entries are included, so leftover dot-prefixed temporary files show up in the
// comparisons.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Counts its ticks and asks to stop after a given number.
class CountingPacer final : public Pacer {
public:
    // The default of -1 means the pacer never asks to stop.
    explicit CountingPacer(qint64 stopAfter = -1) : m_stopAfter(stopAfter) {}
    // Returns true to keep going. With stopAfter 3 the first two ticks return true and the third
    // returns false, so the work stops on its third tick.
    bool tick() override
    {
        ++ticks;
        return m_stopAfter < 0 || ticks < m_stopAfter;
    }
    // Public so tests can read how many times the report code ticked.
    qint64 ticks = 0;

private:
    qint64 m_stopAfter;
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void characterCount_data();
    void characterCount();
    void csvFields_data();
    void csvFields();
    void padAndRepeat_data();
    void padAndRepeat();
    void columnWidths_data();
    void columnWidths();
    void tableLines();
    void goldenReport_data();
    void goldenReport();
    void reportWithoutFolder();
    void loopsTickThePacer();
    void generatedShowsDateAndTime();
    void savesAndReplaces();
    void failedSaveKeepsEarlierFile_data();
    void failedSaveKeepsEarlierFile();
    void systemErrorIsReported();
    void stoppedSaveWritesNothing();
    void controlCharactersAreShownVisibly_data();
    void controlCharactersAreShownVisibly();
    void hostileNamesCannotRewriteTheReport();
    void folderThatTakesNoNewFileKeepsEarlierFile();
    void fullDiskKeepsEarlierFile();
    void specialTargetsAreWrittenOrRefusedNeverReplaced_data();
    void specialTargetsAreWrittenOrRefusedNeverReplaced();
};

// Fields holding a comma, quote, LF or CR are wrapped in double quotes with inner quotes doubled.
// Fields starting with =, +, -, @, tab or CR get a leading apostrophe and are always quoted. A
// sign later in the field leaves it plain.
void TestReport::csvFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QStringLiteral("App.xojo_code") << QStringLiteral("App.xojo_code");
    QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
    QTest::newRow("quote") << QStringLiteral("a\"b") << QStringLiteral("\"a\"\"b\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
    QTest::newRow("bare CR inside") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
    QTest::newRow("formula") << QStringLiteral("=1+1") << QStringLiteral("\"'=1+1\"");
    QTest::newRow("plus") << QStringLiteral("+1") << QStringLiteral("\"'+1\"");
    QTest::newRow("minus") << QStringLiteral("-1") << QStringLiteral("\"'-1\"");
    QTest::newRow("at") << QStringLiteral("@A1") << QStringLiteral("\"'@A1\"");
    QTest::newRow("leading tab") << QStringLiteral("\tx") << QStringLiteral("\"'\tx\"");
    QTest::newRow("leading CR") << QStringLiteral("\rx") << QStringLiteral("\"'\rx\"");
    // The apostrophe is prefixed first and the quotes doubled after: =\"x\" becomes "'=""x""".
    QTest::newRow("formula with quotes") << QStringLiteral("=\"x\"") << QStringLiteral("\"'=\"\"x\"\"\"");
    QTest::newRow("sign later on") << QStringLiteral("a-1") << QStringLiteral("a-1");
}

void TestReport::csvFields()
{
    QFETCH(QString, field);
    QFETCH(QString, written);
    QCOMPARE(q(report::csvField(b(field))), written);
}

// characterCount counts Unicode code points in UTF-8, not bytes or UTF-16 units. An emoji counts
// once, and a combining accent counts as its own point.
void TestReport::characterCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");
    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("ascii") << QStringLiteral("abc") << qsizetype(3);
    QTest::newRow("accented letter") << QStringLiteral("Café") << qsizetype(4);
    QTest::newRow("emoji counts once") << QStringLiteral("a😀b") << qsizetype(3);
    QTest::newRow("two emoji") << QStringLiteral("😀😀") << qsizetype(2);
    QTest::newRow("combining accent is its own code point") << QStringLiteral("e\u0301") << qsizetype(2);
    // The lone surrogate, however bytesOf encodes it, counts as one character next to the x.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + u'x' << qsizetype(2);
}

void TestReport::characterCount()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    QCOMPARE(qsizetype(report::characterCount(b(text))), expected);
}

// PadRight pads to n code points but always adds at least one space and never cuts. RepeatChar
// repeats the whole text n times, and a count of zero or less gives the empty string.
void TestReport::padAndRepeat_data()
{
    QTest::addColumn<bool>("pad"); // false: RepeatChar
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pad 3 chars to 5: two spaces") << true << "abc" << qint64(5) << "abc  ";
    QTest::newRow("pad 3 chars to 3: one space") << true << "abc" << qint64(3) << "abc ";
    QTest::newRow("pad 3 chars to 1: one space, not cut") << true << "abc" << qint64(1) << "abc ";
    QTest::newRow("pad 3 chars to negative: one space") << true << "abc" << qint64(-7) << "abc ";
    QTest::newRow("pad empty to 0: one space") << true << "" << qint64(0) << " ";
    QTest::newRow("pad empty to 4") << true << "" << qint64(4) << "    ";
    QTest::newRow("pad emoji text by code points") << true << "a😀b" << qint64(5) << "a😀b  ";
    QTest::newRow("repeat count 0: empty") << false << "-" << qint64(0) << "";
    QTest::newRow("repeat negative count: empty") << false << "ab" << qint64(-3) << "";
    QTest::newRow("repeat two characters 3 times") << false << "ab" << qint64(3) << "ababab";
    QTest::newRow("repeat one hyphen 22 times") << false << "-" << qint64(22) << QString(22, u'-');
}

void TestReport::padAndRepeat()
{
    QFETCH(bool, pad);
    QFETCH(QString, text);
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    const std::string got = pad ? report::PadRight(b(text), n) : report::RepeatChar(b(text), n);
    QCOMPARE(q(got), expected);
    // Only when n exceeds the text's length does the padded result reach exactly n; otherwise a
    // single space is added, as the rows above show.
    if (pad && n > qint64(report::characterCount(b(text))))
        QCOMPARE(qint64(report::characterCount(got)), n);
}

// The start widths are {22, 12, 15, 13}. A column widens to its widest cell plus 2 only when that
// exceeds the start value. The header words are never measured.
void TestReport::columnWidths_data()
{
    QTest::addColumn<std::vector<ResultRow>>("rows");
    QTest::addColumn<ColumnWidths>("expected");
    const ColumnWidths start{22, 12, 15, 13};
    QTest::newRow("no rows: start values plus 2") << std::vector<ResultRow>{} << start;
    QTest::newRow("short cells: start values plus 2") << smallTable() << start;
    QTest::newRow("header words never count: 9-char name stays 22")
        << std::vector<ResultRow>{row(QStringLiteral("File Name"), 1, 1)} << start;
    // 20 letters plus ".xojo_code" make 30 characters; 30 + 2 = 32.
    QTest::newRow("30-character name widens column 1 to 32")
        << std::vector<ResultRow>{row(QStringLiteral("a"), 1, 1), row(QString(20, u'n') + ".xojo_code", 2, 3),
                                  counting::separatorRow(), total(3, 4)}
        << ColumnWidths{32, 12, 15, 13};
    // 12345678901 has 11 digits, so 11 + 2 = 13 for the code column. The total is the same
    // 11-digit number, and 13 equals that column's start width, so it stays.
    QTest::newRow("11-digit code count widens column 2 to 13")
        << std::vector<ResultRow>{row(QStringLiteral("big.xojo_code"), 12345678901, 0)} << ColumnWidths{22, 13, 15, 13};
    // 100000000000 has 12 digits, so the code column becomes 14. The total 100000000100 also has
    // 12 digits, giving 14; the comment count 100 leaves its column at 15.
    QTest::newRow("12-digit total widens column 4 to 14")
        << std::vector<ResultRow>{row(QStringLiteral("x"), 100000000000, 100)} << ColumnWidths{22, 14, 15, 14};
    // 19 letters and an emoji: 20 code points (21 UTF-16 units, 23 bytes).
    QTest::newRow("emoji name of 20 code points keeps 22")
        << std::vector<ResultRow>{row(QString(19, u'e') + QStringLiteral("😀"), 1, 1)} << start;
    // 25 emoji are 25 code points, so the column becomes 27, although the name is 50 UTF-16 units
    // and 100 bytes.
    QTest::newRow("name of 25 emoji widens column 1 to 27")
        << std::vector<ResultRow>{row(QStringLiteral("😀").repeated(25), 1, 1)} << ColumnWidths{27, 12, 15, 13};
    // A 21-character reason yields a first cell of 29 characters (31 - 2), so what errorRow adds
    // around the reason counts toward the width too.
    QTest::newRow("error row name counts like any other")
        << std::vector<ResultRow>{counting::errorRow(std::string(21, 'q'))} << ColumnWidths{31, 12, 15, 13};
}

void TestReport::columnWidths()
{
    QFETCH(std::vector<ResultRow>, rows);
    QFETCH(ColumnWidths, expected);
    const ColumnWidths got = report::columnWidths(rows);
    QCOMPARE(got, expected);
    const std::string rule = report::dashRule(got);
    // The dash rule spans all four widths, including the last column's.
    QCOMPARE(rule, std::string(static_cast<std::size_t>(expected[0] + expected[1] + expected[2] + expected[3]), '-'));
    // The header uses W1..W3; the last heading is never padded.
    const std::string header = report::headerLine(got);
    QVERIFY(header.ends_with("  Total Lines"));
    // The 11 is the length of "Total Lines". With the start widths this is 22 + 12 + 15 + 11 = 60,
    // matching tableLines.
    QCOMPARE(qint64(header.size()), expected[0] + expected[1] + expected[2] + 11);
    for (const ResultRow &r : rows) {
        const std::string line = report::rowLine(r.cells(), got);
        // Each row is the first three padded cells plus its last cell unpadded.
        QCOMPARE(qint64(report::characterCount(line)),
                 expected[0] + expected[1] + expected[2] + qint64(report::characterCount(r.cells().at(3))));
        // A name as wide as its column or wider still keeps one space before the counts.
        QVERIFY(line.starts_with(r.cells().at(0) + ' '));
    }
}

void TestReport::tableLines()
{
    const ColumnWidths w{22, 12, 15, 13};
    // Every heading is padded to its column width except the last.
    QCOMPARE(report::headerLine(w), std::string("File Name             Code Lines  Comment Lines  Total Lines"));
    QCOMPARE(report::headerLine(w).size(), std::size_t(60));
    // 62 = 22 + 12 + 15 + 13.
    QCOMPARE(report::dashRule(w), std::string(62, '-'));
    const std::string line = report::rowLine(row(QStringLiteral("Window1.xojo_"), 120, 15).cells(), w);
    QCOMPARE(line, std::string("Window1.xojo_         120         15             135"));
    // A total cell of "140" beside 120 and 15 comes out unchanged, so rowLine prints the cells it
    // is given and does not recompute the total; its length is 49 + 3 = 52.
    const std::string given = report::rowLine({"Window1.xojo_", "120", "15", "140"}, w);
    QCOMPARE(given, std::string("Window1.xojo_         120         15             140"));
    QCOMPARE(given.size(), std::size_t(52));
    // The separator row has only empty cells: three padded columns give 49 spaces, and the empty
    // last cell adds nothing.
    QCOMPARE(report::rowLine(counting::separatorRow().cells(), w), std::string(49, ' '));
}

void TestReport::goldenReport_data()
{
    QTest::addColumn<QString>("eol");
    // Each build's own terminator drives the whole golden comparison, so the same expected lines
    // are checked with LF and with CR LF.
    QTest::newRow("macOS build: LF") << Flavor::macOS().lineTerminator;
    QTest::newRow("Windows build: CR LF") << Flavor::windows().lineTerminator;
}

void TestReport::goldenReport()
{
    QFETCH(QString, eol);
    report::ReportInput input;
    input.rows = smallTable();
    counting::RunTotals totals{128, 17, 145};
    // The terminator is passed to the summary as well, so its internal line breaks follow the
    // build.
    input.summary = counting::completedSummary(2, totals, b(eol));
    input.projectFolder = std::filesystem::path("/home/ann/My Project");
    // A fixed generated text keeps the expected bytes reproducible.
    input.generated = "Friday, 1 March 2024 10:05:07 CET";
    input.lineTerminator = b(eol);

    // The accented emoji name has 16 code points, so six spaces pad it to 22; alignment is by code
    // points, which is why it looks shifted in UTF-16 editors.
    const QStringList expectedLines{
        "Tallywick - Code Line Counter Results",
        "=============================================",
        "Generated: Friday, 1 March 2024 10:05:07 CET",
        "Project Path: " + q(report::nativePath(*input.projectFolder)),
        "",
        "File Name             Code Lines  Comment Lines  Total Lines",
        "--------------------------------------------------------------",
        "App.xojo_code         120         15             135",
        "Café 😀.xojo_code      8           2              10",
        "                                                 ",
        "TOTAL                 128         17             145",
        "",
        "SUMMARY",
        "-------",
        "Analysis Complete!",
        "Files Processed: 2",
        "Total Code Lines: 128",
        "Total Comment Lines: 17",
        "Total Lines: 145",
    };
    QByteArray expected;
    for (const QString &l : expectedLines)
        expected += l.toUtf8() + eol.toUtf8();

    const std::optional<std::string> made = report::reportBytes(input);
    QVERIFY(made);
    const std::optional<QByteArray> bytes = QByteArray::fromStdString(*made);
    QCOMPARE(*bytes, expected);
    // No UTF-8 byte order mark is written.
    QVERIFY(!bytes->startsWith("\xEF\xBB\xBF"));
    // Every line break is the build's own terminator.
    QCOMPARE(bytes->count('\n'), expectedLines.size());
    if (eol == QLatin1String("\r\n"))
        QCOMPARE(bytes->count("\r\n"), expectedLines.size());
    else
        QCOMPARE(bytes->count('\r'), 0);

    // The same bytes reach the disk.
    TempTree tree;
    const QString path = tree.rootPath() + QStringLiteral("/Lines of Code.txt");
    // Saving goes through the same byte builder, so the file must match byte for byte.
    const report::SaveOutcome outcome = report::saveReport(counting::pathFromDisplay(path), input);
    QCOMPARE(outcome.status, report::SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), expected);
}

void TestReport::reportWithoutFolder()
{
    report::ReportInput input;
    input.rows = smallTable();
    input.summary = "one\ntwo";
    input.generated = "now";
    // Without projectFolder the "Project Path" line is left out, so the empty line and the header
    // move up to indexes 3 and 4.
    const std::optional<report::Lines> made = report::reportLines(input);
    QVERIFY(made);
    const std::optional<QStringList> lines = qlines(*made);
    QCOMPARE(lines->mid(0, 5), (QStringList{q(report::kReportTitle), QString(45, u'='), "Generated: now", "",
                                            "File Name             Code Lines  Comment Lines  Total Lines"}));
    for (const QString &l : *lines)
        QVERIFY(!l.startsWith(QLatin1String("Project Path")));
    // The summary is one line write, its own terminators kept.
    QCOMPARE(lines->constLast(), QStringLiteral("one\ntwo"));
    // With no lineTerminator set the lines end in LF, and the summary's own LF passes through
    // untouched.
    QVERIFY(report::reportBytes(input)->ends_with("-------\none\ntwo\n"));
}

// With 1000 rows, the width loop and the writing loop each tick once per row, for at least 2000
// ticks; saving adds one per written line, so at least 3000.
void TestReport::loopsTickThePacer()
{
    report::ReportInput input;
    for (int i = 0; i < 1000; ++i)
        input.rows.push_back(row(QStringLiteral("f%1.xojo_code").arg(i), i, 1));
    CountingPacer pacer;
    QVERIFY(report::reportLines(input, &pacer));
    // Once per row in the width loop and once per row in the writing loop.
    QVERIFY2(pacer.ticks >= 2000, qPrintable(QString::number(pacer.ticks)));
    // Writing the file ticks once per line as well.
    TempTree tree;
    CountingPacer savePacer;
    QCOMPARE(report::saveReport(counting::pathFromDisplay(tree.rootPath() + QStringLiteral("/r.txt")), input, &savePacer).status,
             report::SaveOutcome::Status::Saved);
    QVERIFY2(savePacer.ticks >= 3000, qPrintable(QString::number(savePacer.ticks)));
}

void TestReport::generatedShowsDateAndTime()
{
    // The window: the user's locale.
    const QDateTime when(QDate(2031, 7, 19), QTime(17, 42, 9));
    // The QDateTime overload follows the user's locale, so only the year and the minutes are
    // checked, not the wording.
    const QString text = report::generatedText(when);
    QVERIFY2(text.contains(QLatin1String("2031")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("42")), qPrintable(text));
    // One hour later gives a different text, so the time of day is shown and not only the date.
    QVERIFY(text != report::generatedText(when.addSecs(3600)));

    // The command line: the same words in every locale, in local time.
    const QByteArray zone = qgetenv("TZ");
    // TZ is forced to UTC and tzset re-reads it, so the local-time formatting is predictable. The
    // old value is put back afterwards, or removed if it was unset.
    qputenv("TZ", "UTC");
    ::tzset();
    const std::time_t moment = 1965894129; // 2032-04-18 09:42:09 UTC, a Sunday
    QCOMPARE(report::generatedText(moment), std::string("Sunday, 18 April 2032 09:42:09 UTC"));
    // Two hundred days later the weekday and date change while the time of day stays, so both
    // fields are computed.
    QCOMPARE(report::generatedText(moment + 86400 * 200), std::string("Thursday, 4 November 2032 09:42:09 UTC"));
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    ::tzset();
}


void TestReport::savesAndReplaces()
{
    TempTree tree;
    const QString path = tree.rootPath() + QStringLiteral("/Lines of Code.txt");
    // An earlier 5000-byte file is longer than the new report, so a save that did not fully
    // replace it would leave a tail behind.
    writeFile(path, QByteArray(5000, 'x'));
    report::ReportInput input;
    input.rows = smallTable();
    input.summary = "s";
    const report::SaveOutcome outcome = report::saveReport(counting::pathFromDisplay(path), input);
    QCOMPARE(outcome.status, report::SaveOutcome::Status::Saved);
    QCOMPARE(outcome.error, std::string());
    QCOMPARE(readAll(path), bytes(*report::reportBytes(input)));
    // Only the report remains, so no temporary file was left after a successful save.
    QCOMPARE(entries(tree.rootPath()), QStringList{"Lines of Code.txt"});

    // Temporary files an interrupted save left behind, one for every name
    // of a single repeated letter or digit: a save picks a new name each
    // time it tries, so it never stumbles over them, and leaves them be.
    QStringList stale;
    for (const char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789")) {
        const QString name = QStringLiteral(".Lines of Code.txt.") + QString(6, QLatin1Char(c));
        writeFile(tree.rootPath() + u'/' + name, "stale");
        stale << name;
    }
    for (int i = 0; i < 3; ++i) {
        input.summary = "again " + std::to_string(i);
        QCOMPARE(report::saveReport(counting::pathFromDisplay(path), input).status, report::SaveOutcome::Status::Saved);
        QCOMPARE(readAll(path), bytes(*report::reportBytes(input)));
    }
    // The folder minus the report must equal exactly the stale list: the saves neither removed
    // those files nor left new ones.
    QStringList left = entries(tree.rootPath());
    left.removeOne(QStringLiteral("Lines of Code.txt"));
    left.sort();
    stale.sort();
    QCOMPARE(left, stale);
}

// Three failure points, each tried with and without an earlier file, give six rows.
void TestReport::failedSaveKeepsEarlierFile_data()
{
    using Hooks = report::ReportFaultHooks;
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<Hooks>("hooks");
    const std::string message = "Injected failure";

    Hooks create; // no temporary file can be made
    create.createFile = [message](const std::string &) { return message; };
    Hooks writeAtLine6;
    writeAtLine6.writeLine = [message](const std::string &, std::int64_t line) {
        return line == 6 ? message : std::string();
    };
    Hooks commit;
    commit.commitFile = [message](const std::string &) { return message; };

    for (const bool earlier : {true, false}) {
        const char *tag = earlier ? "earlier file" : "no earlier file";
        QTest::addRow("create fails, %s", tag) << earlier << create;
        QTest::addRow("write fails part-way, %s", tag) << earlier << writeAtLine6;
        QTest::addRow("finishing fails, %s", tag) << earlier << commit;
    }
}

// The earlier content is 2000 CR LF lines, much longer than the new report, so any partial
// overwrite or truncation would show in the comparison.
void TestReport::failedSaveKeepsEarlierFile()
{
    QFETCH(bool, earlierFile);
    QFETCH(report::ReportFaultHooks, hooks);
    TempTree tree;
    const QString path = tree.rootPath() + QStringLiteral("/Lines of Code.txt");
    QByteArray before;
    for (int i = 0; i < 2000; ++i)
        before += "earlier report line " + QByteArray::number(i) + "\r\n";
    if (earlierFile)
        writeFile(path, before);

    report::ReportInput input;
    input.rows = smallTable();
    input.summary = "summary";
    report::SaveOutcome outcome;
    {
        // The hooks are active only inside this scope, so the checks below run without them.
        report::ScopedReportFaults faults(hooks);
        outcome = report::saveReport(counting::pathFromDisplay(path), input);
    }
    QCOMPARE(outcome.status, report::SaveOutcome::Status::Failed);
    QCOMPARE(outcome.error, std::string("Injected failure"));
    // saveErrorMessage puts "Error saving file: " and the reason first, then the given terminator,
    // then the path.
    QCOMPARE(report::saveErrorMessage(q(outcome.error), QStringLiteral("/x/r.txt"), QStringLiteral("\r\n")),
             QStringLiteral("Error saving file: Injected failure\r\n/x/r.txt"));
    if (earlierFile) {
        QCOMPARE(readAll(path), before);
        QCOMPARE(entries(tree.rootPath()), QStringList{"Lines of Code.txt"});
    } else {
        // With no earlier file the folder ends empty: no partial report and no temporary file.
        QCOMPARE(entries(tree.rootPath()), QStringList{});
    }
}

void TestReport::systemErrorIsReported()
{
    TempTree tree;
    const QString path = tree.rootPath() + QStringLiteral("/no such folder/Lines of Code.txt");
    report::ReportInput input;
    input.rows = smallTable();
    // The parent folder does not exist, so the save must fail with the system's reason rather than
    // create folders.
    const report::SaveOutcome outcome = report::saveReport(counting::pathFromDisplay(path), input);
    QCOMPARE(outcome.status, report::SaveOutcome::Status::Failed);
    QVERIFY2(!outcome.error.empty(), "the system's reason is passed on");
    QCOMPARE(entries(tree.rootPath()), QStringList{});
}

void TestReport::stoppedSaveWritesNothing()
{
    TempTree tree;
    const QString path = tree.rootPath() + QStringLiteral("/r.txt");
    writeFile(path, "keep");
    report::ReportInput input;
    input.rows = smallTable();
    // Stops while measuring, while laying out rows, and while writing lines.
    for (const qint64 stopAfter : {1, 3, 6, 12, 20}) {
        CountingPacer pacer(stopAfter);
        const report::SaveOutcome outcome = report::saveReport(counting::pathFromDisplay(path), input, &pacer);
        QCOMPARE(outcome.status, report::SaveOutcome::Status::Cancelled);
        // Every cancelled save leaves the earlier file untouched, and the final listing shows no
        // temporary file either.
        QCOMPARE(readAll(path), QByteArray("keep"));
    }
    QCOMPARE(entries(tree.rootPath()), QStringList{"r.txt"});
}

void TestReport::controlCharactersAreShownVisibly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("App.xojo_code") << QStringLiteral("App.xojo_code");
    QTest::newRow("LF and CR") << QStringLiteral("a\nb\rc") << QStringLiteral("a\\nb\\rc");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
    QTest::newRow("ESC sequence") << QStringLiteral("\x1b[2Jx") << QStringLiteral("\\x1b[2Jx");
    QTest::newRow("NUL, DEL and C1") << QString::fromUtf16(u"a\u0000b\u007fc\u0085d", 7)
                                     << QStringLiteral("a\\x00b\\x7fc\\x85d");
    QTest::newRow("line separator and bidi override") << QString::fromUtf16(u"a\u2028b\u202Ec")
                                                      << QStringLiteral("a\\u{2028}b\\u{202e}c");
    QTest::newRow("printable non-ASCII stays") << QStringLiteral("Größe 💬 \\ x") << QStringLiteral("Größe 💬 \\ x");
}

void TestReport::controlCharactersAreShownVisibly()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(q(report::visibleText(b(text))), shown);
}

void TestReport::hostileNamesCannotRewriteTheReport()
{
    // A name crafted to end its row and fake a TOTAL line and the summary.
    const QString fake = QStringLiteral("x.xojo_code\nTOTAL                   999999      0              999999\r\n"
                                        "\x1b[2JSUMMARY");
    report::ReportInput input;
    input.rows = {row(fake, 1, 0), row(QStringLiteral("b.xojo_code"), 2, 0)};
    input.rows.push_back(counting::separatorRow());
    input.rows.push_back(counting::totalRow({3, 0, 3}));
    input.summary = "one\ntwo";
    input.generated = "now";
    const QByteArray bytes = QByteArray::fromStdString(*report::reportBytes(input));
    // Neither ESC nor CR appears anywhere: the name's controls are escaped, and the default
    // terminator is LF.
    QVERIFY(!bytes.contains('\x1b'));
    QVERIFY(!bytes.contains('\r'));
    const QList<QByteArray> lines = bytes.split('\n');
    // Title, rule, generated, empty, header, dashes, 4 rows, empty,
    // SUMMARY, rule, two summary lines, and the empty rest after the end.
    QCOMPARE(lines.size(), 16);
    const QByteArray shownName = "x.xojo_code\\nTOTAL                   999999      0              999999\\r\\n\\x1b[2JSUMMARY";
    // The escaped name is the widest cell, so its column is the name's length plus 2, and exactly
    // two spaces precede the count.
    QVERIFY(lines.at(6).startsWith(shownName + "  1"));
    QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.contains("TOTAL"); }),
             2); // the shown name and the real row
    // The real TOTAL row keeps its own line, right after the separator.
    QVERIFY(lines.at(9).startsWith("TOTAL "));
    // Every row keeps the column layout: the counts start where the header's do.
    const qsizetype codeColumn = lines.at(4).indexOf("Code Lines");
    // Row 8 is the all-space separator and is skipped. Every other row has a space just before the
    // header's code column and a count starting exactly at it.
    for (int i = 6; i <= 9; ++i)
        QVERIFY2(i == 8 || (lines.at(i).at(codeColumn - 1) == ' ' && lines.at(i).at(codeColumn) != ' '),
                 lines.at(i).constData());
}

namespace {

// A report of many rows, larger than the room left on a full small disk.
report::ReportInput largeInput()
{
    // Two thousand rows make a report larger than the room left once the small disk is filled.
    report::ReportInput input;
    for (int i = 0; i < 2000; ++i)
        input.rows.push_back(row(QStringLiteral("File%1.xojo_code").arg(i), i, 1));
    input.summary = "summary";
    return input;
}

// A folder whose files may be changed but where no file may be added: no
// temporary file can be made, so the earlier report is written in place;
// nothing else appears in the folder. On a disk without room for the new
// report the save fails and the earlier report stays byte for byte.
// Returns what went wrong, or an empty string.
QString noNewFileScenario(const QString &folder, bool fullDisk)
{
    const QString path = folder + QStringLiteral("/Lines of Code.txt");
    const QByteArray before = readAll(path);
    // If the probe can be created the lock is not in force (for example when run as root), so the
    // scenario would prove nothing.
    QFile probe(folder + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly))
        return QStringLiteral("the locked folder still takes new files");

    // The full-disk case uses the large report so the write needs more room than is left;
    // otherwise the small table is enough.
    report::ReportInput input = fullDisk ? largeInput() : report::ReportInput();
    if (!fullDisk)
        input.rows = smallTable();
    const report::SaveOutcome outcome = report::saveReport(counting::pathFromDisplay(path), input);
    // Checked before the outcome, so both cases insist that nothing besides the report is left in
    // the folder.
    if (entries(folder) != QStringList{"Lines of Code.txt"})
        return QStringLiteral("other files were left in the folder: ") + entries(folder).join(u',');
    if (fullDisk) {
        if (outcome.status != report::SaveOutcome::Status::Failed || outcome.error != "No space left on device")
            return QStringLiteral("a full disk gave: ") + q(outcome.error);
        if (readAll(path) != before)
            return QStringLiteral("the earlier file changed on a full disk");
        return {};
    }
    if (outcome.status != report::SaveOutcome::Status::Saved)
        return QStringLiteral("the save failed: ") + q(outcome.error);
    // The earlier file is longer than this report, so an exact match also shows the in-place write
    // truncated it.
    if (readAll(path) != bytes(*report::reportBytes(input)))
        return QStringLiteral("the file does not hold the new report");
    return {};
}

// Runs the scenario as an unprivileged user (root ignores folder
// permissions) on a folder prepared by the caller and handed to that user.
QString asNobody(const QString &folder, bool fullDisk)
{
    constexpr uid_t kNobody = 65534;
    const QByteArray name = QFile::encodeName(folder);
    const QByteArray report = QFile::encodeName(folder + QStringLiteral("/Lines of Code.txt"));
    // The handover is done only when running as root; otherwise the files already belong to the
    // running user.
    if (::geteuid() == 0 && (::chown(name.constData(), kNobody, kNobody) != 0 || ::chown(report.constData(), kNobody, kNobody) != 0))
        return QStringLiteral("cannot hand the folder over");
    // The user switch happens in a forked child, so the test process keeps its own identity.
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("cannot fork");
    if (child == 0) {
        // Exit code 2 means the switch failed, and the parent turns it into "skip".
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        const QString problem = noNewFileScenario(folder, fullDisk);
        if (!problem.isEmpty())
            ::fprintf(stderr, "%s\n", qPrintable(problem));
        ::_exit(problem.isEmpty() ? 0 : 1);
    }
    int status = 0;
    // A child killed by a signal or never reaped counts as not ending, which is distinct from a
    // failed scenario.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return QStringLiteral("the scenario did not end");
    if (WEXITSTATUS(status) == 2)
        return QStringLiteral("skip");
    return WEXITSTATUS(status) == 0 ? QString() : QStringLiteral("the scenario failed (see above)");
}

// A folder holding an earlier report, locked against new files.
bool lockedFolder(const QString &folder, const QByteArray &before)
{
    if (!QDir().mkpath(folder))
        return false;
    writeFile(folder + QStringLiteral("/Lines of Code.txt"), before);
    // The owner and others get read and search but no write, so entries in the folder cannot be
    // added or removed, while the report file keeps its own write permission.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
}

} // namespace

void TestReport::folderThatTakesNoNewFileKeepsEarlierFile()
{
#if !defined(Q_OS_UNIX)
    QSKIP("folder permissions that forbid new files are a POSIX setting");
#else
    TempTree tree;
    const QString folder = tree.rootPath() + QStringLiteral("/locked");
    QVERIFY(lockedFolder(folder, QByteArray("earlier\n").repeated(3000)));
    // Others need search permission on the parent to reach the locked folder after the switch to
    // the unprivileged user.
    QFile::setPermissions(tree.rootPath(), QFile::permissions(tree.rootPath()) | QFile::ExeOther);
    const QString problem = asNobody(folder, false);
    // Write permission is given back so TempTree can remove the folder, whether or not the
    // scenario passed.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The skip check comes after the permissions are restored, so skipping never leaves a folder
    // that cannot be deleted.
    if (problem == QStringLiteral("skip"))
        QSKIP("cannot switch to an unprivileged user");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The same on a real disk without room for the new report: refused,
    // and the earlier report is as it was.
    SmallDisk disk(512);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString full = disk.path() + QStringLiteral("/locked");
    QVERIFY(lockedFolder(full, "an earlier report\n"));
    // The same search permission for others, here on the small disk's root.
    QFile::setPermissions(disk.path(), QFile::permissions(disk.path()) | QFile::ExeOther);
    QVERIFY(disk.fill());
    const QString fullProblem = asNobody(full, true);
    QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(fullProblem.isEmpty(), qPrintable(fullProblem));
    // Checked again from the parent, independent of the child's own report.
    QCOMPARE(readAll(full + QStringLiteral("/Lines of Code.txt")), QByteArray("an earlier report\n"));
#endif
}

void TestReport::fullDiskKeepsEarlierFile()
{
    // A real file system with no room left: the earlier report stays byte
    // for byte, no temporary file is left, and the reason is the system's.
    SmallDisk disk(512);
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    const QString path = disk.path() + QStringLiteral("/Lines of Code.txt");
    const QByteArray before = "an earlier report\n";
    writeFile(path, before);
    QVERIFY(disk.fill());

    const report::SaveOutcome outcome = report::saveReport(counting::pathFromDisplay(path), largeInput());
    QCOMPARE(outcome.status, report::SaveOutcome::Status::Failed);
    QCOMPARE(outcome.error, std::string("No space left on device"));
    QCOMPARE(readAll(path), before);
    // Only the filler and the report remain, so the failed save removed its temporary file.
    QCOMPARE(entries(disk.path()), (QStringList{"filler", "Lines of Code.txt"}));

    // With room again, the same save replaces the file.
    QVERIFY(QFile::remove(disk.path() + QStringLiteral("/filler")));
    QCOMPARE(report::saveReport(counting::pathFromDisplay(path), largeInput()).status, report::SaveOutcome::Status::Saved);
    QCOMPARE(readAll(path), bytes(*report::reportBytes(largeInput())));
}

void TestReport::specialTargetsAreWrittenOrRefusedNeverReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("reason");
    QTest::newRow("null device") << QStringLiteral("/dev/null") << true << QString();
    QTest::newRow("full device") << QStringLiteral("/dev/full") << false << QStringLiteral("No space left on device");
    QTest::newRow("FIFO with a reader") << QStringLiteral("fifo+reader") << true << QString();
    QTest::newRow("FIFO whose reader quits") << QStringLiteral("fifo+quitter") << false << QStringLiteral("Broken pipe");
    // A FIFO without a reader is refused with a message instead of blocking the save.
    QTest::newRow("FIFO nobody reads") << QStringLiteral("fifo") << false
                                       << QStringLiteral("no program is reading from the FIFO");
    QTest::newRow("folder") << QStringLiteral("folder") << false << QStringLiteral("Is a directory");
    QTest::newRow("socket") << QStringLiteral("socket") << false
                            << QStringLiteral("it is neither a regular file nor a device or FIFO that takes writes; "
                                              "it is not replaced");
    // A kernel pseudo-file is refused before any write.
    QTest::newRow("kernel pseudo-file") << QStringLiteral("/proc/version") << false
                                        << QStringLiteral("it is a file of a kernel pseudo file system, which is "
                                                          "not written to");
}

void TestReport::specialTargetsAreWrittenOrRefusedNeverReplaced()
{
    QFETCH(QString, kind);
    QFETCH(bool, saved);
    QFETCH(QString, reason);
    TempTree tree;
    QString target = kind;
    QByteArray received;
    std::thread reader;
    if (kind.startsWith(QLatin1String("fifo"))) {
        target = tree.rootPath() + QStringLiteral("/report.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        if (kind.contains(u'+')) {
            // Opening non-blocking lets the read end open before any writer exists; without it,
            // open would wait here for the save.
            const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(fd >= 0);
            const bool quits = kind.endsWith(QLatin1String("+quitter"));
            // The flag is cleared in the thread so reads block. A read of 0 before any data means
            // no writer yet, so the loop keeps waiting; after data it means the writer closed.
            reader = std::thread([fd, quits, &received] {
                ::fcntl(fd, F_SETFL, 0);
                char buf[4096];
                ssize_t n = 0;
                // Waits for a writer, then reads until it closes.
                for (;;) {
                    n = ::read(fd, buf, sizeof buf);
                    if (n > 0)
                        received.append(buf, n);
                    // The quitter closes after the first chunk, so the save's next write meets a
                    // broken pipe.
                    if (n > 0 && quits)
                        break; // gone after the first piece: the writer meets a broken pipe
                    if (n == 0 && !received.isEmpty())
                        break;
                    else if (n < 0)
                        break;
                }
                ::close(fd);
            });
        }
    } else if (kind == QLatin1String("folder")) {
        target = tree.mkdir(QStringLiteral("a folder")).c_str();
    } else if (kind == QLatin1String("socket")) {
        target = tree.rootPath() + QStringLiteral("/report.sock");
        // Binding creates the socket node in the folder; it stays after the descriptor is closed,
        // and nothing listens on it.
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, QFile::encodeName(target).constData(), sizeof addr.sun_path - 1);
        QCOMPARE(::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(s);
    }
    // The node's mode, inode and device number are recorded so they can be compared after the
    // save.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);

    const report::ReportInput input = largeInput();
    const report::SaveOutcome outcome = report::saveReport(counting::pathFromDisplay(target), input);
    // Joined before the checks, so received holds everything the reader got.
    if (reader.joinable())
        reader.join();
    QCOMPARE(outcome.status, saved ? report::SaveOutcome::Status::Saved : report::SaveOutcome::Status::Failed);
    QCOMPARE(q(outcome.error), reason);
    // Only with a steady reader is the full report expected on the other end.
    if (kind == QLatin1String("fifo+reader"))
        QCOMPARE(received, bytes(*report::reportBytes(input)));

    // The node is still what it was: nothing replaced it.
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    // An unchanged inode shows the node was written to in place or left alone, never swapped for a
    // new file by a rename.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
}

// Runs with a non-GUI application object.
QTEST_GUILESS_MAIN(TestReport)
#include "test_report.moc"
