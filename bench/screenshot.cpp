// Developer tool: counts FOLDER in the real main window and saves a picture
// of the window to OUT.png (used for the README); with INSIGHTS.png also one
// of the Insights window for the whole run, in a dark palette with "dark",
// showing its owners or copies tab when TAB says so, or of the History
// window with "history" (FOLDER in a git repository), or of the Other
// Formats window with "formats".
//
//   tallywick_screenshot FOLDER OUT.png [SECOND.png [dark|light [owners|copies|history|formats]]]

#include "ui/App.h"
#include "bench/AutoDialogs.h"
#include "ui/ResultsModel.h"
#include "ui/WinHistory.h"
#include "ui/WinOtherFormats.h"
#include "ui/WinInsights.h"
#include "ui/WinMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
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
    const QString insights = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QByteArray tab = argc > 5 ? QByteArray(argv[5]) : QByteArray();
    if (argc > 4 && QByteArray(argv[4]) == "dark") {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
        dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
        dark.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
        dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
        QApplication::setPalette(dark);
    }
    WinMain *w = winMain();
    QTimer::singleShot(300, w, [w] {
        w->btnSelectFolder()->click();
        w->btnAnalyze()->click();
    });
    // Pictures once the run has ended and the window has settled.
    QObject::connect(w, &WinMain::analysisFinished, w, [w, out, insights, tab] {
        QTimer::singleShot(500, w, [w, out, insights, tab] {
            w->grab().save(out);
            if (!insights.isEmpty() && tab == "formats") {
                if (WinOtherFormats *f = w->openOtherFormats()) {
                    while (f->reading())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
                    f->grab().save(insights);
                }
            } else if (!insights.isEmpty() && tab == "history") {
                if (WinHistory *h = w->openHistory()) {
                    while (h->reading())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
                    h->grab().save(insights);
                }
            } else if (!insights.isEmpty()) {
                QElapsedTimer opening;
                opening.start();
                if (WinInsights *i = w->openInsights(w->results()->lastRowIndex())) {
                    std::printf("Insights for the whole run opened in %lld ms\n",
                                static_cast<long long>(opening.elapsed()));
                    // Its members fill in from a worker thread.
                    while (i->membersPending())
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    std::printf("Its member table was filled %lld ms after the click\n",
                                static_cast<long long>(opening.elapsed()));
                    if (tab == "owners")
                        i->tabs()->setCurrentWidget(i->owners());
                    else if (tab == "copies") {
                        i->tabs()->setCurrentWidget(i->copies());
                        i->copies()->selectRow(0);
                    }
                    i->grab().save(insights);
                }
            }
            QCoreApplication::exit(0);
        });
    });
    const int rc = app.exec();
    return rc;
}
