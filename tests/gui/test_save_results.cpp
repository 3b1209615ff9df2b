// Save Results on the real main window: a real analysis of a small project,
// the save dialog and its filter, the report read back line by line on both
// builds, and the messages for no rows, cancelling and failures.

#include "ui/QtText.h"
#include "ui/Flavor.h"
#include "core/walk/ProjectScanner.h"
#include "ui/FileTypes.h"
#include "output/ReportFaults.h"
#include "output/ReportFile.h"
#include "support/FakeDialogs.h"
#include "support/GuiTestMain.h"
#include "support/SmallDisk.h"
#include "support/TempTree.h"
#include "ui/ResultsModel.h"
#include "ui/WinMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Lets a Flavor value be a QTest data column in the _data functions below.
Q_DECLARE_METATYPE(Flavor)

namespace {

// Returns an empty array when the file cannot be opened, so a missing report fails the isEmpty
// checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Lists names directly in the folder, hidden and system entries included, so a stray temporary
// file left next to the report would show up.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A project of three files with known counts.
void writeProject(const TempTree &tree)
{
    // Total Lines is code plus comment, 2 + 1 = 3 here, so the blank line and both tag lines are
    // left out of every column; readme.txt matches no counted type and gets no row.
    tree.write(QStringLiteral("project/App.xojo_code"),
               "#tag Class\n// app\nx = 1\ny = 2\n\n#tag EndClass\n");                  // code 2, comment 1
    tree.write(QStringLiteral("project/Windows/Window😀.xojo_window"), "' note\nz = 3\n"); // code 1, comment 1
    tree.write(QStringLiteral("project/Zed.xojo_code"), "a\nb\nc\n");                      // code 3
    tree.write(QStringLiteral("project/readme.txt"), "not counted\n");
}

} // namespace

// Each test runs on a fresh project and output folder from init, with queued fake dialog answers
// standing in for the user.
class TestSaveResults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainTextFileType();
    void init();
    void cleanup();
    void savesReport_data();
    void savesReport();
    void reportDescribesTheAnalysedRun_data();
    void reportDescribesTheAnalysedRun();
    void noRowsShowsMessageOnly();
    void cancelWritesNothing();
    void failureKeepsEarlierFile_data();
    void failureKeepsEarlierFile();
    void systemErrorIsShown();
    void fullDiskShowsErrorAndKeepsEarlierFile();
    void columnHelpersOnWindow();

private:
    // A window that has analysed the test project.
    WinMain *analysedWindow(const Flavor &flavor = Flavor::current());

    // Recreated for every test, so queued answers, recorded messages and recorded dialogs never
    // carry over between tests.
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<TempTree> m_tree;
    WinMain *m_window = nullptr;
};

// Every test starts with the three-file project written and an empty out folder for reports.
void TestSaveResults::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_tree = std::make_unique<TempTree>();
    QVERIFY(m_tree->isValid());
    writeProject(*m_tree);
    QVERIFY(QDir().mkpath(m_tree->rootPath() + QStringLiteral("/out")));
}

// Deletes the window before the temporary tree and fakes it was created against.
void TestSaveResults::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_tree.reset();
    m_dialogs.reset();
}

// Queues the project folder as the folder dialog's answer, so Select Folder consumes it and
// Analyze counts that project; the window goes in m_window, so cleanup deletes it.
WinMain *TestSaveResults::analysedWindow(const Flavor &flavor)
{
    m_window = new WinMain(flavor);
    m_window->show();
    m_dialogs->folderAnswers.enqueue(m_tree->rootPath() + QStringLiteral("/project"));
    m_window->btnSelectFolder()->click();
    m_window->btnAnalyze()->click();
    return m_window;
}

void TestSaveResults::savesReport_data()
{
    QTest::addColumn<Flavor>("flavor");
    QTest::newRow("macOS build") << Flavor::macOS();
    QTest::newRow("Windows build") << Flavor::windows();
}

void TestSaveResults::savesReport()
{
    QFETCH(Flavor, flavor);
    WinMain *win = analysedWindow(flavor);
    // Row indices 0 to 4; an empty list reports -1, as noRowsShowsMessageOnly checks.
    QCOMPARE(win->results()->lastRowIndex(), 4); // three files, separator, TOTAL
    QVERIFY(win->btnSaveResults()->isEnabled());

    const QString target = m_tree->rootPath() + QStringLiteral("/out/Lines of Code.txt");
    // The queued path is what the fake save dialog returns, as if the user chose it.
    m_dialogs->saveAnswers.enqueue(target);
    win->btnSaveResults()->click();

    QCOMPARE(m_dialogs->saveDialogs.size(), 1);
    QCOMPARE(m_dialogs->saveDialogs[0].title, QStringLiteral("Save Tallywick Results"));
    QCOMPARE(m_dialogs->saveDialogs[0].prompt, QStringLiteral("Lines of Code.txt"));
    QCOMPARE(m_dialogs->saveDialogs[0].filter, QStringLiteral("text/plain"));
    // The dialog receives the type name, and dialogNameFilter turns it into the filter with the
    // registered extensions.
    QCOMPARE(report::dialogNameFilter(m_dialogs->saveDialogs[0].filter), QStringLiteral("text/plain (*.txt *.text)"));
    // The success message shows the path in the platform's native form, joined to its heading by
    // the build's line terminator.
    const QString nativeTarget = counting::nativePath(counting::pathFromDisplay(target));
    QCOMPARE(m_dialogs->messages,
             QStringList{QStringLiteral("Results saved successfully to:") + flavor.lineTerminator + nativeTarget});
    // The save leaves every control as it was.
    QVERIFY(win->btnSaveResults()->isEnabled());
    QVERIFY(win->btnAnalyze()->isEnabled());
    QVERIFY(win->btnSelectFolder()->isEnabled());

    const QByteArray bytes = readAll(target);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    const QByteArray eol = flavor.lineTerminator.toUtf8();
    QVERIFY(bytes.endsWith(eol));
    // With LF endings no CR may appear; with CRLF, equal counts mean every LF is preceded by a CR.
    if (eol == "\n")
        QVERIFY(!bytes.contains('\r'));
    else
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    // Splitting on the terminator leaves an empty last piece because the file ends with one.
    QStringList lines = QString::fromUtf8(bytes).split(flavor.lineTerminator);
    QCOMPARE(lines.takeLast(), QString()); // after the final terminator

    const QString summary = win->lblSummary()->text();
    // The report's last five lines must equal the on-screen summary split the same way.
    const QStringList summaryLines = summary.split(flavor.lineTerminator);
    QCOMPARE(summaryLines.size(), 5);
    // Names are padded to 22 characters, counting the emoji as one, which is why the Window row
    // has 3 spaces where App.xojo_code has 9; the row between files and TOTAL is 49 spaces.
    const QStringList expected = QStringList{
        "Tallywick - Code Line Counter Results",
        "=============================================",
        lines.value(2), // checked below
        "Project Path: " + counting::nativePath(*win->selectedFolder()),
        "",
        "File Name             Code Lines  Comment Lines  Total Lines",
        "--------------------------------------------------------------",
        "App.xojo_code         2           1              3",
        "Window😀.xojo_window   1           1              2",
        "Zed.xojo_code         3           0              3",
        QString(49, u' '),
        "TOTAL                 6           2              8",
        "",
        "SUMMARY",
        "-------",
    } + summaryLines;
    QCOMPARE(lines, expected);
    // Only the timestamp line's shape is checked, since its value changes from run to run.
    QVERIFY(lines[2].startsWith(QLatin1String("Generated: ")));
    QVERIFY(lines[2].size() > 15);
    QVERIFY(lines[2].contains(QString::number(QDate::currentDate().year())));
    QCOMPARE(summaryLines[0], QStringLiteral("Analysis Complete!"));
    QCOMPARE(summaryLines[1], QStringLiteral("Files Processed: 3"));
    // Only the report is left in the folder, with no temporary or backup files.
    QCOMPARE(entries(m_tree->rootPath() + QStringLiteral("/out")), QStringList{"Lines of Code.txt"});

    // Saving again replaces the file.
    QFile::resize(target, 3);
    m_dialogs->saveAnswers.enqueue(target);
    win->btnSaveResults()->click();
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(readAll(target).size(), bytes.size());
}

void TestSaveResults::reportDescribesTheAnalysedRun_data()
{
    // Either way the folder selection changes after the analysis, but the report must still
    // describe the run that was analysed.
    QTest::addColumn<bool>("chooseAnother"); // or cancel the folder dialog
    QTest::newRow("another folder chosen, not analysed") << true;
    QTest::newRow("folder dialog cancelled") << false;
}

void TestSaveResults::reportDescribesTheAnalysedRun()
{
    QFETCH(bool, chooseAnother);
    WinMain *win = analysedWindow();
    const QString analysed = counting::nativePath(*win->selectedFolder());
    const QString eol = win->flavor().lineTerminator;
    const QStringList runSummary = win->lblSummary()->text().split(eol);
    QCOMPARE(runSummary.value(0), QStringLiteral("Analysis Complete!"));

    // The rows stay on screen; the folder and summary shown move on (or, on
    // cancel, the folder is forgotten).
    m_dialogs->folderAnswers.enqueue(chooseAnother ? counting::nativePath(m_tree->mkdir(QStringLiteral("other")))
                                                   : QString());
    win->btnSelectFolder()->click();
    // Cancelling clears the selected folder, while choosing another sets it.
    QCOMPARE(bool(win->selectedFolder()), chooseAnother);
    if (chooseAnother)
        QCOMPARE(win->lblSummary()->text(), QStringLiteral("Folder selected. Click 'Analyze Code' to begin counting lines."));
    // The analysed rows stay in the list whatever the folder dialog answered.
    QCOMPARE(win->results()->lastRowIndex(), 4);

    const QString target = m_tree->rootPath() + QStringLiteral("/out/report.text");
    m_dialogs->saveAnswers.enqueue(target);
    win->btnSaveResults()->click();
    QStringList lines = QString::fromUtf8(readAll(target)).split(eol);
    QCOMPARE(lines.takeLast(), QString());
    // One run throughout: its folder, its rows and its summary.
    QCOMPARE(lines.value(3), QStringLiteral("Project Path: ") + analysed);
    QCOMPARE(lines.mid(7, 5), (QStringList{
                                  "App.xojo_code         2           1              3",
                                  "Window😀.xojo_window   1           1              2",
                                  "Zed.xojo_code         3           0              3",
                                  QString(49, u' '),
                                  "TOTAL                 6           2              8",
                              }));
    // The summary written is the one captured right after the analysis, not the label's later
    // text.
    QCOMPARE(lines.mid(lines.size() - 5), runSummary);
}

void TestSaveResults::noRowsShowsMessageOnly()
{
    m_window = new WinMain();
    m_window->show();
    QCOMPARE(m_window->results()->lastRowIndex(), -1);
    // Called directly, with no earlier analysis, so the list has no rows.
    m_window->SaveResultsToFile();
    QCOMPARE(m_dialogs->messages, QStringList{"No results to save. Please analyze a project first."});
    QVERIFY(m_dialogs->saveDialogs.isEmpty());

    // After an analysis that found no files the list is empty too.
    m_dialogs->messages.clear();
    const std::filesystem::path empty = m_tree->mkdir(QStringLiteral("empty"));
    m_dialogs->folderAnswers.enqueue(counting::nativePath(empty));
    m_window->btnSelectFolder()->click();
    m_window->btnAnalyze()->click();
    QCOMPARE(m_window->results()->lastRowIndex(), -1);
    // This queued answer is never consumed: with no rows, no save dialog opens and nothing is
    // written.
    m_dialogs->saveAnswers.enqueue(m_tree->rootPath() + QStringLiteral("/out/x.txt"));
    m_window->SaveResultsToFile();
    QCOMPARE(m_dialogs->messages, QStringList{"No results to save. Please analyze a project first."});
    QVERIFY(m_dialogs->saveDialogs.isEmpty());
    QCOMPARE(entries(m_tree->rootPath() + QStringLiteral("/out")), QStringList{});
}

void TestSaveResults::cancelWritesNothing()
{
    WinMain *win = analysedWindow();
    m_dialogs->saveAnswers.enqueue(QString());
    win->btnSaveResults()->click();
    QCOMPARE(m_dialogs->saveDialogs.size(), 1);
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(entries(m_tree->rootPath() + QStringLiteral("/out")), QStringList{});
}

void TestSaveResults::failureKeepsEarlierFile_data()
{
    QTest::addColumn<report::ReportFaultHooks>("hooks");
    report::ReportFaultHooks create;
    create.createFile = [](const std::string &) { return std::string("Permission denied"); };
    report::ReportFaultHooks write;
    write.writeLine = [](const std::string &, std::int64_t line) {
        return line == 7 ? std::string("No space left on device") : std::string();
    };
    QTest::newRow("the file cannot be created") << create;
    QTest::newRow("a write fails part-way") << write;
}

void TestSaveResults::failureKeepsEarlierFile()
{
    QFETCH(report::ReportFaultHooks, hooks);
    WinMain *win = analysedWindow();
    const QString target = m_tree->rootPath() + QStringLiteral("/out/Lines of Code.txt");
    // 500 copies of an 18-byte line give 9000 bytes, so any truncation or partial overwrite of the
    // earlier file would change it.
    const QByteArray before = QByteArray("an earlier report\n").repeated(500);
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    m_dialogs->saveAnswers.enqueue(target);
    QString reason;
    {
        report::ScopedReportFaults faults(hooks);
        // Calls the chosen hook itself to learn the reason the window should report; the message
        // must carry that text unchanged.
        reason = QString::fromStdString(hooks.createFile ? hooks.createFile(counting::bytesOf(target))
                                                         : hooks.writeLine(counting::bytesOf(target), 7));
        // The click happens while the scoped hooks are installed; they are removed when the block
        // ends.
        win->btnSaveResults()->click();
    }
    QCOMPARE(m_dialogs->messages, QStringList{QStringLiteral("Error saving file: ") + reason
                                              + Flavor::current().lineTerminator + QDir::toNativeSeparators(target)});
    QCOMPARE(readAll(target), before);
    // The failed save leaves no partial or temporary file beside the kept one.
    QCOMPARE(entries(m_tree->rootPath() + QStringLiteral("/out")), QStringList{"Lines of Code.txt"});
    QVERIFY(win->btnSaveResults()->isEnabled());
}

void TestSaveResults::systemErrorIsShown()
{
    WinMain *win = analysedWindow();
    // The parent folder does not exist, so the system refuses the write and its own error text
    // follows the heading.
    m_dialogs->saveAnswers.enqueue(m_tree->rootPath() + QStringLiteral("/missing/Lines of Code.txt"));
    win->btnSaveResults()->click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    const QString message = m_dialogs->messages[0];
    QVERIFY2(message.startsWith(QLatin1String("Error saving file: ")), qPrintable(message));
    QVERIFY2(message.size() > QStringLiteral("Error saving file: ").size(), "the system's reason follows");
    // A failed save must not create the missing folder.
    QVERIFY(!QFile::exists(m_tree->rootPath() + QStringLiteral("/missing")));
}

void TestSaveResults::fullDiskShowsErrorAndKeepsEarlierFile()
{
    SmallDisk disk(256);
    // Skipped, with the reason given, where a small disk cannot be set up.
    if (!disk.isValid())
        QSKIP(qPrintable(disk.why()));
    WinMain *win = analysedWindow();
    const QString target = disk.path() + QStringLiteral("/Lines of Code.txt");
    const QByteArray before = "an earlier report\n";
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // With the disk filled, the new report cannot be written, so the earlier file must survive
    // unchanged.
    QVERIFY(disk.fill());
    m_dialogs->saveAnswers.enqueue(target);
    win->btnSaveResults()->click();
    QCOMPARE(m_dialogs->messages,
             QStringList{QStringLiteral("Error saving file: No space left on device")
                         + Flavor::current().lineTerminator + target});
    QCOMPARE(readAll(target), before);
    // Only the filler and the earlier report remain; nothing half-written is left behind.
    QCOMPARE(entries(disk.path()), (QStringList{"filler", "Lines of Code.txt"}));
}

void TestSaveResults::columnHelpersOnWindow()
{
    m_window = new WinMain();
    // At least one space is always appended, so a width of 1 on "abc" still gives "abc ", and the
    // emoji counts as one character toward the width.
    QCOMPARE(m_window->PadRight(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
    QCOMPARE(m_window->PadRight(QStringLiteral("abc"), 1), QStringLiteral("abc "));
    QCOMPARE(m_window->PadRight(QStringLiteral("😀"), 3), QStringLiteral("😀  "));
    QCOMPARE(m_window->RepeatChar(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    // A negative count gives an empty string.
    QCOMPARE(m_window->RepeatChar(QStringLiteral("-"), -1), QString());
}

void TestSaveResults::plainTextFileType()
{
    const report::FileType &text = FileTypeGroup1::Text();
    // Text() returns the same object on every call.
    QCOMPARE(&FileTypeGroup1::Text(), &text);
    QCOMPARE(text.name, QStringLiteral("text/plain"));
    QCOMPARE(text.extensions, QStringLiteral(".txt;.text"));
    QCOMPARE(text.mimeType, QString());
    QCOMPARE(text.macType, QStringLiteral("TEXT"));
    QCOMPARE(text.macCreator, QString());
    QCOMPARE(text.uniformTypeIdentifier, QStringLiteral("public.text"));
    QCOMPARE(text.conformsTo, QStringLiteral("public.data, public.content"));
    QVERIFY(text.imported);

    // Until Initialise runs, the type is not registered and its name passes through
    // dialogNameFilter unchanged.
    QVERIFY(!report::registeredFileType(QStringLiteral("text/plain")));
    QCOMPARE(report::dialogNameFilter(QStringLiteral("text/plain")), QStringLiteral("text/plain"));
    FileTypeGroup1::Initialise();
    QCOMPARE(QString(FileTypeGroup1::Text()), QStringLiteral("text/plain"));
    QCOMPARE(report::registeredFileType(QStringLiteral("text/plain")), text);
    // After registration the extensions ".txt;.text" become the patterns "*.txt *.text"; a name
    // that is not registered, such as an explicit filter, is still returned as given.
    QCOMPARE(report::dialogNameFilter(QStringLiteral("text/plain")), QStringLiteral("text/plain (*.txt *.text)"));
    QCOMPARE(report::dialogNameFilter(QStringLiteral("Images (*.png)")), QStringLiteral("Images (*.png)"));
}

TALLYWICK_GUI_TEST_MAIN(TestSaveResults)
#include "test_save_results.moc"
