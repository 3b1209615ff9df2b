// The per-build program title and editing shortcut texts.

#include "ui/Flavor.h"

#include <QTest>

// Data-driven checks of the two per-build texts: the window title taken from the executable name,
// and the undo shortcut label.
class TestProgramTitle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // On the macOS flavor the executable name is ignored. On Windows the last four characters are
    // dropped, whatever they are; a name of four characters or fewer, or an empty one, falls back
    // to "Tallywick". For example, "a.exe" has five characters and leaves "a", while ".exe" has
    // exactly four and gives the fallback.
    void programTitle_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("executableName");
        QTest::addColumn<QString>("expected");

        QTest::newRow("macOS ignores the executable") << false << QStringLiteral("Renamed.exe") << "Tallywick";
        QTest::newRow("macOS with no name") << false << QString() << "Tallywick";
        QTest::newRow("Windows shipped name") << true << QStringLiteral("Tallywick.exe") << "Tallywick";
        QTest::newRow("Windows renamed executable") << true << QStringLiteral("Counter.exe") << "Counter";
        QTest::newRow("Windows cuts four characters, whatever they are")
            << true << QStringLiteral("LineTool") << "Line";
        QTest::newRow("Windows five characters") << true << QStringLiteral("a.exe") << "a";
        QTest::newRow("Windows four characters") << true << QStringLiteral(".exe") << "Tallywick";
        QTest::newRow("Windows fewer than four") << true << QStringLiteral("ab") << "Tallywick";
        QTest::newRow("Windows empty name") << true << QString() << "Tallywick";
        // The accented letter survives the cut intact, so the four dropped characters are ".exe"
        // and nothing of the name itself.
        QTest::newRow("Windows non-ASCII name") << true << QStringLiteral("Zähler.exe") << "Zähler";
    }
    void programTitle()
    {
        QFETCH(bool, windows);
        QFETCH(QString, executableName);
        QFETCH(QString, expected);
        // The data column picks the factory, so every row runs through the same programTitle call.
        const Flavor flavor = windows ? Flavor::windows() : Flavor::macOS();
        QCOMPARE(flavor.programTitle(executableName), expected);
    }

    void editShortcut_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("macOS") << 0 << "Cmd+Z";
        QTest::newRow("Windows") << 1 << "Ctrl+Z";
        QTest::newRow("Linux") << 2 << "Ctrl+Z";
    }
    // Row 2 passes "Ctrl" to the macOS factory, so the Linux case shows that the modifier text
    // comes from the factory argument. editShortcut joins modifier, '+' and key: "Ctrl" and 'Z'
    // give "Ctrl+Z".
    void editShortcut()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        const Flavor flavor = which == 0 ? Flavor::macOS()
                            : which == 1 ? Flavor::windows()
                                         : Flavor::macOS(QStringLiteral("Ctrl"));
        QCOMPARE(flavor.editShortcut(QLatin1Char('Z')), expected);
    }
};

// Runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestProgramTitle)
#include "test_program_title.moc"
