// The Insights window on the offscreen platform, opened as a user opens it
// (double-click on a row, Ctrl+I) after a run over the fixtures folder,
// whose files state their own categories and members.

#include "support/TestPaths.h"
#include "core/run/FileCounter.h"
#include "output/ResultFormats.h"
#include "support/FakeDialogs.h"
#include "support/GuiTestMain.h"
#include "support/RunCli.h"
#include "support/TempTree.h"
#include "ui/WinHistory.h"
#include "ui/CategoryBar.h"
#include "ui/MemberTableModel.h"
#include "ui/ResultsModel.h"
#include "ui/WinInsights.h"
#include "ui/WinMain.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableView>

#include <memory>

#if !defined(Q_OS_WIN)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString fixturesFolder()
{
    return testData(QStringLiteral("fixtures"));
}

struct Analyzed {
    FakeDialogs fake;
    std::unique_ptr<WinMain> win = std::make_unique<WinMain>();

    explicit Analyzed(const QString &folder = fixturesFolder())
    {
        win->show();
        fake.folderAnswers.enqueue(folder);
        QTest::mouseClick(win->btnSelectFolder(), Qt::LeftButton);
        QTest::mouseClick(win->btnAnalyze(), Qt::LeftButton);
        QTRY_VERIFY(!win->isAnalyzing());
    }
    int rowOf(const QString &name) const
    {
        for (int r = 0; r < win->results()->rowCount(); ++r) {
            if (win->results()->cell(r, 0) == name)
                return r;
        }
        return -1;
    }
    // The Insights window last opened, once what it shows has been read
    // (the run counts lines only; the structure is read on first asking).
    WinInsights *openWindow() const
    {
        const auto windows = win->findChildren<WinInsights *>();
        WinInsights *w = windows.isEmpty() ? nullptr : windows.constLast();
        // A window that never gets there fails the caller's own checks.
        if (w && !QTest::qWaitFor([w] { return !w->membersPending(); }, 20000))
            qWarning("Insights did not finish reading within 20 s");
        return w;
    }
    WinInsights *insights(int row) const
    {
        WinInsights *w = win->openInsights(row);
        // A window that never gets there fails the caller's own checks.
        if (w && !QTest::qWaitFor([w] { return !w->membersPending(); }, 20000))
            qWarning("Insights did not finish reading within 20 s");
        return w;
    }
};

QString cellText(const QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

} // namespace

class TestInsightsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void doubleClickOnFileRowShowsItsSplitAndMembers();
    void memberTableSortsByTheClickedColumn_data();
    void memberTableSortsByTheClickedColumn();
    void ctrlIOnTotalRowShowsWholeRunAndFilters();
    void rowsWithoutAFileOpenNothing();
    void barIsPaintedInPaletteColours_data();
    void barIsPaintedInPaletteColours();
    void keyboardAndAccessibleNames();
    void namesShowTheirControlCharacters();
    void largeTablesAreBuiltAndSortedOffTheWindowThread();
    void rowMenuOffersInsightsAndThePath();
    void ownersAreNamedAsTheProjectPlacesThem();
    void copiedCodeAndTheCopiesOfTheSelectedMember();
    void aLargeGroupNamesAFewCopiesAndCountsTheRest();
    void historyWindowDrawsTheCommitsAndTheHotspots();
};

void TestInsightsWindow::doubleClickOnFileRowShowsItsSplitAndMembers()
{
    Analyzed a;
    const int row = a.rowOf(QStringLiteral("Shape.xojo_code"));
    QVERIFY(row >= 0);
    QTableView *list = a.win->lstResults();
    list->scrollTo(a.win->results()->index(row, 0));
    const QPoint at = list->visualRect(a.win->results()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    WinInsights *w = a.openWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(w->windowTitle().contains(QStringLiteral("Shape.xojo_code")));

    // Shape.xojo_code: method=13/2 declarations=3/0 inspector=4/0 notes=1/1
    // other=1/1, 26 lines in all.
    QCOMPARE(w->figure(counting::Category::MethodCode, 0)->text(), QStringLiteral("15 lines"));
    QCOMPARE(w->figure(counting::Category::MethodCode, 1)->text(), QStringLiteral("57.7%"));
    QCOMPARE(w->figure(counting::Category::Layout, 0)->text(), QStringLiteral("0 lines"));
    QCOMPARE(w->figure(counting::Category::Inspector, 1)->text(), QStringLiteral("15.4%"));
    QCOMPARE(w->bar()->counts().codeSum(), 22);
    QCOMPARE(w->bar()->counts().commentSum(), 4);

    // The split adds up to the row's own counts: the run counted lines
    // only, and where they sit was read when Insights was first asked for.
    const auto run = a.win->lastRun();
    QVERIFY(run);
    QVERIFY(!run->files.at(std::size_t(row)).structure);
    QCOMPARE(w->bar()->counts().codeSum(), a.win->results()->cell(row, 1).toLongLong());
    QCOMPARE(w->bar()->counts().commentSum(), a.win->results()->cell(row, 2).toLongLong());

    // Largest first: Grow (5 code lines), Area and Width (4 each, in file order).
    // The members are gathered on a worker thread.
    QTRY_VERIFY(!w->membersPending());
    const QTableView *t = w->members();
    QCOMPARE(t->model()->rowCount(), 3);
    QCOMPARE(cellText(t, 0, MemberTableModel::Name), QStringLiteral("Grow"));
    QCOMPARE(cellText(t, 0, MemberTableModel::Code), QStringLiteral("5"));
    QCOMPARE(cellText(t, 1, MemberTableModel::Name), QStringLiteral("Area"));
    QCOMPARE(cellText(t, 1, MemberTableModel::Complexity), QStringLiteral("3"));
    QCOMPARE(cellText(t, 2, MemberTableModel::Kind), QStringLiteral("property"));
    QCOMPARE(w->memberCount()->text(), QStringLiteral("3 members"));
}

void TestInsightsWindow::memberTableSortsByTheClickedColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("complexity") << int(MemberTableModel::Complexity) << true;
    QTest::newRow("line") << int(MemberTableModel::Line) << true;
    QTest::newRow("member") << int(MemberTableModel::Name) << false;
    QTest::newRow("owner") << int(MemberTableModel::Owner) << false;
}

void TestInsightsWindow::memberTableSortsByTheClickedColumn()
{
    QFETCH(int, column);
    QFETCH(bool, numeric);
    Analyzed a;
    WinInsights *w = a.insights(a.win->results()->lastRowIndex());
    QVERIFY(w);
    QTableView *t = w->members();
    QHeaderView *header = t->horizontalHeader();
    QTRY_VERIFY(!w->membersPending());
    for (int click = 0; click < 2; ++click) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCOMPARE(header->sortIndicatorSection(), column);
        QTRY_VERIFY(!w->membersPending()); // sorted on a worker thread
        const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
        // Numbers come largest first at the first click; names A to Z.
        if (click == 0)
            QCOMPARE(ascending, !numeric);
        const int rows = t->model()->rowCount();
        QVERIFY(rows >= 10);
        for (int r = 1; r < rows; ++r) {
            const QString x0 = cellText(t, r - 1, column);
            const QString x1 = cellText(t, r, column);
            const int cmp = numeric ? (x0.toLongLong() < x1.toLongLong() ? -1 : x0.toLongLong() > x1.toLongLong())
                                    : x0.compare(x1, Qt::CaseInsensitive);
            QVERIFY2(ascending ? cmp <= 0 : cmp >= 0, qPrintable(x0 + u' ' + x1));
        }
    }
}

void TestInsightsWindow::ctrlIOnTotalRowShowsWholeRunAndFilters()
{
    Analyzed a;
    const int total = a.win->results()->lastRowIndex();
    QCOMPARE(a.win->results()->cell(total, 0), QStringLiteral("TOTAL"));
    QCOMPARE(a.win->lstResults()->currentIndex().row(), total); // left selected by the run
    QTest::keyClick(a.win.get(), Qt::Key_I, Qt::ControlModifier);
    WinInsights *w = a.openWindow();
    QVERIFY(w);
    QVERIFY(w->windowTitle().contains(QStringLiteral("All files")));
    // The split adds up to the TOTAL row.
    const qint64 lines = a.win->results()->cell(total, 3).toLongLong();
    QCOMPARE(w->bar()->counts().codeSum() + w->bar()->counts().commentSum(), lines);
    QCOMPARE(w->bar()->counts().codeSum(), a.win->results()->cell(total, 1).toLongLong());

    // The window's results have the one shape the command line's have: its
    // input, and rows that any format lays out as the command line does.
    const auto run = a.win->lastRun();
    QVERIFY(run);
    QCOMPARE(run->inputs.size(), std::size_t(1));
    QCOMPARE(run->inputs.front().path, run->folder);
    const QStringList csv = QString::fromUtf8(runCli({QStringLiteral("-f"), QStringLiteral("csv"), fixturesFolder()}).out)
                                .split(u'\n', Qt::SkipEmptyParts);
    const report::Lines mine = report::csvLines(*run);
    QCOMPARE(qsizetype(mine.size()), csv.size());
    for (std::size_t i = 0; i < mine.size(); ++i)
        QCOMPARE(QString::fromStdString(mine[i]), csv.at(qsizetype(i)));

    // Every fixture member, then only those the filter matches.
    QTRY_VERIFY(!w->membersPending());
    const int all = w->members()->model()->rowCount();
    QVERIFY(all >= 12);
    QApplication::setActiveWindow(w);
    QTRY_COMPARE(QApplication::activeWindow(), w);
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w->filter()->hasFocus());
    QTest::keyClicks(w->filter(), QStringLiteral("shape"));
    QTRY_VERIFY(!w->membersPending()); // filtered on a worker thread
    QCOMPARE(w->members()->model()->rowCount(), 3);
    QCOMPARE(w->memberCount()->text(), QStringLiteral("3 of %1 members").arg(all));
    QTest::keyClicks(w->filter(), QStringLiteral("zzz"));
    QTRY_VERIFY(!w->membersPending());
    QCOMPARE(w->members()->model()->rowCount(), 0);
    w->filter()->clear();
    QTRY_VERIFY(!w->membersPending());
    QCOMPARE(w->members()->model()->rowCount(), all);
}

void TestInsightsWindow::rowsWithoutAFileOpenNothing()
{
    FakeDialogs fake;
    WinMain before;
    QCOMPARE(before.openInsights(0), nullptr); // no run yet

    Analyzed a;
    const int separator = a.win->results()->lastRowIndex() - 1;
    QCOMPARE(a.win->results()->cell(separator, 0), QString());
    QCOMPARE(a.insights(separator), nullptr);
    QCOMPARE(a.insights(a.win->results()->lastRowIndex() + 1), nullptr);
    QCOMPARE(a.insights(-1), nullptr);
    QVERIFY(a.win->findChildren<WinInsights *>().isEmpty());

    // Return stays the Analyze key, even with a file row selected.
    a.win->lstResults()->selectRow(0);
    QSignalSpy finished(a.win.get(), &WinMain::analysisFinished);
    QTest::keyClick(a.win.get(), Qt::Key_Return);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(a.win->findChildren<WinInsights *>().isEmpty());
}

void TestInsightsWindow::barIsPaintedInPaletteColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
}

void TestInsightsWindow::barIsPaintedInPaletteColours()
{
    QFETCH(bool, dark);
    Analyzed a;
    WinInsights *w = a.insights(a.win->results()->lastRowIndex());
    QVERIFY(w);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
    pal.setColor(QPalette::Base, dark ? QColor(0x10, 0x10, 0x10) : Qt::white);
    pal.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    w->setPalette(pal);
    CategoryBar *bar = w->bar();
    bar->resize(600, 40);
    const QImage image = bar->grab().toImage();
    const QRectF inner = QRectF(bar->rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const auto segments = CategoryBar::segments(bar->counts(), inner);
    int painted = 0;
    for (int i = 0; i < counting::kCategoryCount; ++i) {
        const QRectF s = segments[std::size_t(i)];
        if (s.width() < 6)
            continue;
        const QColor want = CategoryBar::colour(counting::Category(i), bar->palette());
        const QColor got = image.pixelColor(s.center().toPoint() * image.devicePixelRatio());
        QCOMPARE(got.name(), want.name());
        // Readable against the window: light segments on dark, dark on light.
        QVERIFY(dark ? want.lightness() > 100 : want.lightness() < 200);
        ++painted;
    }
    QVERIFY(painted >= 4);
    // The segments fill the bar exactly.
    double width = 0;
    for (const QRectF &s : segments)
        width += s.width();
    QVERIFY(qAbs(width - inner.width()) < 0.001);
}

void TestInsightsWindow::keyboardAndAccessibleNames()
{
    Analyzed a;
    WinInsights *w = a.insights(a.win->results()->lastRowIndex());
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (QWidget *child : w->findChildren<QWidget *>()) {
        if (child->focusPolicy() != Qt::NoFocus && child->isVisible() && child->parentWidget() == w)
            QVERIFY2(!child->accessibleName().isEmpty(), child->metaObject()->className());
    }
    QVERIFY(!w->bar()->accessibleName().isEmpty());
    QVERIFY(w->bar()->accessibleDescription().contains(QStringLiteral("Method code")));
    for (int i = 0; i < counting::kCategoryCount; ++i)
        QVERIFY(!w->figure(counting::Category(i), 0)->accessibleName().isEmpty());

    // The table has the focus and, once its rows arrive from the worker
    // thread, its first row; Tab goes on to Close.
    QTRY_VERIFY2(w->members()->hasFocus(),
                 qPrintable(QStringLiteral("the focus is on %1")
                                .arg(w->focusWidget() ? w->focusWidget()->metaObject()->className() : "nothing")));
    QTRY_VERIFY(!w->membersPending());
    QTRY_COMPARE(w->members()->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(w->members(), Qt::Key_Down);
    QCOMPARE(w->members()->currentIndex().row(), 1);
    QTest::keyClick(w->members(), Qt::Key_Tab);
    QVERIFY(w->closeButton()->hasFocus());

    QPointer<WinInsights> alive(w);
    QTest::keyClick(w, Qt::Key_Escape);
    QTRY_VERIFY(!alive); // closed and deleted
}

void TestInsightsWindow::namesShowTheirControlCharacters()
{
    // As in the main list: a line break in a file name or a direction
    // control in a member name shows as an escape, never takes effect.
    auto run = std::make_shared<report::RunResults>();
    report::FileEntry f;
    f.name = "bad\nname.xojo_code";
    f.relativePath = f.name;
    const QByteArray text = "#tag Class\nProtected Class Evil\n#tag Method, Flags = &h0\nSub Ab\xE2\x80\xAE" "cd()\n"
                            "  x = 1\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n";
    f.structure = std::make_shared<const counting::FileStructure>(
        counting::scanText(std::string_view(text.constData(), std::size_t(text.size()))));
    run->files.push_back(f);
    run->filesProcessed = 1;
    const MemberTableModel model(run, std::nullopt);
    QTRY_VERIFY(!model.isBusy());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, MemberTableModel::Name).data().toString(), QStringLiteral("Ab\\u{202e}cd"));
    QCOMPARE(model.index(0, MemberTableModel::Owner).data().toString(), QStringLiteral("Evil"));
    QCOMPARE(model.index(0, MemberTableModel::File).data().toString(), QStringLiteral("bad\\nname.xojo_code"));
}

// A run of many members: the table is empty and busy when the window's
// thread gets it back, fills later, and a new sort keeps the old order on
// show until the new one is ready. The window's thread never does the work.
void TestInsightsWindow::largeTablesAreBuiltAndSortedOffTheWindowThread()
{
    QByteArray text = "#tag Module\nProtected Module Big\n";
    constexpr int kMembers = 60000;
    for (int i = 0; i < kMembers; ++i)
        text += "#tag Method, Flags = &h0\nSub M" + QByteArray::number((i * 7919) % kMembers) + "()\n  x = 1\nEnd Sub\n#tag EndMethod\n";
    text += "End Module\n#tag EndModule\n";
    auto run = std::make_shared<report::RunResults>();
    report::FileEntry f;
    f.name = "Big.xojo_code";
    f.relativePath = f.name;
    f.structure = std::make_shared<const counting::FileStructure>(
        counting::scanText(std::string_view(text.constData(), std::size_t(text.size()))));
    run->files.push_back(f);
    run->filesProcessed = 1;

    MemberTableModel model(run, std::nullopt);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.isBusy());
    QTRY_VERIFY(!model.isBusy());
    QCOMPARE(model.rowCount(), kMembers);
    const QString firstBefore = model.index(0, MemberTableModel::Name).data().toString();

    model.sort(MemberTableModel::Name, Qt::AscendingOrder);
    QVERIFY(model.isBusy());
    QCOMPARE(model.index(0, MemberTableModel::Name).data().toString(), firstBefore);
    QTRY_VERIFY(!model.isBusy());
    QCOMPARE(model.index(0, MemberTableModel::Name).data().toString(), QStringLiteral("M0"));
    QCOMPARE(model.index(1, MemberTableModel::Name).data().toString(), QStringLiteral("M1"));

    // A newer sort overtakes an older one still under way.
    model.sort(MemberTableModel::Name, Qt::DescendingOrder);
    model.sort(MemberTableModel::Line, Qt::AscendingOrder);
    QTRY_VERIFY(!model.isBusy());
    QCOMPARE(model.index(0, MemberTableModel::Line).data().toString(), QStringLiteral("3"));
}

// The results list's menu: Insights for a file or the whole run, and a
// file's full path to the clipboard; nothing for the separator row.
void TestInsightsWindow::rowMenuOffersInsightsAndThePath()
{
    Analyzed a;
    const int row = a.rowOf(QStringLiteral("Shape.xojo_code"));
    QVERIFY(row >= 0);
    QMenu *menu = a.win->rowMenu(row);
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Show Insights…"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Show History…"));
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Copy Path"));
    actions.at(2)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QDir::toNativeSeparators(fixturesFolder() + QStringLiteral("/Shape.xojo_code")));
    actions.at(0)->trigger();
    WinInsights *w = a.openWindow();
    QVERIFY(w);
    QVERIFY(w->windowTitle().contains(QStringLiteral("Shape.xojo_code")));
    delete menu;

    const int total = a.win->results()->lastRowIndex();
    QMenu *totalMenu = a.win->rowMenu(total);
    QVERIFY(totalMenu);
    QCOMPARE(totalMenu->actions().size(), 2);
    delete totalMenu;
    QCOMPARE(a.win->rowMenu(total - 1), nullptr); // the separator row
    QCOMPARE(a.win->rowMenu(total + 1), nullptr);
}

void TestInsightsWindow::ownersAreNamedAsTheProjectPlacesThem()
{
    // The project keeps class Helper in module Tools: its members belong
    // to "Tools.Helper", the name Xojo code uses.
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_project"),
               "Type=Desktop\n"
               "Module=Tools;Tools.xojo_code;&h0000000000000002;&h0000000000000000;false\n"
               "Class=Helper;Tools/Helper.xojo_code;&h0000000000000004;&h0000000000000002;false\n");
    tree.write(QStringLiteral("Tools/Helper.xojo_code"),
               "#tag Class\nProtected Class Helper\n#tag Method, Flags = &h0\nSub Run()\n  x = 1\nEnd Sub\n"
               "#tag EndMethod\nEnd Class\n#tag EndClass\n");
    Analyzed a(tree.rootPath());
    const int row = a.rowOf(QStringLiteral("Helper.xojo_code"));
    QVERIFY(row >= 0);
    WinInsights *w = a.insights(row);
    QVERIFY(w);
    QTRY_VERIFY(!w->membersPending());
    QCOMPARE(w->members()->model()->rowCount(), 1);
    QCOMPARE(cellText(w->members(), 0, MemberTableModel::Owner), QStringLiteral("Tools.Helper"));
    QCOMPARE(cellText(w->members(), 0, MemberTableModel::Name), QStringLiteral("Run"));
}

// Two methods alike but for names and literals, and a third that is not:
// the whole run tells how much is copied, and the selected member names
// its copies.
void TestInsightsWindow::copiedCodeAndTheCopiesOfTheSelectedMember()
{
    const auto module = [](const QByteArray &name, const QByteArray &method, const QByteArray &statement) {
        QByteArray text = "#tag Module\nProtected Module " + name + "\n#tag Method, Flags = &h0\nSub " + method + "()\n";
        for (int i = 0; i < 11; ++i)
            text += "  " + statement + "\n";
        return text + "End Sub\n#tag EndMethod\nEnd Module\n#tag EndModule\n";
    };
    TempTree tree;
    tree.write(QStringLiteral("A.xojo_code"), module("A", "Sum", "total = total + value"));
    tree.write(QStringLiteral("B.xojo_code"), module("B", "Add", "count = count + amount"));
    tree.write(QStringLiteral("C.xojo_code"), module("C", "Other", "If a Then Return"));
    Analyzed a(tree.rootPath());
    WinInsights *w = a.insights(a.win->results()->lastRowIndex());
    QVERIFY(w);
    QTRY_VERIFY(!w->membersPending());
    QVERIFY2(w->copiedCode()->text().contains(QStringLiteral("1 group, 2 members, 12 redundant lines")),
             qPrintable(w->copiedCode()->text()));
    int sum = -1;
    int other = -1;
    for (int r = 0; r < w->members()->model()->rowCount(); ++r) {
        const QString name = cellText(w->members(), r, MemberTableModel::Name);
        if (name == QStringLiteral("Sum"))
            sum = r;
        else if (name == QStringLiteral("Other"))
            other = r;
    }
    QVERIFY(sum >= 0 && other >= 0);
    w->members()->selectRow(sum);
    QCOMPARE(w->copiesOfSelected()->text(), QStringLiteral("Copies of A.Sum: B.Add (B.xojo_code, line 3)"));
    w->members()->selectRow(other);
    QCOMPARE(w->copiesOfSelected()->text(), QStringLiteral("No copies of C.Other"));

    // The same members by owner, in a tab of their own (Alt+O): B's Add
    // copies A's Sum, so B has 12 redundant lines.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
    QCOMPARE(w->tabs()->currentWidget(), static_cast<QWidget *>(w->owners()));
    QCOMPARE(w->owners()->rowCount(), 3);
    QStringList redundant;
    for (int r = 0; r < w->owners()->rowCount(); ++r)
        redundant << w->owners()->item(r, 0)->text() + u'=' + w->owners()->item(r, 5)->text();
    redundant.sort();
    QCOMPARE(redundant, (QStringList{QStringLiteral("A=0"), QStringLiteral("B=12"), QStringLiteral("C=0")}));

    // The groups themselves in a third tab (Alt+C), a row for each member;
    // the copies named below follow the row selected there, and the member
    // table's again when its tab comes back.
    QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(w->tabs()->currentWidget(), static_cast<QWidget *>(w->copies()));
    QCOMPARE(w->copies()->accessibleName(), QStringLiteral("Copies"));
    QStringList rows;
    for (int r = 0; r < w->copies()->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < w->copies()->model()->columnCount(); ++c)
            cells << cellText(w->copies(), r, c);
        rows << cells.join(u'|');
    }
    QCOMPARE(rows, (QStringList{QStringLiteral("1|12|A|Sum|method|12|3|A.xojo_code"),
                                QStringLiteral("1|12|B|Add|method|12|3|B.xojo_code")}));
    w->copies()->selectRow(1);
    QCOMPARE(w->copiesOfSelected()->text(), QStringLiteral("Copies of B.Add: A.Sum (A.xojo_code, line 3)"));
    QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
    QCOMPARE(w->copiesOfSelected()->text(), QStringLiteral("No copies of C.Other"));

    // One file: how many of its members have copies, and their groups.
    WinInsights *file = a.insights(a.rowOf(QStringLiteral("B.xojo_code")));
    QVERIFY(file);
    QVERIFY2(file->copiedCode()->text().contains(QStringLiteral("1 of this file's members (12 code lines)")),
             qPrintable(file->copiedCode()->text()));
    QCOMPARE(file->copies()->model()->rowCount(), 2);
    WinInsights *alone = a.insights(a.rowOf(QStringLiteral("C.xojo_code")));
    QVERIFY(alone);
    QCOMPARE(alone->copies()->model()->rowCount(), 0);
}

// Twelve copies of one method: the selected one names three of the other
// eleven and counts the rest (the tooltip names them all), in at most three
// lines under the table, so the table keeps its room; the Copies tab lists
// all twelve, and the line at the bottom counts what the tab shown lists.
void TestInsightsWindow::aLargeGroupNamesAFewCopiesAndCountsTheRest()
{
    TempTree tree;
    for (int f = 0; f < 12; ++f) {
        QByteArray text = "#tag Module\nProtected Module M" + QByteArray::number(f)
            + "\n#tag Method, Flags = &h0\nSub Run()\n";
        for (int i = 0; i < 11; ++i)
            text += "  total = total + " + QByteArray::number(i) + "\n";
        tree.write(QStringLiteral("F%1.xojo_code").arg(f, 2, 10, QLatin1Char('0')),
                   text + "End Sub\n#tag EndMethod\nEnd Module\n#tag EndModule\n");
    }
    Analyzed a(tree.rootPath());
    WinInsights *w = a.insights(a.win->results()->lastRowIndex());
    QVERIFY(w);
    QTRY_VERIFY(!w->membersPending());
    QCOMPARE(w->copies()->model()->rowCount(), 12);
    w->copies()->selectRow(0);
    const QString text = w->copiesOfSelected()->text();
    QVERIFY2(text.startsWith(QStringLiteral("Copies of M0.Run: M1.Run (F01.xojo_code, line 3); ")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral(", line ")), 3);
    QVERIFY2(text.endsWith(QStringLiteral("M3.Run (F03.xojo_code, line 3); and 8 more")), qPrintable(text));
    QCOMPARE(w->copiesOfSelected()->toolTip().count(QStringLiteral(", line ")), 11);
    QVERIFY(w->copiesOfSelected()->maximumHeight() <= w->copiesOfSelected()->fontMetrics().lineSpacing() * 3 + 4);
    w->tabs()->setCurrentWidget(w->copies());
    QCOMPARE(w->memberCount()->text(), QStringLiteral("1 group with 12 members"));
    w->tabs()->setCurrentWidget(w->owners());
    QCOMPARE(w->memberCount()->text(), QStringLiteral("12 owners"));
    w->tabs()->setCurrentIndex(0);
    QCOMPARE(w->memberCount()->text(), QStringLiteral("12 members"));
    // The filter is the members' own, on their tab.
    QVERIFY(w->tabs()->widget(0)->isAncestorOf(w->filter()));
}

// Ctrl+H on a folder in a git repository: the chart has a point per commit,
// the arrow keys pick one and name it, the hotspot table fills, and another
// branch can be chosen; outside a repository the window's status says why
// (no message box); a git that never answers holds neither the window nor
// its closing.
void TestInsightsWindow::historyWindowDrawsTheCommitsAndTheHotspots()
{
    TempTree tree;
    const auto git = [&](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(tree.rootPath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        env.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ann"));
        env.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("ann@example.com"));
        env.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Ann"));
        env.insert(QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("ann@example.com"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("git"), args);
        return p.waitForFinished(20000) && p.exitCode() == 0;
    };
    if (!git({QStringLiteral("init"), QStringLiteral("-q")}))
        QSKIP("git is not available");
    const QByteArray method = "#tag Module\nProtected Module M\n#tag Method, Flags = &h0\nSub Run()\n  If a Then\n";
    tree.write(QStringLiteral("A.xojo_code"), method + "  End If\nEnd Sub\n#tag EndMethod\nEnd Module\n#tag EndModule\n");
    QVERIFY(git({QStringLiteral("add"), QStringLiteral("-A")}));
    QVERIFY(git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("one")}));
    tree.write(QStringLiteral("A.xojo_code"),
               method + "    x = 1\n  End If\nEnd Sub\n#tag EndMethod\nEnd Module\n#tag EndModule\n");
    QVERIFY(git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("two")}));
    QVERIFY(git({QStringLiteral("branch"), QStringLiteral("older"), QStringLiteral("HEAD~1")}));

    Analyzed a(tree.rootPath());
    QTest::keyClick(a.win.get(), Qt::Key_H, Qt::ControlModifier);
    const auto windows = a.win->findChildren<WinHistory *>();
    QCOMPARE(windows.size(), 1);
    WinHistory *w = windows.constFirst();
    QTRY_VERIFY_WITH_TIMEOUT(!w->reading(), 20000);
    QCOMPARE(w->chart()->points().size(), std::size_t(2));
    QCOMPARE(w->chart()->picked(), 1);
    QVERIFY2(w->pickedCommit()->text().contains(QStringLiteral("1 files, 3 lines of method code, 1 other lines")),
             qPrintable(w->pickedCommit()->text()));
    QTest::keyClick(w->chart(), Qt::Key_Left);
    QCOMPARE(w->chart()->picked(), 0);
    QVERIFY2(w->pickedCommit()->text().contains(QStringLiteral("1 files, 2 lines of method code")),
             qPrintable(w->pickedCommit()->text()));
    QCOMPARE(w->hotspots()->rowCount(), 1);
    QCOMPARE(w->hotspots()->item(0, 1)->text(), QStringLiteral("Run"));
    QCOMPARE(w->hotspots()->item(0, 4)->text(), QStringLiteral("2")); // made, then changed
    QCOMPARE(w->chart()->accessibleName(), QStringLiteral("Lines over time"));
    QCOMPARE(w->hotspots()->accessibleName(), QStringLiteral("Hotspots"));

    // In a dark palette whose Mid is the background's own shade, the other
    // lines still stand apart from the background and from method code: a
    // column of the chart shows three colours that differ plainly.
    {
        QPalette dark = w->chart()->palette();
        dark.setColor(QPalette::Base, QColor(36, 36, 36));
        dark.setColor(QPalette::Mid, QColor(38, 38, 38));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(47, 101, 202));
        w->chart()->setPalette(dark);
        const QImage image = w->chart()->grab().toImage();
        // Halfway between the two commits: away from the picked commit's
        // line; a band of one colour at least six pixels high is an area,
        // not a scale line or an edge.
        const int x = image.width() / 2 + 20;
        const auto shade = [](const QColor &c) { return c.red() + c.green() + c.blue(); };
        bool otherLines = false;
        int run = 0;
        QColor last;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            run = (y > 0 && c == last) ? run + 1 : 1;
            last = c;
            // A grey plainly lighter than the background and darker than the text.
            if (run >= 6 && std::abs(c.blue() - c.red()) < 20 && shade(c) > 3 * 36 + 90 && shade(c) < 3 * 230 - 90)
                otherLines = true;
        }
        QVERIFY2(otherLines, "no shade for the other lines between the background and the text");
    }
    // Another branch: its own history, read at once.
    QTRY_VERIFY(w->revisions()->findText(QStringLiteral("older")) >= 0);
    QVERIFY(w->revisions()->isEnabled());
    w->read(QStringLiteral("older"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->reading(), 20000);
    QCOMPARE(w->chart()->points().size(), std::size_t(1));
    QCOMPARE(w->hotspots()->item(0, 4)->text(), QStringLiteral("1"));
    QTest::keyClick(w, Qt::Key_Escape);
    QTRY_VERIFY(a.win->findChildren<WinHistory *>().isEmpty());

    // Esc while it reads stops the reading and keeps the window, saying
    // so; what arrives later is not shown as if it were complete. A second
    // Esc closes it. A long history, made at once by git fast-import, gives
    // the time to press Esc.
    QByteArray stream;
    for (int i = 0; i < 4000; ++i) {
        const QByteArray body = "x = " + QByteArray::number(i) + "\n";
        stream += "commit refs/heads/long\ncommitter Ann <ann@example.com> " + QByteArray::number(1700000000 + i)
            + " +0000\ndata 1\nc\nM 100644 inline L" + QByteArray::number(i % 50) + ".xojo_code\ndata "
            + QByteArray::number(body.size()) + "\n" + body + "\n";
    }
    {
        QProcess p;
        p.setWorkingDirectory(tree.rootPath());
        p.start(QStringLiteral("git"), {QStringLiteral("fast-import"), QStringLiteral("--quiet")});
        QVERIFY(p.waitForStarted());
        p.write(stream);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000) && p.exitCode() == 0);
    }
    QVERIFY(git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("long")}));
    WinHistory *stopped = a.win->openHistory();
    QVERIFY(stopped);
    QVERIFY(QTest::qWaitForWindowActive(stopped));
    QVERIFY(stopped->reading());
    QTest::keyClick(stopped, Qt::Key_Escape);
    QVERIFY(!stopped->reading());
    QCOMPARE(stopped->status()->text(), QStringLiteral("Stopped before the history was read."));
    QTest::qWait(300);
    QCOMPARE(stopped->status()->text(), QStringLiteral("Stopped before the history was read."));
    QVERIFY(stopped->chart()->points().empty());
    QTest::keyClick(stopped, Qt::Key_Escape);
    QTRY_VERIFY(a.win->findChildren<WinHistory *>().isEmpty());

    // A folder outside any repository: the window says why, no message box.
    TempTree plain;
    plain.write(QStringLiteral("B.xojo_code"), "x = 1\n");
    Analyzed b(plain.rootPath());
    QTest::keyClick(b.win.get(), Qt::Key_H, Qt::ControlModifier);
    const auto outside = b.win->findChildren<WinHistory *>();
    QCOMPARE(outside.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!outside.constFirst()->reading(), 20000);
    QVERIFY2(outside.constFirst()->status()->text().contains(QStringLiteral("not in a git work tree")),
             qPrintable(outside.constFirst()->status()->text()));
    QVERIFY(b.fake.messages.isEmpty());
    outside.constFirst()->close();
    QTRY_VERIFY(b.win->findChildren<WinHistory *>().isEmpty());

#if !defined(Q_OS_WIN)
    // A repository whose HEAD is a FIFO: git waits for ever. The window
    // opens at once, Esc stops the reading, and closing does not wait on git.
    TempTree stuck;
    stuck.write(QStringLiteral("C.xojo_code"), "x = 1\n");
    {
        QProcess p;
        p.setWorkingDirectory(stuck.rootPath());
        p.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
        QVERIFY(p.waitForFinished(20000) && p.exitCode() == 0);
    }
    const QByteArray head = QFile::encodeName(stuck.rootPath() + QStringLiteral("/.git/HEAD"));
    QVERIFY(::unlink(head.constData()) == 0 && ::mkfifo(head.constData(), 0600) == 0);
    Analyzed c(stuck.rootPath());
    QElapsedTimer opened;
    opened.start();
    WinHistory *hung = c.win->openHistory();
    QVERIFY(hung);
    QVERIFY(opened.elapsed() < 1000);
    QTest::qWait(200);
    QVERIFY(hung->reading());
    QTest::keyClick(hung, Qt::Key_Escape);
    QVERIFY(!hung->reading());
    QElapsedTimer closing;
    closing.start();
    QTest::keyClick(hung, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(c.win->findChildren<WinHistory *>().isEmpty(), 5000);
    QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
#endif
}

TALLYWICK_GUI_TEST_MAIN(TestInsightsWindow)

#include "test_insights_window.moc"
