// The licence-agreement window: its text for both builds, its design, the
// shared instance that OK discards, and edits kept while it stays open.

#include "support/FakeDialogs.h"
#include "support/GuiTestMain.h"
#include "ui/Links.h"
#include "ui/WinLicense.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Only the exact name "windows" gives the Windows flavour; any other name, a typo included, falls
// back to macOS.
Flavor flavorNamed(const QString &name)
{
    return name == QLatin1String("windows") ? Flavor::windows() : Flavor::macOS();
}

// Sends pending DeferredDelete events so objects queued with deleteLater are destroyed now, then
// processes whatever those deletions posted, so that QPointer checks afterwards see the object
// gone.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestLicenseWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function so each one starts with no shared licence window;
    // existingWinLicense does not create one just to remove it, and deleting a null pointer does
    // nothing when none exists.
    void cleanup()
    {
        delete existingWinLicense();
        processDeletes();
    }

    // One row per build, each paired with the terminator its text must use: a bare LF for macOS,
    // CR LF for Windows.
    void licenseText_data()
    {
        QTest::addColumn<QString>("flavor");
        QTest::addColumn<QString>("terminator");
        QTest::newRow("macOS") << "macos" << "\n";
        QTest::newRow("Windows") << "windows" << "\r\n";
    }
    void licenseText()
    {
        QFETCH(QString, flavor);
        QFETCH(QString, terminator);
        const QString text = WinLicense::licenseText(flavorNamed(flavor), QStringLiteral("Tallywick"));

        // 22 lines joined by 21 terminators, with none after the last line.
        QCOMPARE(text.count(terminator), 21);
        QVERIFY(!text.endsWith(terminator));
        // Checking each single character as well catches a trailing half terminator that the
        // full-terminator check misses, such as a lone CR at the end of the Windows text.
        QVERIFY(!text.endsWith(QLatin1Char('\n')));
        QVERIFY(!text.endsWith(QLatin1Char('\r')));
        // No stray terminator of the other kind.
        QCOMPARE(text.count(QLatin1Char('\n')), 21);
        // Every CR must belong to a CR LF pair: 21 on Windows and none on macOS, which together
        // with the LF count rules out mixed endings.
        QCOMPARE(text.count(QLatin1Char('\r')), terminator.size() == 2 ? 21 : 0);

        // With the endings checked above, splitting on the flavour's terminator leaves no CR or LF
        // inside any line.
        const QStringList lines = text.split(terminator);
        QCOMPARE(lines.size(), 22);
        // One-based numbers of the lines that must be exactly empty; every other line needs
        // visible content, so a line of spaces fails.
        const QList<int> blank = {2, 5, 7, 9, 15, 18};
        for (int n = 1; n <= 22; ++n) {
            const QString &line = lines.at(n - 1);
            if (blank.contains(n))
                QVERIFY2(line.isEmpty(), qPrintable(QStringLiteral("line %1 should be empty").arg(n)));
            else
                QVERIFY2(!line.trimmed().isEmpty(), qPrintable(QStringLiteral("line %1 is empty").arg(n)));
        }
        QCOMPARE(lines.at(2), QStringLiteral("Software Title: Tallywick"));
        QVERIFY(lines.at(3).contains(QLatin1String("Brennock Software")));
        QVERIFY(lines.at(5).contains(QLatin1String("donationware")));
        QCOMPARE(lines.at(9), QString::fromUtf8("\xE2\x9A\x96\xEF\xB8\x8F Terms of Use"));
        for (int n = 11; n <= 14; ++n)
            QVERIFY(lines.at(n - 1).startsWith(QLatin1String(" - ")));
        QCOMPARE(lines.at(15), QString::fromUtf8("\xE2\x9A\xA0\xEF\xB8\x8F Disclaimer"));
        QVERIFY(lines.at(16).contains(QLatin1String("\"as is\"")));
        QCOMPARE(lines.at(18), QString::fromUtf8("\xF0\x9F\x92\xAC Contact"));
        QCOMPARE(lines.at(19), QStringLiteral("For donations, commercial licensing, or inquiries, please visit:"));
        // The last two lines are built from the Links values rather than literals, so the test
        // follows them if they change.
        QCOMPARE(lines.at(20), QString::fromUtf8("\xF0\x9F\x8C\x90 ") + Links::makerDomain());
        QCOMPARE(lines.at(21), QString::fromUtf8("\xE2\x9C\x89\xEF\xB8\x8F ") + Links::supportEmail());
        // The domain is written bare, without a scheme.
        QVERIFY(!lines.at(20).contains(QLatin1String("://")));
    }

    // The window shows the text built for its flavour, title included.
    void windowText_data()
    {
        QTest::addColumn<QString>("flavor");
        QTest::newRow("macOS") << "macos";
        QTest::newRow("Windows") << "windows";
    }
    void windowText()
    {
        QFETCH(QString, flavor);
        const Flavor f = flavorNamed(flavor);
        // For Windows the expected title is the executable's display name with its last four
        // characters removed; for a 12-character name that keeps the first 8.
        const QString executable = App()->executableDisplayName();
        const QString expectedTitle = f.kind == Flavor::Kind::Windows ? executable.left(executable.size() - 4)
                                                                      : QStringLiteral("Tallywick");
        // Ensures that removing four characters leaves a non-empty title.
        QVERIFY(executable.size() > 4);

        WinLicense window(f);
        QTextDocument *doc = window.txtLicense()->document();
        // One text block per line of the built text.
        QCOMPARE(doc->blockCount(), 22);
        QCOMPARE(doc->findBlockByNumber(2).text(), QStringLiteral("Software Title: ") + expectedTitle);
        // toPlainText joins blocks with LF, so the lines are joined with LF here whatever
        // terminator the flavour uses.
        QCOMPARE(window.txtLicense()->toPlainText(),
                 WinLicense::licenseLines(expectedTitle).join(QLatin1Char('\n')));
    }

    void designValues()
    {
        WinLicense window(Flavor::macOS());
        window.show();
        // Geometry, palette and flag checks need the window actually shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QStringLiteral("License Agreement"));
        QCOMPARE(window.contentSize(), QSize(600, 576));
        const Qt::WindowFlags flags = window.windowFlags();
        // CustomizeWindowHint with only the title hint keeps a title bar with no close, minimise
        // or maximise buttons.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        // Non-modal, so other windows stay usable while it is open.
        QVERIFY(!window.isModal());

        QCOMPARE(window.controlCount(), 2);
        QCOMPARE(window.control(0), window.txtLicense());
        QCOMPARE(window.control(1), window.btnOK());

        QTextEdit *text = window.txtLicense();
        QCOMPARE(text->objectName(), QStringLiteral("txtLicense"));
        // The text area is 537 high, leaving 39 pixels of the 576 content for the button row.
        QCOMPARE(text->geometry(), QRect(0, 0, 600, 537));
        // The text stays editable; editsKeptUntilOk relies on this to add its own note.
        QVERIFY(!text->isReadOnly());
        QCOMPARE(text->font().pixelSize(), 14);
        QVERIFY(!text->font().bold());
        QCOMPARE(text->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(text->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(text->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QCOMPARE(text->lineWrapMode(), QTextEdit::WidgetWidth);
        // Tab moves focus instead of inserting a tab character.
        QVERIFY(text->tabChangesFocus());
        QVERIFY(text->focusPolicy() & Qt::ClickFocus);
        QVERIFY(!(text->focusPolicy() & Qt::TabFocus));

        QPushButton *ok = window.btnOK();
        QCOMPARE(ok->objectName(), QStringLiteral("btnOK"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // Right edge 505 + 84 = 589, 11 short of the 600 width; bottom 543 + 24 = 567, 9 short of
        // 576. resizingKeepsAnchors checks that these margins hold at other sizes.
        QCOMPARE(ok->geometry(), QRect(505, 543, 84, 24));
        QVERIFY(ok->isFlat());
        QVERIFY(ok->autoFillBackground());
        QVERIFY(!ok->isCheckable());
        QCOMPARE(ok->palette().color(QPalette::Button), QColor(128, 255, 128));
        QCOMPARE(ok->palette().color(QPalette::ButtonText), QColor(Qt::black));
        QVERIFY(ok->font().families().contains(QStringLiteral("Consolas")));
        QCOMPARE(ok->font().pixelSize(), 15);
        QVERIFY(ok->font().bold());
        QVERIFY(!(ok->focusPolicy() & Qt::TabFocus));
    }

    void resizingKeepsAnchors()
    {
        WinLicense window(Flavor::macOS());
        window.show();
        // At 400 x 300 the button keeps its size and margins, so x = 400 - 11 - 84 = 305 and y =
        // 300 - 9 - 24 = 267, while the text fills the width and 300 - 39 = 261 of the height.
        window.resizeContent(QSize(400, 300));
        QCoreApplication::processEvents();
        QCOMPARE(window.contentSize(), QSize(400, 300));
        const QRect ok = window.btnOK()->geometry();
        QCOMPARE(400 - (ok.x() + ok.width()), 11);
        QCOMPARE(300 - (ok.y() + ok.height()), 9);
        QCOMPARE(ok.size(), QSize(84, 24));
        QCOMPARE(window.txtLicense()->geometry(), QRect(0, 0, 400, 300 - 39));

        // A request of 10 x 10 is clamped, leaving at least 64 in each dimension.
        window.resizeContent(QSize(10, 10));
        QCoreApplication::processEvents();
        QVERIFY(window.contentSize().width() >= 64);
        QVERIFY(window.contentSize().height() >= 64);
    }

    void sharedInstanceOpensVisibleOnce()
    {
        // cleanup guarantees that no instance exists yet.
        QVERIFY(!existingWinLicense());
        WinLicense *first = winLicense();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // A second request returns the same object instead of creating another; the count of
        // top-level WinLicense widgets below confirms there is only one.
        QCOMPARE(winLicense(), first);
        int windows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows += qobject_cast<WinLicense *>(w) ? 1 : 0;
        QCOMPARE(windows, 1);
    }

    // Edits and the scroll position survive further requests while the
    // window stays open; OK discards it, and the next one starts afresh.
    void editsKeptUntilOk()
    {
        // QPointer becomes null when the window is destroyed, which lets the test detect the
        // deletion that follows OK.
        QPointer<WinLicense> first = winLicense();
        // Shrinking to 300 x 150 makes the text overflow, so the scroll bar gets a non-zero
        // maximum to scroll to.
        first->resizeContent(QSize(300, 150));
        QCoreApplication::processEvents();
        QTextEdit *text = first->txtLicense();
        text->append(QStringLiteral("my own note"));
        QScrollBar *bar = text->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();
        const QString edited = text->toPlainText();

        // A further request while the window is open returns it unchanged; showing it again must
        // reset neither the text nor the scroll position.
        QCOMPARE(winLicense(), first.data());
        first->setVisible(true);
        QCOMPARE(text->toPlainText(), edited);
        QCOMPARE(bar->value(), scrolled);

        // OK clears the shared instance at once, but the widget itself is destroyed by deferred
        // deletion, so processDeletes must run before the QPointer check.
        QTest::mouseClick(first->btnOK(), Qt::LeftButton);
        QVERIFY(!existingWinLicense());
        processDeletes();
        QVERIFY(first.isNull());

        WinLicense *second = winLicense();
        QVERIFY(second);
        QVERIFY(second->isVisible());
        // The new instance is rebuilt from the licence text: the note is gone and the block count
        // is back to 22.
        QVERIFY(!second->txtLicense()->toPlainText().contains(QLatin1String("my own note")));
        QCOMPARE(second->txtLicense()->document()->blockCount(), 22);
    }
};

TALLYWICK_GUI_TEST_MAIN(TestLicenseWindow)
#include "test_license_window.moc"
