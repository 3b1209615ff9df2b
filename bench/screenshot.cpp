// Developer tool: counts FOLDER in the real main window and saves a picture
// of the window to OUT.png (used for the README).
//
//   tallywick_screenshot FOLDER OUT.png

#include "app/App.h"
#include "ui/DialogService.h"
#include "ui/WinMain.h"

#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {
class AutoDialogs final : public DialogService {
public:
    QString folder;
    QString chooseFolder(const QString &, const QString &) override { return folder; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    void showMessage(const QString &) override {}
    void openUrl(const QUrl &) override {}
};
} // namespace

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
    setDialogService(&dialogs);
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
    setDialogService(nullptr);
    return rc;
}
