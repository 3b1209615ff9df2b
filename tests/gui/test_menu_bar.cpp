// The shared menu bar: its tree for each build, the main window's item
// accessors and hidden Edit menu, the Help commands, the editing commands on
// the focused text control, and Quit.

#include "support/FakeDialogs.h"
#include "support/GuiTestMain.h"
#include "ui/MainMenuBar.h"
#include "ui/WinAbout.h"
#include "ui/WinLicense.h"
#include "ui/WinMain.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTextDocument>
#include <QTimer>

namespace {

// One expected menu or item: name is the object name, caption is the text or "-" for a separator,
// and shortcut is the text shortcutText should give, empty when there is none.
struct Item {
    QString name;
    QString caption;
    QString shortcut;
};
using Tree = QList<QPair<Item, QList<Item>>>;

// Builds the expected tree for one build; only Quit's caption and shortcut change outright, while
// mod prefixes every Edit shortcut, so mod "Cmd" turns sc("Z") into "Cmd+Z".
Tree expectedTree(const QString &quitCaption, const QString &quitShortcut, const QString &mod)
{
    const auto sc = [&mod](const char *key) { return mod + QLatin1Char('+') + QLatin1String(key); };
    return {
        {{"FileMenu", "&File", ""}, {{"FileQuit", quitCaption, quitShortcut}}},
        {{"EditMenu", "&Edit", ""},
         {{"EditUndo", "&Undo", sc("Z")},
          {"EditSeparator1", "-", ""},
          {"EditCut", "Cu&t", sc("X")},
          {"EditCopy", "&Copy", sc("C")},
          {"EditPaste", "&Paste", sc("V")},
          {"EditClear", "&Delete", ""},
          {"EditSeparator2", "-", ""},
          {"EditSelectAll", "Select &All", sc("A")}}},
        {{"HelpMenu", "&Help", ""},
         {{"HelpAbout", "About", ""}, {"HelpLicenseAgreement", "License Agreement", ""}}},
    };
}

// deleteLater only marks a widget; sending the posted DeferredDelete events destroys it now, so a
// QPointer checked right after this call is already null.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// One kind of text control, driven the same way in the editing tests.
struct TextControl {
    // Owned by the parent passed to makeControl, so it dies with that host widget.
    QWidget *widget = nullptr;
    std::function<QString()> text;
    std::function<void(const QString &)> setText;
    std::function<QString()> selected;
    std::function<void(int, int)> select;   // from, length
    std::function<void(bool)> setReadOnly;
};

// QTextEdit and QPlainTextEdit share the cursor-based calls.
template <class Edit>
void setUpTextEdit(TextControl &c, Edit *e)
{
    c.widget = e;
    c.text = [e] { return e->toPlainText(); };
    c.setText = [e](const QString &t) { e->setPlainText(t); };
    c.selected = [e] { return e->textCursor().selectedText(); };
    // Sets the anchor at from and moves the position length further while keeping the anchor, so
    // select(6, 5) on "hello world" selects "world" and select(11, 0) leaves just a cursor at the
    // end.
    c.select = [e](int from, int length) {
        QTextCursor cursor = e->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(from + length, QTextCursor::KeepAnchor);
        e->setTextCursor(cursor);
    };
    c.setReadOnly = [e](bool on) { e->setReadOnly(on); };
}

// Any kind other than "QLineEdit" or "QTextEdit" falls through to a QPlainTextEdit.
TextControl makeControl(const QString &kind, QWidget *parent)
{
    TextControl c;
    if (kind == QLatin1String("QLineEdit")) {
        auto *e = new QLineEdit(parent);
        c.widget = e;
        c.text = [e] { return e->text(); };
        c.setText = [e](const QString &t) { e->setText(t); };
        c.selected = [e] { return e->selectedText(); };
        c.select = [e](int from, int length) { e->setSelection(from, length); };
        c.setReadOnly = [e](bool on) { e->setReadOnly(on); };
    } else if (kind == QLatin1String("QTextEdit")) {
        setUpTextEdit(c, new QTextEdit(parent));
    } else {
        setUpTextEdit(c, new QPlainTextEdit(parent));
    }
    return c;
}

// Looks the item up on the shared bar by object name; a failed lookup returns from this helper
// only, so the calling test goes on but is marked failed.
void trigger(const char *name)
{
    QAction *item = mainMenuBar()->itemNamed(QString::fromLatin1(name));
    QVERIFY2(item, name);
    item->trigger();
}

} // namespace

// Registers Tree with the meta-type system so it can be a QTest data column in menuTree_data.
Q_DECLARE_METATYPE(Tree)

class TestMenuBar : public QObject {
    Q_OBJECT
private:
    // Held for the test object's whole life, so every test function below runs with the same fakes
    // in place.
    FakeDialogs m_dialogs;

private Q_SLOTS:
    // Deletes the shared About window and any License window after each test, so the next test
    // sees neither; deleting a null pointer does nothing when none was opened.
    void cleanup()
    {
        delete winAbout();
        delete existingWinLicense();
        processDeletes();
    }

    void menuTree_data()
    {
        // 0, 1 and 2 pick the build in menuTree; the Linux row is the macOS flavor given "Ctrl" as
        // its modifier text.
        QTest::addColumn<int>("flavor");
        QTest::addColumn<Tree>("expected");
        QTest::newRow("macOS") << 0 << expectedTree("&Quit", "Cmd+Q", "Cmd");
        QTest::newRow("Windows") << 1 << expectedTree("E&xit", "", "Ctrl");
        QTest::newRow("Linux") << 2 << expectedTree("&Quit", "Ctrl+Q", "Ctrl");
    }
    void menuTree()
    {
        QFETCH(int, flavor);
        QFETCH(Tree, expected);
        const Flavor f = flavor == 0 ? Flavor::macOS() : flavor == 1 ? Flavor::windows()
                                                                     : Flavor::macOS(QStringLiteral("Ctrl"));
        MainMenuBar bar(f);

        // The bar's own actions are its top-level menus, in order, so index m pairs with
        // expected.at(m).
        const QList<QAction *> menus = bar.actions();
        QCOMPARE(menus.size(), expected.size());
        for (int m = 0; m < menus.size(); ++m) {
            const Item &menuItem = expected.at(m).first;
            QMenu *menu = menus.at(m)->menu();
            QVERIFY(menu);
            QCOMPARE(menu->objectName(), menuItem.name);
            QCOMPARE(menu->title(), menuItem.caption);
            // Every top-level menu is visible, enabled and carries no shortcut of its own.
            QVERIFY(menus.at(m)->isVisible());
            QVERIFY(menus.at(m)->isEnabled());
            QVERIFY(menus.at(m)->shortcut().isEmpty());
            // menuNamed and itemNamed must hand back the very objects found by walking the tree.
            QCOMPARE(bar.menuNamed(menuItem.name), menu);

            const QList<QAction *> items = menu->actions();
            const QList<Item> &want = expected.at(m).second;
            QCOMPARE(items.size(), want.size());
            for (int i = 0; i < items.size(); ++i) {
                QAction *item = items.at(i);
                const Item &w = want.at(i);
                QCOMPARE(item->objectName(), w.name);
                QCOMPARE(bar.itemNamed(w.name), item);
                QVERIFY(item->isVisible());
                QVERIFY(item->isEnabled());
                // Separators are marked by the caption "-" and must have neither a shortcut nor
                // shortcut text.
                const bool separator = w.caption == QLatin1String("-");
                QCOMPARE(item->isSeparator(), separator);
                if (separator) {
                    QVERIFY(item->shortcut().isEmpty());
                    QVERIFY(MainMenuBar::shortcutText(item).isEmpty());
                    continue;
                }
                QCOMPARE(item->text(), w.caption);
                QCOMPARE(MainMenuBar::shortcutText(item), w.shortcut);
                if (w.shortcut.isEmpty()) {
                    QVERIFY(item->shortcut().isEmpty());
                } else {
                    // "Cmd" is Qt's Ctrl, which Qt itself puts on Command on macOS.
                    const QString key = w.shortcut.section(QLatin1Char('+'), 1);
                    // section(1) keeps what follows the first "+", so "Cmd+Q" and "Ctrl+Q" both
                    // expect the sequence Ctrl+Q.
                    QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+") + key));
                }
                // Only Quit takes QuitRole; every other item keeps NoRole.
                QCOMPARE(item->menuRole(), w.name == QLatin1String("FileQuit") ? QAction::QuitRole
                                                                               : QAction::NoRole);
            }
        }
    }

    void keySequenceFor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("expected");
        // "Cmd" and "Ctrl" both map to Qt's Ctrl modifier, and empty text gives an empty sequence.
        QTest::newRow("Cmd") << "Cmd+Q" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("Ctrl") << "Ctrl+Z" << QKeySequence(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("none") << "" << QKeySequence();
    }
    void keySequenceFor()
    {
        QFETCH(QString, text);
        QFETCH(QKeySequence, expected);
        QCOMPARE(MainMenuBar::keySequenceFor(text), expected);
    }

    // The main window shows the shared bar, finds its items by name and
    // hides the Edit menu on opening; the bar outlives the window.
    void mainWindowUsesSharedBar()
    {
        MainMenuBar *shared = mainMenuBar();
        // Each call returns the same single bar.
        QCOMPARE(mainMenuBar(), shared);

        auto *window = new WinMain(Flavor::macOS());
        // The window shows the shared bar itself rather than a copy of it.
        QCOMPARE(window->menuWidget(), static_cast<QWidget *>(shared));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The bar sits above the content area, which keeps its design size.
        QCOMPARE(window->contentSize(), QSize(800, 600));
        QVERIFY(shared->isVisible());

        QCOMPARE(window->FileMenu(), shared->menuNamed(QStringLiteral("FileMenu")));
        QCOMPARE(window->EditMenu(), shared->menuNamed(QStringLiteral("EditMenu")));
        QCOMPARE(window->HelpMenu(), shared->menuNamed(QStringLiteral("HelpMenu")));
        // Each accessor must return the shared bar's item with the matching object name,
        // separators included.
        const QList<QPair<QAction *, const char *>> items = {
            {window->FileQuit(), "FileQuit"},
            {window->EditUndo(), "EditUndo"},
            {window->EditSeparator1(), "EditSeparator1"},
            {window->EditCut(), "EditCut"},
            {window->EditCopy(), "EditCopy"},
            {window->EditPaste(), "EditPaste"},
            {window->EditClear(), "EditClear"},
            {window->EditSeparator2(), "EditSeparator2"},
            {window->EditSelectAll(), "EditSelectAll"},
            {window->HelpAbout(), "HelpAbout"},
            {window->HelpLicenseAgreement(), "HelpLicenseAgreement"},
        };
        for (const auto &[item, name] : items) {
            QVERIFY2(item, name);
            QCOMPARE(item->objectName(), QString::fromLatin1(name));
            QCOMPARE(item, shared->itemNamed(QString::fromLatin1(name)));
        }

        window->show();
        // The window hides the Edit menu's action on the bar while Undo inside it stays visible.
        QVERIFY(!window->EditMenu()->menuAction()->isVisible());
        QVERIFY(window->FileMenu()->menuAction()->isVisible());
        QVERIFY(window->HelpMenu()->menuAction()->isVisible());
        QVERIFY(window->EditUndo()->isVisible());
        QVERIFY(window->hasMenuHandler(QStringLiteral("HelpAbout")));
        QVERIFY(window->hasMenuHandler(QStringLiteral("HelpLicenseAgreement")));

        // The guard turns null if deleting the window also destroys the bar.
        const QPointer<MainMenuBar> guard(shared);
        delete window;
        processDeletes();
        QVERIFY(!guard.isNull());
        QCOMPARE(mainMenuBar(), shared);
        // Hidden for the whole program, not only for that window.
        QVERIFY(!shared->menuNamed(QStringLiteral("EditMenu"))->menuAction()->isVisible());
    }

    void helpAboutShowsSharedWindow()
    {
        auto *window = new WinMain(Flavor::macOS());
        window->show();
        // Calling the About handler directly must report success and leave the shared About window
        // shown.
        QVERIFY(window->_HelpAbout_Action());
        WinAbout *about = winAbout();
        QVERIFY(about->isVisible());

        // Button1 only hides the window, so triggering About again shows the same instance.
        QTest::mouseClick(about->Button1(), Qt::LeftButton);
        QVERIFY(!about->isVisible());
        window->HelpAbout()->trigger();
        QCOMPARE(winAbout(), about);
        QVERIFY(about->isVisible());
        // Counting top-level About windows proves that a second trigger opened no new one.
        int aboutWindows = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            aboutWindows += qobject_cast<WinAbout *>(w) ? 1 : 0;
        QCOMPARE(aboutWindows, 1);
        delete window;
    }

    void helpLicenseShowsOrRaisesSharedWindow()
    {
        auto *window = new WinMain(Flavor::macOS());
        window->show();
        // Before the first trigger there is no License window at all.
        QVERIFY(!existingWinLicense());
        window->HelpLicenseAgreement()->trigger();
        QPointer<WinLicense> first = existingWinLicense();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        // The edit marks this instance, so a second trigger that rebuilt it would lose the text.
        first->txtLicense()->setPlainText(QStringLiteral("edited"));

        QVERIFY(window->_HelpLicenseAgreement_Action());
        QCOMPARE(existingWinLicense(), first.data());
        QCOMPARE(first->txtLicense()->toPlainText(), QStringLiteral("edited"));

        // OK closes and deletes the window; once deletions are flushed the pointer is null, and
        // the next trigger builds a new window with its text reloaded to 22 blocks.
        QTest::mouseClick(first->btnOK(), Qt::LeftButton);
        processDeletes();
        QVERIFY(first.isNull());
        window->HelpLicenseAgreement()->trigger();
        QVERIFY(existingWinLicense());
        QVERIFY(existingWinLicense()->isVisible());
        QCOMPARE(existingWinLicense()->txtLicense()->document()->blockCount(), 22);
        delete window;
    }

    // Undo, cut, copy, paste, delete and select all act on the focused text
    // control; read-only controls are copied from but never changed.
    void editCommands_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << "QLineEdit";
        QTest::newRow("text edit") << "QTextEdit";
        QTest::newRow("plain text edit") << "QPlainTextEdit";
    }
    void editCommands()
    {
        QFETCH(QString, kind);
        // The control is a child of this stack widget and is destroyed with it at the end.
        QWidget host;
        TextControl c = makeControl(kind, &host);
        host.show();
        // The commands act on the focused widget, so the host must be active and the control
        // focused before any trigger.
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        c.widget->setFocus();
        QCOMPARE(QApplication::focusWidget(), c.widget);
        QClipboard *clipboard = QGuiApplication::clipboard();

        c.setText(QStringLiteral("hello world"));
        trigger("EditSelectAll");
        QCOMPARE(c.selected(), QStringLiteral("hello world"));

        c.select(6, 5);
        trigger("EditCopy");
        QCOMPARE(clipboard->text(), QStringLiteral("world"));
        QCOMPARE(c.text(), QStringLiteral("hello world"));

        c.select(0, 6);
        trigger("EditCut");
        QCOMPARE(c.text(), QStringLiteral("world"));
        QCOMPARE(clipboard->text(), QStringLiteral("hello "));

        // Undo reverts the cut, restoring "hello world".
        trigger("EditUndo");
        QCOMPARE(c.text(), QStringLiteral("hello world"));

        // A cursor at the end with nothing selected makes Paste append the clipboard's "hello ",
        // giving "hello worldhello ".
        c.select(11, 0);
        trigger("EditPaste");
        QCOMPARE(c.text(), QStringLiteral("hello worldhello "));

        // Delete removes the selection, and nothing when there is none.
        c.select(0, 0);
        trigger("EditClear");
        QCOMPARE(c.text(), QStringLiteral("hello worldhello "));
        // Selecting six characters from 5 removes " world", leaving "hellohello ".
        c.select(5, 6);
        trigger("EditClear");
        QCOMPARE(c.text(), QStringLiteral("hellohello "));

        c.setText(QStringLiteral("fixed"));
        c.setReadOnly(true);
        // A known clipboard value makes a wrongful paste visible in the text.
        clipboard->setText(QStringLiteral("pasted"));
        c.select(0, 3);
        // None of the four changing commands may alter "fixed"; Copy and Select All still work, so
        // select(0, 3) copies "fix".
        for (const char *command : {"EditCut", "EditPaste", "EditClear", "EditUndo"}) {
            trigger(command);
            QVERIFY2(c.text() == QLatin1String("fixed"), command);
        }
        trigger("EditCopy");
        QCOMPARE(clipboard->text(), QStringLiteral("fix"));
        trigger("EditSelectAll");
        QCOMPARE(c.selected(), QStringLiteral("fixed"));
    }

    void editCommandsWithoutTextControlDoNothing()
    {
        QWidget host;
        // A plain focusable widget that is not a text control, so no edit command has a target.
        auto *button = new QWidget(&host);
        button->setFocusPolicy(Qt::StrongFocus);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        button->setFocus();
        // Clipboard text that must survive: a Cut or Copy acting on the wrong widget would replace
        // it.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        for (const char *command : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
            trigger(command);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    // Quit ends the program as closing the main window does: exit code 0.
    // Runs last, since it ends the event loop.
    void quitEndsProgram()
    {
        auto *window = new WinMain(Flavor::macOS());
        window->show();
        // A zero timer fires only once exec below has started the event loop, so Quit is triggered
        // from inside it.
        QTimer::singleShot(0, window, [window] { window->FileQuit()->trigger(); });
        // Safety net: a quit that does nothing fails instead of hanging.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
        // exec returns 0 when Quit ends the loop, and 99 only if the safety timer fires first.
        QCOMPARE(QCoreApplication::exec(), 0);
        // Quitting also hides the main window.
        QVERIFY(!window->isVisible());
        delete window;
    }
};

TALLYWICK_GUI_TEST_MAIN(TestMenuBar)
#include "test_menu_bar.moc"
