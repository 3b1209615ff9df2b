// The main window on the offscreen platform, driven as a user would: through
// its buttons, the Return key and the fake dialogs.

#include "ui/QtText.h"
#include "core/walk/FaultInjection.h"
#include "support/FakeDialogs.h"
#include "support/GuiTestMain.h"
#include "support/TempTree.h"
#include "support/TestPaths.h"
#include "ui/ResultsModel.h"
#include "ui/WinInsights.h"
#include "ui/WinMain.h"
#include "ui/WinOtherFormats.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QFile>
#include <QTimer>

#include <memory>

#include <sys/stat.h>

// Registers Flavor with the meta-type system so it can serve as a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(Flavor)

namespace {

// Reads the first four columns of every model row as display strings, giving a plain table that
// tests compare with expected lists, separator and TOTAL rows included.
QList<QStringList> rowsOf(const WinMain &w)
{
    QList<QStringList> rows;
    const ResultsModel *m = w.results();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << m->data(m->index(r, c)).toString();
        rows << cells;
    }
    return rows;
}

// Owns one main window for a single test function and shows it on construction; unique_ptr deletes
// the window when the function returns, including the early return of a failed QCOMPARE.
struct Window {
    std::unique_ptr<WinMain> win;
    explicit Window(const Flavor &flavor = Flavor::current()) : win(std::make_unique<WinMain>(flavor))
    {
        win->show();
    }
    // Lets tests write w->member for WinMain calls, while w.win.get() gives the raw pointer that
    // the helpers take.
    WinMain *operator->() const { return win.get(); }
    // Makes it the active window, so that its keys reach it.
    bool activate() const
    {
        win->activateWindow();
        // Returns false if the window never becomes active, which callers turn into a failure with
        // QVERIFY.
        return QTest::qWaitForWindowActive(win.get());
    }
};

void addFlavours()
{
    // The column holds a Flavor object, which is why the meta-type declaration above is needed.
    QTest::addColumn<Flavor>("flavor");
    QTest::newRow("macOS build") << Flavor::macOS();
    QTest::newRow("Windows build") << Flavor::windows();
}

// Folder for a typical run: three project files, one of them nested, and
// files that must be left out.
void makeProject(const TempTree &tree)
{
    // The expected rows in analysisFillsListAndSummary give App 2 code lines and 1 comment line,
    // Util (with CR LF endings) 1 and 2, and Window1 1 code line.
    tree.write(QStringLiteral("App.xojo_code"), "#tag Class\nProtected Class App\n  // c\n  x = 1\nEnd Class\n#tag EndClass\n");
    tree.write(QStringLiteral("Sub/Util.xojo_code"), "' one\r\n' two\r\nReturn 1\r\n");
    tree.write(QStringLiteral("Window1.xojo_window"), "Begin DesktopWindow Window1\n  Width = 600\nEnd\n");
    // notes.txt and the .bak copy do not have project extensions and must not show up as rows.
    tree.write(QStringLiteral("notes.txt"), "x = 1\n");
    tree.write(QStringLiteral("App.xojo_code.bak"), "x = 1\n");
}

void chooseFolder(FakeDialogs &fake, WinMain *w, const QString &folder)
{
    // The answer is queued before the click because the fake folder dialog takes its reply from
    // the queue when the button opens it; an empty string acts as Cancel.
    fake.folderAnswers.enqueue(folder);
    QTest::mouseClick(w->btnSelectFolder(), Qt::LeftButton);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshWindow_data() { addFlavours(); }
    void freshWindow();
    void geometryFollowsAnchors_data();
    void geometryFollowsAnchors();
    void chooseAndCancelFolder();
    void analysisFillsListAndSummary_data() { addFlavours(); }
    void analysisFillsListAndSummary();
    void errorRowsAndCountsInSummary();
    void runWithNoProjectFiles();
    void unreadableSubFolderRowAndVanishedFolderMessage();
    void controlCharactersInNamesAreShownVisibly();
    void returnPressesAnalyzeOnlyWhileEnabled();
    void windowStaysLiveDuringRun();
    void shortcutsPressTheirButtons_data();
    void shortcutsPressTheirButtons();
    void escapeStopsRunKeepingCountedRows_data();
    void escapeStopsRunKeepingCountedRows();
    void fileRowsTellTheirPath();
    void otherFormatsAreToldOfAndShown();
    void closingQuitsWithExitCodeZero();
    void closingDuringRunStopsItAndQuits();
};

void TestMainWindow::freshWindow()
{
    QFETCH(Flavor, flavor);
    Window w(flavor);
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallywick - Code Line Counter"));
    QCOMPARE(w->contentSize(), QSize(800, 600));
    // Seven controls, matching the seven rectangles in geometryFollowsAnchors.
    QCOMPARE(w->controlCount(), 7);

    QVERIFY(w->btnSelectFolder()->isEnabled());
    QCOMPARE(w->btnSelectFolder()->text(), QStringLiteral("Select Project Folder"));
    QVERIFY(!w->btnAnalyze()->isEnabled());
    QCOMPARE(w->btnAnalyze()->text(), QStringLiteral("Analyze Code"));
    // Being the default button is what lets Return press Analyze, as
    // returnPressesAnalyzeOnlyWhileEnabled checks.
    QVERIFY(w->btnAnalyze()->isDefault());
    QVERIFY(!w->btnSaveResults()->isEnabled());
    QCOMPARE(w->btnSaveResults()->text(), QStringLiteral("Save Results"));
    QVERIFY(!w->txtSelectedPath()->isEnabled());
    QVERIFY(w->txtSelectedPath()->isReadOnly());
    QVERIFY(w->txtSelectedPath()->text().isEmpty());
    // The placeholder comes from the flavour, so it differs between the two data rows.
    QCOMPARE(w->txtSelectedPath()->placeholderText(), flavor.pathHint);
    QVERIFY(w->progressBar()->isHidden());
    QCOMPARE(w->progressBar()->maximum(), 100);
    QCOMPARE(w->lblSummary()->text(), QStringLiteral("Ready to analyze XOJO project files..."));

    QTableView *list = w->lstResults();
    QCOMPARE(list->model()->rowCount(), 0);
    // Grid lines appear only in the Windows build.
    QCOMPARE(list->showGrid(), flavor.kind == Flavor::Kind::Windows);
    const QStringList headings = {"File Name", "Code Lines", "Comment Lines", "Total Lines"};
    const int widths[] = {200, 100, 100, 100};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(list->model()->headerData(c, Qt::Horizontal).toString(), headings.at(c));
        QCOMPARE(list->columnWidth(c), widths[c]);
    }
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Colours fixed at creation, whatever the theme.
    QCOMPARE(w->txtSelectedPath()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    QCOMPARE(w->txtSelectedPath()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    QCOMPARE(w->lblSummary()->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
    // Bold design font everywhere but the list; every control skips Tab.
    for (int i = 0; i < w->controlCount(); ++i) {
        QWidget *c = w->control(i);
        // Only the results list has a non-bold font, so c != list gives the expected bold flag for
        // each control.
        QCOMPARE(c->font().bold(), c != list);
        QVERIFY(!(c->focusPolicy() & Qt::TabFocus));
        QVERIFY(c->toolTip().isEmpty());
    }
}

void TestMainWindow::geometryFollowsAnchors_data()
{
    QTest::addColumn<QSize>("content");
    QTest::addColumn<QList<QRect>>("expected");
    // Right-anchored controls grow with the width: the second is 590 wide at 800 and 290 at 500,
    // always the width minus 210. The sixth grows with the height (600 - 250 = 350, 400 - 250 =
    // 150), and the seventh keeps a height of 80 and sits at y = height - 110.
    QTest::newRow("design size 800 x 600")
        << QSize(800, 600)
        << QList<QRect>{{20, 20, 150, 30}, {190, 20, 590, 30}, {20, 70, 120, 30}, {160, 70, 120, 30},
                        {300, 75, 480, 20}, {20, 120, 760, 350}, {20, 490, 760, 80}};
    QTest::newRow("minimum 500 x 400")
        << QSize(500, 400)
        << QList<QRect>{{20, 20, 150, 30}, {190, 20, 290, 30}, {20, 70, 120, 30}, {160, 70, 120, 30},
                        {300, 75, 180, 20}, {20, 120, 460, 150}, {20, 290, 460, 80}};
    // Requests below 500 x 400 are clamped, so this row expects exactly the rectangles of the
    // minimum row.
    QTest::newRow("smaller than minimum stays at minimum")
        << QSize(300, 200)
        << QList<QRect>{{20, 20, 150, 30}, {190, 20, 290, 30}, {20, 70, 120, 30}, {160, 70, 120, 30},
                        {300, 75, 180, 20}, {20, 120, 460, 150}, {20, 290, 460, 80}};
    QTest::newRow("larger 1000 x 700")
        << QSize(1000, 700)
        << QList<QRect>{{20, 20, 150, 30}, {190, 20, 790, 30}, {20, 70, 120, 30}, {160, 70, 120, 30},
                        {300, 75, 680, 20}, {20, 120, 960, 450}, {20, 590, 960, 80}};
}

void TestMainWindow::geometryFollowsAnchors()
{
    QFETCH(QSize, content);
    QFETCH(QList<QRect>, expected);
    Window w;
    w->resizeContent(content);
    // Retries until the resize has taken effect; the width is never below the 500 minimum once it
    // has.
    QTRY_VERIFY(w->contentSize().width() >= 500);
    // expandedTo raises each dimension to at least 500 x 400, so 300 x 200 becomes 500 x 400 while
    // 1000 x 700 is unchanged.
    QCOMPARE(w->contentSize(), content.expandedTo(QSize(500, 400)));
    for (int i = 0; i < 7; ++i)
        QCOMPARE(w->control(i)->geometry(), expected.at(i));
}

void TestMainWindow::chooseAndCancelFolder()
{
    FakeDialogs fake;
    TempTree tree;
    makeProject(tree);
    Window w;

    // Cancelling on first use changes nothing.
    chooseFolder(fake, w.win.get(), QString());
    QCOMPARE(fake.folderDialogs.size(), 1);
    QCOMPARE(fake.folderDialogs.at(0).title, QStringLiteral("Select XOJO Project Directory"));
    QCOMPARE(fake.folderDialogs.at(0).prompt, QStringLiteral("Choose the folder containing your XOJO project files:"));
    // The cancelled dialog leaves no folder chosen and the screen untouched.
    QVERIFY(!w->selectedFolder());
    QVERIFY(w->txtSelectedPath()->text().isEmpty());
    QVERIFY(!w->btnAnalyze()->isEnabled());
    QCOMPARE(w->lblSummary()->text(), QStringLiteral("Ready to analyze XOJO project files..."));

    chooseFolder(fake, w.win.get(), tree.rootPath());
    QVERIFY(w->selectedFolder());
    // The field shows native separators, so on Windows the root path appears with backslashes.
    QCOMPARE(w->txtSelectedPath()->text(), QDir::toNativeSeparators(tree.rootPath()));
    QVERIFY(w->btnAnalyze()->isEnabled());
    QVERIFY(!w->btnSaveResults()->isEnabled());
    QCOMPARE(w->lblSummary()->text(), QStringLiteral("Folder selected. Click 'Analyze Code' to begin counting lines."));

    // A later cancel drops the choice but leaves the screen as it was, and
    // Analyze then does nothing at all.
    chooseFolder(fake, w.win.get(), QString());
    // The choice is dropped, but the path text and the enabled Analyze button remain from before.
    QVERIFY(!w->selectedFolder());
    QCOMPARE(w->txtSelectedPath()->text(), QDir::toNativeSeparators(tree.rootPath()));
    QVERIFY(w->btnAnalyze()->isEnabled());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    // Analyze with no folder chosen adds no rows, never shows the progress bar and leaves the
    // summary as it was.
    QCOMPARE(w->results()->rowCount(), 0);
    QVERIFY(w->progressBar()->isHidden());
    QVERIFY(w->btnSelectFolder()->isEnabled());
    QVERIFY(!w->txtSelectedPath()->isEnabled());
    QCOMPARE(w->lblSummary()->text(), QStringLiteral("Folder selected. Click 'Analyze Code' to begin counting lines."));
}

void TestMainWindow::analysisFillsListAndSummary()
{
    QFETCH(Flavor, flavor);
    FakeDialogs fake;
    TempTree tree;
    makeProject(tree);
    Window w(flavor);
    QList<double> progress;
    // Records every real-valued progress update so the exact sequence can be compared after the
    // run.
    connect(w->progressBar(), &RealProgressBar::realValueChanged, this, [&](double v) { progress << v; });

    chooseFolder(fake, w.win.get(), tree.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);

    // One row per project file, the nested one shown by its bare name, then an empty separator
    // row, then TOTAL summing each column: 2 + 1 + 1 = 4 code, 1 + 2 + 0 = 3 comment, 3 + 3 + 1 =
    // 7 lines.
    const QList<QStringList> expected = {
        {"App.xojo_code", "2", "1", "3"},
        {"Util.xojo_code", "1", "2", "3"},
        {"Window1.xojo_window", "1", "0", "1"},
        {"", "", "", ""},
        {"TOTAL", "4", "3", "7"},
    };
    QCOMPARE(rowsOf(*w.win), expected);
    const QModelIndexList selected = w->lstResults()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // After a run the TOTAL row, index 4, is the selected row.
    QCOMPARE(selected.at(0).row(), 4);

    const QString eol = flavor.lineTerminator;
    // The summary lines are joined by the flavour's terminator: LF for macOS, CR LF for Windows.
    QCOMPARE(w->lblSummary()->text(), QStringLiteral("Analysis Complete!") + eol + QStringLiteral("Files Processed: 3") + eol
                                          + QStringLiteral("Total Code Lines: 4") + eol
                                          + QStringLiteral("Total Comment Lines: 3") + eol + QStringLiteral("Total Lines: 7"));
    // Progress starts at 0 and rises by 100/3 after each of the three files, ending at exactly
    // 100; QCOMPARE on doubles compares fuzzily, so 100.0 / 3.0 matches.
    QCOMPARE(progress.size(), 4);
    QCOMPARE(progress.at(0), 0.0);
    QCOMPARE(progress.at(1), 100.0 / 3.0);
    QCOMPARE(progress.at(2), 200.0 / 3.0);
    QCOMPARE(progress.at(3), 100.0);

    // Every control on again, the path field still read-only; bar hidden.
    for (int i = 0; i < w->controlCount(); ++i)
        QVERIFY2(w->control(i)->isEnabled(), qPrintable(w->control(i)->objectName()));
    QVERIFY(w->txtSelectedPath()->isReadOnly());
    QVERIFY(w->progressBar()->isHidden());
    QVERIFY(fake.messages.isEmpty());

    // A second run over the same folder gives the same rows, not more.
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    // The rows are replaced on each run, not appended to.
    QCOMPARE(rowsOf(*w.win), expected);
}

void TestMainWindow::errorRowsAndCountsInSummary()
{
    FakeDialogs fake;
    TempTree tree;
    tree.write(QStringLiteral("a.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("b.xojo_code"), "y = 2\n// c\n");
    // A FIFO named like a project file; the expected rows show it as an error, and the run still
    // completes.
    const auto fifo = tree.path(QStringLiteral("c.xojo_code"));
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const auto b = tree.path(QStringLiteral("b.xojo_code"));
    // ScopedFaults takes three hooks; the first returns a message for the one path it should fail,
    // here only b, and an empty string for every other path; the other two hooks are left empty.
    counting::ScopedFaults faults({[b](const std::filesystem::path &p) {
                                       return p == b ? std::string("Input/output error") : std::string();
                                   },
                                   {},
                                   {}});
    Window w;
    chooseFolder(fake, w.win.get(), tree.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    // Error rows append "(Error)" to the name and show zero counts, so TOTAL holds only a's single
    // line.
    const QList<QStringList> expected = {
        {"a.xojo_code", "1", "0", "1"},
        {"b.xojo_code (Error)", "0", "0", "0"},
        {"c.xojo_code (Error)", "0", "0", "0"},
        {"", "", "", ""},
        {"TOTAL", "1", "0", "1"},
    };
    QCOMPARE(rowsOf(*w.win), expected);
    // Files Processed counts the two error files too: 3, not 1.
    QVERIFY(w->lblSummary()->text().contains(QStringLiteral("Files Processed: 3")));
    QVERIFY(fake.messages.isEmpty());
}

void TestMainWindow::runWithNoProjectFiles()
{
    FakeDialogs fake;
    TempTree full;
    makeProject(full);
    TempTree empty;
    empty.write(QStringLiteral("readme.txt"), "x\n");
    Window w;
    chooseFolder(fake, w.win.get(), full.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    // Three file rows, the separator and TOTAL.
    QCOMPARE(w->results()->rowCount(), 5);

    // The earlier rows go; the no-files text shows; everything is enabled.
    chooseFolder(fake, w.win.get(), empty.rootPath());
    QCOMPARE(w->results()->rowCount(), 5); // choosing alone keeps the rows
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    // A run that finds no project files clears the earlier rows and adds neither separator nor
    // TOTAL.
    QCOMPARE(w->results()->rowCount(), 0);
    QCOMPARE(w->lblSummary()->text(), QStringLiteral("No XOJO files found in the selected directory."));
    for (int i = 0; i < w->controlCount(); ++i)
        QVERIFY(w->control(i)->isEnabled());
    QVERIFY(w->progressBar()->isHidden());
    QVERIFY(fake.messages.isEmpty());
}

void TestMainWindow::unreadableSubFolderRowAndVanishedFolderMessage()
{
    FakeDialogs fake;
    TempTree tree;
    makeProject(tree);
    const auto sub = tree.path(QStringLiteral("Sub"));
    // The third hook fails listing of a directory; only Sub gets a message.
    counting::ScopedFaults faults({{}, {}, [sub](const std::filesystem::path &dir) {
                                       return dir == sub ? std::string("Permission denied") : std::string();
                                   }});
    Window w;
    chooseFolder(fake, w.win.get(), tree.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);

    // A sub-folder that cannot be listed is an error row where it stands;
    // the rest is counted and the run completes without a message box.
    QVERIFY(fake.messages.isEmpty());
    // Sub's file is replaced by one "Sub (Error)" row, so there are still five rows; TOTAL loses
    // Util's 1 code and 2 comment lines, giving 3, 1 and 4.
    QCOMPARE(w->results()->rowCount(), 5);
    QCOMPARE(w->results()->row(0).name, std::string("App.xojo_code"));
    QCOMPARE(w->results()->row(1).cells(), (std::array<std::string, 4>{"Sub (Error)", "0", "0", "0"}));
    QCOMPARE(w->results()->row(2).name, std::string("Window1.xojo_window"));
    QCOMPARE(w->results()->row(4).cells(), (std::array<std::string, 4>{"TOTAL", "3", "1", "4"}));
    QVERIFY(w->lblSummary()->text().startsWith(QStringLiteral("Analysis Complete!")));
    // App, the Sub error row and Window1 make the three files processed.
    QVERIFY(w->lblSummary()->text().contains(QStringLiteral("Files Processed: 3")));

    // The chosen folder deleted before Analyze: a message naming it and the
    // reason, not "no project files".
    TempTree gone;
    // A folder inside a fresh temporary tree, removed after it is chosen, so that Analyze meets a
    // folder that no longer exists.
    const QString gonePath = gone.rootPath() + QStringLiteral("/project");
    gone.mkdir(QStringLiteral("project"));
    chooseFolder(fake, w.win.get(), gonePath);
    // remove returns true only if something was removed, which confirms the folder existed when it
    // was chosen.
    QVERIFY(std::filesystem::remove(gone.path(QStringLiteral("project"))));
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    QCOMPARE(fake.messages.size(), 1);
    QVERIFY(fake.messages.at(0).contains(QDir::toNativeSeparators(gonePath)));
    QVERIFY(fake.messages.at(0).contains(QStringLiteral("No such file or directory")));
    QVERIFY(w->lblSummary()->text() != QStringLiteral("No XOJO files found in the selected directory."));
    // The reason reaches both the message box and the summary.
    QVERIFY(w->lblSummary()->text().contains(QStringLiteral("No such file or directory")));
    QCOMPARE(w->results()->rowCount(), 0);
    for (int i = 0; i < w->controlCount(); ++i)
        QVERIFY(w->control(i)->isEnabled());
    QVERIFY(w->progressBar()->isHidden());
    QVERIFY(!w->isAnalyzing());
}

void TestMainWindow::controlCharactersInNamesAreShownVisibly()
{
    FakeDialogs fake;
    TempTree tree;
    // The name holds a newline, the word TOTAL and an escape sequence; POSIX file names may
    // contain these.
    tree.write(QStringLiteral("a\nTOTAL\x1b[2J.xojo_code"), "x = 1\n");
    Window w;
    chooseFolder(fake, w.win.get(), tree.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    // The file row, the separator and TOTAL.
    QCOMPARE(w->results()->rowCount(), 3);
    // The row keeps the real name; the list shows its control characters.
    QCOMPARE(w->results()->row(0).name, std::string("a\nTOTAL\x1b[2J.xojo_code"));
    const QModelIndex first = w->results()->index(0, 0);
    // The display role writes control characters as backslash sequences, so the name cannot pose
    // as a TOTAL row on a second line.
    QCOMPARE(first.data(Qt::DisplayRole).toString(), QStringLiteral("a\\nTOTAL\\x1b[2J.xojo_code"));
    // The tooltip is the escaped name followed by the insights hint on its own line.
    QCOMPARE(first.data(Qt::ToolTipRole).toString(),
             QStringLiteral("a\\nTOTAL\\x1b[2J.xojo_code") + u'\n' + kInsightsHint);
}

void TestMainWindow::returnPressesAnalyzeOnlyWhileEnabled()
{
    FakeDialogs fake;
    TempTree tree;
    makeProject(tree);
    Window w;
    // Keys reach the default button and shortcuts only once the window is active.
    QVERIFY(w.activate());
    QSignalSpy pressed(w->btnAnalyze(), &QPushButton::clicked);

    // While Analyze is disabled, Return presses nothing.
    QTest::keyClick(w.win.get(), Qt::Key_Return);
    QCOMPARE(pressed.count(), 0);

    chooseFolder(fake, w.win.get(), tree.rootPath());
    QTest::keyClick(w.win.get(), Qt::Key_Return);
    // Return clicked Analyze, and the run had already filled the five rows when keyClick returned.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(w->results()->rowCount(), 5);
    // The keypad Enter key presses the default button as well.
    QTest::keyClick(w.win.get(), Qt::Key_Enter);
    QCOMPARE(pressed.count(), 2);
}

void TestMainWindow::windowStaysLiveDuringRun()
{
    FakeDialogs fake;
    TempTree tree;
    // 40 files, each with 2000 blank lines before one code line, so that the run lasts long enough
    // to be watched midway; names are padded to two digits.
    for (int i = 0; i < 40; ++i)
        tree.write(QStringLiteral("f%1.xojo_code").arg(i, 2, 10, QChar(u'0')), QByteArray(2000, '\n') + "x = 1\n");
    Window w;
    w->setPumpInterval(0);
    chooseFolder(fake, w.win.get(), tree.rootPath());

    // Events posted before the run are handled while it runs, the list grows
    // in several steps, and the controls are off while rows arrive.
    int timerFired = 0;
    // Adds 1 if it fires during the run and 100 if after it, so a total of exactly 1 shows that
    // the posted timer was handled once, while the run was going.
    QTimer::singleShot(0, w.win.get(), [&] { timerFired += w->isAnalyzing() ? 1 : 100; });
    int insertsWhileRunning = 0;
    bool controlsOff = true;
    // Checked on every insertion made during the run: every control disabled and the progress bar
    // visible; a single failure leaves controlsOff false.
    connect(w->results(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (!w->isAnalyzing())
            return;
        ++insertsWhileRunning;
        for (int i = 0; i < w->controlCount(); ++i)
            controlsOff = controlsOff && !w->control(i)->isEnabled();
        controlsOff = controlsOff && w->progressBar()->isVisible();
    });
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    QCOMPARE(timerFired, 1);
    QVERIFY(insertsWhileRunning > 1);
    QVERIFY(controlsOff);
    // 40 file rows, the separator and TOTAL.
    QCOMPARE(w->results()->rowCount(), 42);
}

void TestMainWindow::shortcutsPressTheirButtons_data()
{
    // Whether a run comes first, the keys to press, and how many folder and save dialogs they
    // should open.
    QTest::addColumn<bool>("analysedFirst");
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<int>("folderDialogs");
    QTest::addColumn<int>("saveDialogs");
    QTest::newRow("Ctrl+O on a fresh window: the folder dialog")
        << false << QKeyCombination(Qt::ControlModifier, Qt::Key_O) << 1 << 0;
    QTest::newRow("Ctrl+O after a run: the folder dialog")
        << true << QKeyCombination(Qt::ControlModifier, Qt::Key_O) << 1 << 0;
    QTest::newRow("Ctrl+S before any run: Save Results is off")
        << false << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << 0 << 0;
    QTest::newRow("Ctrl+S after a run: the save dialog")
        << true << QKeyCombination(Qt::ControlModifier, Qt::Key_S) << 0 << 1;
    // With no run in progress, Esc opens no dialog and changes nothing.
    QTest::newRow("Esc with no run: nothing") << true << QKeyCombination(Qt::Key_Escape) << 0 << 0;
}

void TestMainWindow::shortcutsPressTheirButtons()
{
    QFETCH(bool, analysedFirst);
    QFETCH(QKeyCombination, keys);
    QFETCH(int, folderDialogs);
    QFETCH(int, saveDialogs);
    FakeDialogs fake;
    TempTree tree;
    makeProject(tree);
    Window w;
    QVERIFY(w.activate());
    if (analysedFirst) {
        chooseFolder(fake, w.win.get(), tree.rootPath());
        QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
        // Drops the record of the setup's folder dialog so that only a dialog opened by the key is
        // counted.
        fake.folderDialogs.clear();
    }
    // Snapshots the summary and the rows to show that the key changed neither.
    const QString summary = w->lblSummary()->text();
    const QList<QStringList> rows = rowsOf(*w.win);

    // Every dialog is cancelled: only the dialogs asked for tell the key's effect.
    QTest::keyClick(w.win.get(), keys.key(), keys.keyboardModifiers());
    QCOMPARE(fake.folderDialogs.size(), folderDialogs);
    QCOMPARE(fake.saveDialogs.size(), saveDialogs);
    QVERIFY(fake.messages.isEmpty());
    QCOMPARE(w->lblSummary()->text(), summary);
    QCOMPARE(rowsOf(*w.win), rows);
}

void TestMainWindow::escapeStopsRunKeepingCountedRows_data()
{
    QTest::addColumn<bool>("beforeFirstFile");
    QTest::newRow("at the first rows shown") << false;
    QTest::newRow("before the first file is counted") << true;
}

void TestMainWindow::escapeStopsRunKeepingCountedRows()
{
    QFETCH(bool, beforeFirstFile);
    FakeDialogs fake;
    TempTree tree;
    // 300 files, each with 20000 blank lines, so that Esc arrives long before the run could
    // finish.
    const int fileCount = 300;
    // Every file: one code line and one comment line, after many blank ones.
    for (int i = 0; i < fileCount; ++i)
        tree.write(QStringLiteral("f%1.xojo_code").arg(i, 3, 10, QChar(u'0')), QByteArray(20000, '\n') + "x = 1\n// c\n");
    Window w;
    w->setPumpInterval(0);
    QVERIFY(w.activate());
    chooseFolder(fake, w.win.get(), tree.rootPath());

    int shownAtEsc = -1;
    // Acts only on its first call during a run: it records how many rows are shown, then presses
    // Esc; the shownAtEsc < 0 test stops further presses on later insertions.
    auto pressEsc = [&] {
        if (w->isAnalyzing() && shownAtEsc < 0) {
            shownAtEsc = w->results()->rowCount();
            QTest::keyClick(w.win.get(), Qt::Key_Escape);
        }
    };
    if (beforeFirstFile)
        QTimer::singleShot(0, w.win.get(), pressEsc); // runs at the run's first pump, before discovery
    else
        connect(w->results(), &QAbstractItemModel::rowsInserted, this, pressEsc);
    QSignalSpy finished(w.win.get(), &WinMain::analysisFinished);
    // Return starts the run through the default button; keyClick returns only after the run has
    // ended, so finished can be checked at once.
    QTest::keyClick(w.win.get(), Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!w->isAnalyzing());

    if (beforeFirstFile)
        QCOMPARE(shownAtEsc, 0);
    else
        QVERIFY(shownAtEsc > 0 && shownAtEsc < fileCount);
    // The rows counted until Esc, nothing after; TOTAL and summary sum them.
    const qint64 kept = shownAtEsc;
    QList<QStringList> expected;
    for (int i = 0; i < kept; ++i)
        expected << QStringList{QStringLiteral("f%1.xojo_code").arg(i, 3, 10, QChar(u'0')), "1", "1", "2"};
    if (kept > 0) {
        expected << QStringList{"", "", "", ""};
        expected << QStringList{"TOTAL", QString::number(kept), QString::number(kept), QString::number(2 * kept)};
        // TOTAL sits at kept + 1, after the separator, and is selected as after a completed run.
        QCOMPARE(w->lstResults()->selectionModel()->selectedRows().value(0).row(), kept + 1);
    }
    QCOMPARE(rowsOf(*w.win), expected);
    const QString eol = w->flavor().lineTerminator;
    // Same layout as the completed summary but headed "Analysis Stopped", joined with the
    // flavour's terminator.
    const QString stopped = QStringList{
        QStringLiteral("Analysis Stopped"),
        QStringLiteral("Files Processed: %1").arg(kept),
        QStringLiteral("Total Code Lines: %1").arg(kept),
        QStringLiteral("Total Comment Lines: %1").arg(kept),
        QStringLiteral("Total Lines: %1").arg(2 * kept),
    }.join(eol);
    QCOMPARE(w->lblSummary()->text(), stopped);

    // All controls come back, as after a completed run.
    for (int i = 0; i < w->controlCount(); ++i)
        QVERIFY2(w->control(i)->isEnabled(), qPrintable(w->control(i)->objectName()));
    QVERIFY(w->progressBar()->isHidden());
    QVERIFY(fake.messages.isEmpty());

    // The saved report is that of the stopped run.
    if (kept > 0) {
        const QString target = tree.rootPath() + QStringLiteral("/stopped.txt");
        // The fake save dialog answers Ctrl+S with this queued path.
        fake.saveAnswers.enqueue(target);
        QTest::keyClick(w.win.get(), Qt::Key_S, Qt::ControlModifier);
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(file.readAll());
        // The report ends with the stopped summary plus a final terminator, and names the project
        // path in native form.
        QVERIFY(report.endsWith(stopped + eol));
        QVERIFY(report.contains(QStringLiteral("Project Path: ") + counting::nativePath(*w->selectedFolder()) + eol));
    }
}

void TestMainWindow::fileRowsTellTheirPath()
{
    FakeDialogs fake;
    TempTree tree;
    // The same name in three places.
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("Old/App.xojo_code"), "x = 1\n");
    tree.write(QStringLiteral("Old/Deeper/App.xojo_code"), "x = 1\n");
    Window w;
    chooseFolder(fake, w.win.get(), tree.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);

    const ResultsModel *m = w->results();
    // Three file rows, the separator and TOTAL.
    QCOMPARE(m->rowCount(), 5);
    // All three show only the bare name, so their paths have to be told another way.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(m->data(m->index(r, 0)).toString(), QStringLiteral("App.xojo_code"));
    const QStringList paths = {QStringLiteral("App.xojo_code"), QDir::toNativeSeparators("Old/App.xojo_code"),
                               QDir::toNativeSeparators("Old/Deeper/App.xojo_code")};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QModelIndex cell = m->index(r, c);
            // File rows carry their path relative to the chosen folder, with native separators, in
            // the accessible description of every column; separator and TOTAL rows give an empty
            // QVariant for both roles.
            const QVariant expected = r < 3 ? QVariant(paths.at(r)) : QVariant();
            // The tooltip is the path plus the insights hint on a second line, the same in all
            // four columns.
            const QVariant tip = r < 3 ? QVariant(paths.at(r) + u'\n' + kInsightsHint) : QVariant();
            QCOMPARE(m->data(cell, Qt::ToolTipRole), tip);
            QCOMPARE(m->data(cell, Qt::AccessibleDescriptionRole), expected);
        }
    }
}

// A folder with a binary project: the designed list, summary and controls
// stay as they are for the text format's files; a note over the list tells
// of the project, and the Other Formats window (its key, the rows' menu,
// the note's link) shows its items, with Insights for them.
void TestMainWindow::otherFormatsAreToldOfAndShown()
{
    FakeDialogs fake;
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    const QString binary = testData(QStringLiteral("formats/constraintkit/encrypted/iOS Constraints.xojo_binary_project"));
    QVERIFY(QFile::copy(binary, tree.rootPath() + QStringLiteral("/Kit.xojo_binary_project")));
    TempTree textOnly;
    textOnly.write(QStringLiteral("App.xojo_code"), "x = 1\n");
    TempTree otherOnly;
    QVERIFY(QFile::copy(binary, otherOnly.rootPath() + QStringLiteral("/Kit.xojo_binary_project")));

    Window w;
    QVERIFY(w.activate());
    QList<QRect> places;
    // Records each control's geometry so the notice can be shown not to move any of them.
    for (int i = 0; i < w->controlCount(); ++i)
        places << w->control(i)->geometry();
    // Returns null before any run.
    QVERIFY(!w->openOtherFormats()); // before any run: nothing to show
    chooseFolder(fake, w.win.get(), tree.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);

    // The list and the summary are the text format's alone.
    QCOMPARE(w->results()->rowCount(), 3);
    // Only App.xojo_code is counted: its row, the separator and TOTAL.
    QVERIFY(w->lblSummary()->text().contains(QStringLiteral("Files Processed: 1")));
    for (int i = 0; i < w->controlCount(); ++i)
        QCOMPARE(w->control(i)->geometry(), places.at(i));
    QLabel *note = w->otherFormatsNotice();
    QVERIFY(note->isVisible());
    QVERIFY2(note->text().contains(QStringLiteral("a project file in binary format, not in this list")), qPrintable(note->text()));
    // The notice must fit inside its parent, its bottom edge within the parent's height.
    QVERIFY(note->geometry().bottom() <= note->parentWidget()->height());
    QVERIFY(fake.messages.isEmpty()); // no box

    // The rows' menu offers the window; the key opens it.
    QMenu *menu = w->rowMenu(0);
    QVERIFY(menu);
    QStringList items;
    for (const QAction *a : menu->actions())
        items << a->text();
    QVERIFY2(items.contains(QStringLiteral("Show Other Formats…")), qPrintable(items.join(u',')));
    delete menu;
    // The key sequence opens a WinOtherFormats window as a child of the main window, which
    // findChild locates.
    QTest::keySequence(w.win.get(), WinMain::otherFormatsKeys());
    WinOtherFormats *other = w->findChild<WinOtherFormats *>();
    QVERIFY(other);
    // Items are read in the background; this waits up to 20 seconds for reading to end.
    QTRY_VERIFY_WITH_TIMEOUT(!other->reading(), 20000);
    const QTableWidget *table = other->table();
    QVERIFY(table->rowCount() > 20);
    std::int64_t code = 0;
    int encrypted = 0;
    // Every row but the last is an item; the code column is summed after removing the locale's
    // group separator, so that the number parses.
    for (int r = 0; r + 1 < table->rowCount(); ++r) {
        code += table->item(r, 2)->data(Qt::DisplayRole).toString().remove(QLocale().groupSeparator()).toLongLong();
        encrypted += table->item(r, 5)->text() == QStringLiteral("Encrypted: its code cannot be read");
        QCOMPARE(table->item(r, 1)->text(), QStringLiteral("Kit.xojo_binary_project"));
    }
    // The last row is TOTAL, and its code column must equal the sum of the item rows.
    QCOMPARE(table->item(table->rowCount() - 1, 0)->text(), QStringLiteral("TOTAL"));
    QCOMPARE(table->item(table->rowCount() - 1, 2)->text().remove(QLocale().groupSeparator()).toLongLong(), code);
    QVERIFY(code > 3000);
    QCOMPARE(encrypted, 2);
    QVERIFY2(other->status()->text().contains(QStringLiteral("2 items are encrypted")), qPrintable(other->status()->text()));

    // Insights of them all: their members.
    WinInsights *insights = other->openInsights(table->rowCount() - 1);
    QVERIFY(insights);
    // Members also load in the background, with the same 20-second limit.
    QTRY_VERIFY_WITH_TIMEOUT(!insights->membersPending(), 20000);
    QVERIFY(insights->members()->model()->rowCount() > 50);
    other->close();

    // A folder of other formats alone: the designed summary stays, the note
    // says why the list is empty, and the menu of the empty list offers them.
    chooseFolder(fake, w.win.get(), otherOnly.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    QCOMPARE(w->results()->rowCount(), 0);
    QCOMPARE(w->lblSummary()->text(), QStringLiteral("No XOJO files found in the selected directory."));
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(QStringLiteral("no files in Xojo's text format")));
    // -1 asks for the menu of the list's empty area, which here offers only the Other Formats
    // item.
    menu = w->rowMenu(-1);
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().front()->text(), QStringLiteral("Show Other Formats…"));
    delete menu;

    // A folder of the text format alone: no note, no window.
    chooseFolder(fake, w.win.get(), textOnly.rootPath());
    QTest::mouseClick(w->btnAnalyze(), Qt::LeftButton);
    // A run without other formats hides the notice again, and no window or empty-list menu is
    // offered.
    QVERIFY(note->isHidden());
    QVERIFY(!w->openOtherFormats());
    QVERIFY(!w->rowMenu(-1));
}

void TestMainWindow::closingQuitsWithExitCodeZero()
{
    // Created on the heap and shown before qApp->exec(); the timer closes it once the loop is
    // running, and the loop must then end with code 0.
    auto *w = new WinMain();
    w->show();
    QTimer::singleShot(0, w, [w] { w->close(); });
    QCOMPARE(qApp->exec(), 0);
    // No parent owns the window, so the test deletes it after exec returns.
    delete w;
}

void TestMainWindow::closingDuringRunStopsItAndQuits()
{
    FakeDialogs fake;
    TempTree tree;
    // 400 long files, so that a close at the first rows lands well before the end.
    for (int i = 0; i < 400; ++i)
        tree.write(QStringLiteral("f%1.xojo_code").arg(i, 3, 10, QChar(u'0')), QByteArray(20000, '\n') + "x = 1\n");
    auto *w = new WinMain();
    w->show();
    w->setPumpInterval(0);
    chooseFolder(fake, w, tree.rootPath());

    // Close the window at the first rows; the run must stop there rather
    // than count everything, and the program must quit with 0.
    bool closedWhileRunning = false;
    // The first insertion during the run closes the window; the flag ensures close is called only
    // once.
    connect(w->results(), &QAbstractItemModel::rowsInserted, w, [&] {
        if (w->isAnalyzing() && !closedWhileRunning) {
            closedWhileRunning = true;
            w->close();
        }
    });
    int runs = 0;
    // analysisFinished must fire exactly once, even though the run is cut short by the close.
    connect(w, &WinMain::analysisFinished, w, [&] { ++runs; });
    // Analyze is clicked from inside the event loop so that closing the window can end exec.
    QTimer::singleShot(0, w, [w] { w->btnAnalyze()->click(); });
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(closedWhileRunning);
    QCOMPARE(runs, 1);
    QVERIFY(!w->isAnalyzing());
    QVERIFY(w->results()->totalRows() < 400); // stopped before the end, no TOTAL row
    delete w;
}

TALLYWICK_GUI_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
