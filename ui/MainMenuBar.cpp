/*
 * Builds the program's menus from tables of entries and wires every item that is not a separator
 * to run(). run() either carries out an editing command on whichever text control has the focus or
 * passes the item's name to the DesignWindow holding the bar. Each item keeps its shortcut text as
 * a property, so it can be read back, and gets a key sequence in which "Cmd" is mapped to Qt's
 * Ctrl. One shared bar is kept behind a guarded pointer and made again if it has been deleted.
 */
#include "ui/MainMenuBar.h"

#include "ui/DesignWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// QPointer turns null once the bar is deleted, so the next mainMenuBar() call makes a fresh one.
QPointer<MainMenuBar> g_mainMenuBar;

constexpr const char *kShortcutTextProperty = "shortcutText";
// An entry whose caption is exactly this text is made a separator in addMenu, with no shortcut and
// no handler.
const QString kSeparatorCaption = QStringLiteral("-");

// Removes the selection only, never the character after the cursor.
void deleteSelection(QLineEdit *edit)
{
    // QLineEdit::del() deletes the character after the cursor when nothing is selected, hence the
    // check.
    if (edit->hasSelectedText())
        edit->del();
}

template <class Edit>
void deleteSelection(Edit *edit)
{
    QTextCursor cursor = edit->textCursor();
    // textCursor() hands back a copy; setting it back moves the widget's own cursor to where the
    // removal left it.
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

// The standard editing commands act on whichever text control has the focus.
// Read-only controls can be copied from and selected, never changed.
template <class Edit>
bool runEditCommand(Edit *edit, const QString &command)
{
    const bool writable = !edit->isReadOnly();
    if (command == QLatin1String("undo")) {
        if (writable)
            edit->undo();
    } else if (command == QLatin1String("cut")) {
        if (writable)
            edit->cut();
    } else if (command == QLatin1String("copy")) {
        edit->copy();
    } else if (command == QLatin1String("paste")) {
        if (writable)
            edit->paste();
    } else if (command == QLatin1String("clear")) {
        if (writable)
            deleteSelection(edit);
    } else if (command == QLatin1String("selectAll")) {
        edit->selectAll();
    }
    // True once a text control was found, even when the command was unknown or skipped as
    // read-only; only runOnFocus returns false.
    return true;
}

bool runOnFocus(const QString &command)
{
    // With no focused widget, or a focused widget that is not a text control, every cast yields
    // null and nothing is done.
    QWidget *focus = QApplication::focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return runEditCommand(line, command);
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return runEditCommand(text, command);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return runEditCommand(plain, command);
    return false;
}

} // namespace

MainMenuBar::MainMenuBar(const Flavor &flavor, QWidget *parent) : QMenuBar(parent), m_flavor(flavor)
{
    setObjectName(QStringLiteral("MainMenuBar"));

    addMenu("FileMenu", QStringLiteral("&File"),
            {
                {"FileQuit", m_flavor.quitCaption, m_flavor.quitShortcut, Command::Quit},
            });

    addMenu("EditMenu", QStringLiteral("&Edit"),
            {
                {"EditUndo", QStringLiteral("&Undo"), m_flavor.editShortcut(QLatin1Char('Z')), Command::Undo},
                {"EditSeparator1", kSeparatorCaption, QString(), Command::None},
                {"EditCut", QStringLiteral("Cu&t"), m_flavor.editShortcut(QLatin1Char('X')), Command::Cut},
                {"EditCopy", QStringLiteral("&Copy"), m_flavor.editShortcut(QLatin1Char('C')), Command::Copy},
                {"EditPaste", QStringLiteral("&Paste"), m_flavor.editShortcut(QLatin1Char('V')), Command::Paste},
                {"EditClear", QStringLiteral("&Delete"), QString(), Command::Clear},
                {"EditSeparator2", kSeparatorCaption, QString(), Command::None},
                {"EditSelectAll", QStringLiteral("Select &All"), m_flavor.editShortcut(QLatin1Char('A')),
                 Command::SelectAll},
            });

    addMenu("HelpMenu", QStringLiteral("&Help"),
            {
                {"HelpAbout", QStringLiteral("About"), QString(), Command::None},
                {"HelpLicenseAgreement", QStringLiteral("License Agreement"), QString(), Command::None},
            });
}

void MainMenuBar::addMenu(const char *name, const QString &caption, const QVector<Entry> &entries)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setTitle(caption);
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setVisible(true);
    menu->menuAction()->setEnabled(true);
    // The menu's title action gets an empty shortcut text, so shortcutText() reports "" for it.
    menu->menuAction()->setProperty(kShortcutTextProperty, QString());
    QMenuBar::addMenu(menu);

    for (const Entry &entry : entries) {
        // Items are parented to the bar, not to their menu, so itemNamed()'s search of direct
        // children finds them.
        auto *item = new QAction(this);
        item->setObjectName(QString::fromLatin1(entry.name));
        item->setText(entry.caption);
        item->setVisible(true);
        item->setEnabled(true);
        if (entry.caption == kSeparatorCaption) {
            item->setSeparator(true);
        } else {
            item->setProperty(kShortcutTextProperty, entry.shortcut);
            // An empty shortcut text gives an empty key sequence, which leaves the item with no
            // shortcut.
            item->setShortcut(keySequenceFor(entry.shortcut));
            // Application-wide, so the keys work whichever of the program's windows is active.
            item->setShortcutContext(Qt::ApplicationShortcut);
            // Giving Quit the quit role lets Qt move it to the application menu on macOS.
            item->setMenuRole(entry.command == Command::Quit ? QAction::QuitRole : QAction::NoRole);
            const QString itemName = item->objectName();
            const Command command = entry.command;
            // The command and name are captured by value, so the handler does not depend on the
            // entry table, which is gone once addMenu returns.
            connect(item, &QAction::triggered, this, [this, command, itemName] { run(command, itemName); });
        }
        menuNamed(QString::fromLatin1(name))->addAction(item);
    }
}

QMenu *MainMenuBar::menuNamed(const QString &name) const
{
    // Menus and items are both direct children of the bar; the type parameter keeps a menu and an
    // item of the same name apart.
    return findChild<QMenu *>(name, Qt::FindDirectChildrenOnly);
}

QAction *MainMenuBar::itemNamed(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

QString MainMenuBar::shortcutText(const QAction *item)
{
    return item ? item->property(kShortcutTextProperty).toString() : QString();
}

QKeySequence MainMenuBar::keySequenceFor(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString portable = text;
    if (portable.startsWith(QLatin1String("Cmd+")))
        portable.replace(0, 3, QStringLiteral("Ctrl"));
    return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

bool MainMenuBar::dispatch(const QString &itemName)
{
    // A bar with no parent is its own window, which is never a DesignWindow, so the shared bar
    // from mainMenuBar() hands nothing on and returns false.
    if (auto *owner = qobject_cast<DesignWindow *>(window()); owner && owner != static_cast<QWidget *>(this))
        return owner->handleMenuCommand(itemName);
    return false;
}

void MainMenuBar::run(Command command, const QString &itemName)
{
    switch (command) {
    case Command::Quit:
        quitProgram();
        return;
    case Command::Undo:
        runOnFocus(QStringLiteral("undo"));
        return;
    case Command::Cut:
        runOnFocus(QStringLiteral("cut"));
        return;
    case Command::Copy:
        runOnFocus(QStringLiteral("copy"));
        return;
    case Command::Paste:
        runOnFocus(QStringLiteral("paste"));
        return;
    case Command::Clear:
        runOnFocus(QStringLiteral("clear"));
        return;
    case Command::SelectAll:
        runOnFocus(QStringLiteral("selectAll"));
        return;
    case Command::None:
        // Items with no command of their own, the Help items, are handed on by name; whether the
        // window handled them is ignored.
        dispatch(itemName);
        return;
    }
}

MainMenuBar *mainMenuBar()
{
    // Made on first use with no parent, so closing a window never deletes it.
    if (!g_mainMenuBar)
        g_mainMenuBar = new MainMenuBar();
    return g_mainMenuBar;
}

void quitProgram()
{
    // Closing the windows lets the main window end a running analysis and
    // quit, as it does when the user closes it; the exit code is 0 either way.
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}
