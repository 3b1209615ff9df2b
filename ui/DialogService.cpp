#include "ui/DialogService.h"

#include "ui/FileTypes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

namespace {
DialogService *g_service = nullptr;
}

DialogService &dialogs()
{
    static QtDialogService qtService;
    return g_service ? *g_service : qtService;
}

void setDialogService(DialogService *service)
{
    g_service = service;
}

namespace {

// Shows prompt as a line of its own across the top of Qt's own file dialog,
// above the folder list (the platforms' native dialogs have no such line).
void addPrompt(QFileDialog &dialog, const QString &prompt)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid)
        return;
    struct Placed {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> items;
    for (int i = grid->count() - 1; i >= 0; --i) {
        Placed p{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(i, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
        p.item = grid->takeAt(i);
        items.push_back(p);
    }
    for (const Placed &p : items)
        grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
    auto *label = new QLabel(prompt, &dialog);
    label->setObjectName(QStringLiteral("prompt"));
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, grid->columnCount());
}

} // namespace

std::unique_ptr<QFileDialog> QtDialogService::makeFolderDialog(const QString &title, const QString &prompt)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, title);
#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
    // Qt's own dialog, which can show the prompt and reads well to screen
    // readers, rather than whichever toolkit's dialog a theme would pick.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
#endif
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    addPrompt(*dialog, prompt);
    dialog->setAccessibleDescription(prompt);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

std::unique_ptr<QFileDialog> QtDialogService::makeSaveDialog(const QString &title, const QString &suggestedName,
                                                             const QString &filter)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    // A registered file type's name filters by the type's extensions.
    if (!filter.isEmpty())
        dialog->setNameFilter(report::dialogNameFilter(filter));
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

std::unique_ptr<QMessageBox> QtDialogService::makeMessageBox(const QString &text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                                             QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

namespace {
// Runs a file dialog modally: the chosen path, or an empty string.
QString chosenPath(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString QtDialogService::chooseFolder(const QString &title, const QString &prompt)
{
    return chosenPath(*makeFolderDialog(title, prompt));
}

QString QtDialogService::chooseSaveFile(const QString &title, const QString &suggestedName, const QString &filter)
{
    return chosenPath(*makeSaveDialog(title, suggestedName, filter));
}

void QtDialogService::showMessage(const QString &text)
{
    makeMessageBox(text)->exec();
}

void QtDialogService::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
