#pragma once
// The program's one menu bar: File (quit), Edit (the standard editing
// commands, acting on the focused text control) and Help (About, License
// Agreement). Captions and shortcuts follow the build's Flavor.
//
// Items carry their names as object names, so windows find them by name.
// Items without a command of their own (the Help items) are handed, by name,
// to the menu handlers of the window that holds the bar.

#include "ui/Flavor.h"

#include <QMenuBar>

class QAction;
class QMenu;

class MainMenuBar final : public QMenuBar {
    Q_OBJECT
public:
    explicit MainMenuBar(const Flavor &flavor = Flavor::current(), QWidget *parent = nullptr);

    const Flavor &flavor() const { return m_flavor; }

    // A menu or an item of this bar by name, or nullptr.
    QMenu *menuNamed(const QString &name) const;
    QAction *itemNamed(const QString &name) const;

    // The shortcut text an item was given ("Cmd+Q", "Ctrl+Z"; "" for none).
    static QString shortcutText(const QAction *item);
    // The key sequence for a shortcut text: "Cmd" stands for the command
    // modifier, which Qt calls Ctrl on every platform.
    static QKeySequence keySequenceFor(const QString &shortcutText);

    // Hands a command to the window holding the bar; true when handled.
    bool dispatch(const QString &itemName);

private:
    enum class Command { None, Quit, Undo, Cut, Copy, Paste, Clear, SelectAll };
    struct Entry {
        const char *name;
        QString caption;
        QString shortcut;
        Command command = Command::None;
    };
    void addMenu(const char *name, const QString &caption, const QVector<Entry> &entries);
    void run(Command command, const QString &itemName);

    Flavor m_flavor;
};

// The shared menu bar; the first call creates it, with no parent.
MainMenuBar *mainMenuBar();

// Ends the program as closing the main window does, with exit code 0.
void quitProgram();
