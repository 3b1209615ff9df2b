// Tallywick: counts the lines of code of Xojo projects kept in text format.
//
// Start-up: the file types, the application object and the shared menu bar,
// then the shared main window once the event loop is about to run; the loop
// runs until the main window closes or File > Quit is chosen.

#include "ui/App.h"
#include "ui/FileTypes.h"
#include "ui/MainMenuBar.h"
#include "ui/WinMain.h"

#include <QTimer>

int main(int argc, char **argv)
{
    FileTypeGroup1::Initialise();
    AppObject app(argc, argv);
    // The shared menu bar, made before any window, is the application's
    // menu bar (on macOS a menu bar without a parent serves every window).
    mainMenuBar();
    QTimer::singleShot(0, &app, [] { winMain(); });
    return app.exec();
}
