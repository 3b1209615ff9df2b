// Tallywick: counts the lines of code of Xojo projects kept in text format.
//
// Start-up: the file types, the application object, then the shared main
// window once the event loop is about to run; the loop runs until the main
// window closes.

#include "app/App.h"
#include "report/FileTypes.h"
#include "ui/WinMain.h"

#include <QTimer>

int main(int argc, char **argv)
{
    FileTypeGroup1::Initialise();
    AppObject app(argc, argv);
    app.Event_Opening();
    QTimer::singleShot(0, &app, [] { winMain(); });
    return app.exec();
}
