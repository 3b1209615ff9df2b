#include "ui/DialogService.h"

#include "report/FileTypes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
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

QString QtDialogService::chooseFolder(const QString &title, const QString &prompt)
{
    QFileDialog dialog(nullptr, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::LookIn, prompt);
    dialog.setAccessibleDescription(prompt);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogService::chooseSaveFile(const QString &title, const QString &suggestedName, const QString &filter)
{
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(suggestedName);
    // A registered file type's name filters by the type's extensions.
    if (!filter.isEmpty())
        dialog.setNameFilter(report::dialogNameFilter(filter));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtDialogService::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtDialogService::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
