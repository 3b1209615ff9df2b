// Developer tool: counts FOLDER in the real main window and saves a picture
// of the window to OUT.png (used for the README).
//
//   tallywick_screenshot FOLDER OUT.png

#include "app/App.h"
#include "bench/AutoDialogs.h"
#include "ui/WinMain.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    AppObject app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER OUT.png\n", argv[0]);
        return 2;
    }
    AutoDialogs dialogs;
    dialogs.folder = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    WinMain *w = winMain();
    QTimer::singleShot(300, w, [w] {
        w->btnSelectFolder()->click();
        w->btnAnalyze()->click();
    });
    QTimer::singleShot(1500, w, [w, out] {
        w->grab().save(out);
        QCoreApplication::exit(0);
    });
    const int rc = app.exec();
    return rc;
}
