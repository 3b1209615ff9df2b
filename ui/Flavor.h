#pragma once
// Everything that differs between the macOS and the Windows build of Tallywick,
// gathered in one value. The build picks Flavor::current(); tests construct
// Flavor::macOS() and Flavor::windows() directly so both are exercised on any
// host. Linux builds use the macOS values with Ctrl as the shortcut modifier.

#include <QString>
#include <QStringList>

struct Flavor {
    enum class Kind { MacOS, Windows };

    Kind kind = Kind::MacOS;
    // Terminator that joins every multi-line text the program writes.
    QString lineTerminator;
    // Placeholder of the path field while no folder is shown.
    QString pathHint;
    // Whether the results list draws horizontal and vertical grid lines.
    bool gridLines = false;
    // Quit item of the File menu: caption and shortcut ("" for none).
    QString quitCaption;
    QString quitShortcut;
    // Modifier named in the editing shortcuts ("Cmd" or "Ctrl").
    QString modifier;
    // Windows takes the program title from the executable's displayed name.
    bool titleFromExecutable = false;

    static Flavor macOS(const QString &modifierName = QStringLiteral("Cmd"))
    {
        Flavor f;
        f.kind = Kind::MacOS;
        f.lineTerminator = QStringLiteral("\n");
        f.pathHint = QStringLiteral("No folder selected");
        f.gridLines = false;
        f.quitCaption = QStringLiteral("&Quit");
        f.quitShortcut = modifierName + QStringLiteral("+Q");
        f.modifier = modifierName;
        f.titleFromExecutable = false;
        return f;
    }

    static Flavor windows()
    {
        Flavor f;
        f.kind = Kind::Windows;
        f.lineTerminator = QStringLiteral("\r\n");
        f.pathHint = QStringLiteral("Select XOJO text project folder here");
        f.gridLines = true;
        f.quitCaption = QStringLiteral("E&xit");
        f.quitShortcut = QString();
        f.modifier = QStringLiteral("Ctrl");
        f.titleFromExecutable = true;
        return f;
    }

    // The flavour of this build.
    static const Flavor &current()
    {
#if defined(Q_OS_WIN)
        static const Flavor f = windows();
#elif defined(Q_OS_MACOS)
        static const Flavor f = macOS();
#else
        static const Flavor f = macOS(QStringLiteral("Ctrl"));
#endif
        return f;
    }

    // Joins lines with this build's terminator, without one after the last.
    QString joinLines(const QStringList &lines) const { return lines.join(lineTerminator); }

    // Shortcut text of a command key: the modifier, "+" and the key ("Cmd+O"
    // on macOS, "Ctrl+O" on Windows and Linux).
    QString commandShortcut(QChar key) const { return modifier + QLatin1Char('+') + key; }
    // Shortcut text of an editing command ("Cmd+Z", "Ctrl+Z").
    QString editShortcut(QChar key) const { return commandShortcut(key); }

    // The program title shown in the About window and the licence text.
    // macOS (and Linux) always show the product name. Windows shows the
    // executable's displayed name less its last four characters (its
    // extension, for "Tallywick.exe"); a name of four characters or fewer
    // leaves nothing to show, so the product name stands in for it.
    QString programTitle(const QString &executableDisplayName) const
    {
        if (!titleFromExecutable || executableDisplayName.size() <= 4)
            return productName();
        return executableDisplayName.left(executableDisplayName.size() - 4);
    }

    static QString productName() { return QStringLiteral("Tallywick"); }
};
