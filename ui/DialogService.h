#pragma once
// Everything that would stop the program to wait for the user, or hand
// something to another program: folder and save dialogs, message boxes and
// the URL opener. Windows reach them only through dialogs(); tests install a
// fake that answers at once and records what was asked.

#include <QString>
#include <QUrl>

#include <memory>

class QFileDialog;
class QMessageBox;

class DialogService {
public:
    virtual ~DialogService() = default;

    // A folder chosen by the user, or an empty string when cancelled.
    virtual QString chooseFolder(const QString &title, const QString &prompt) = 0;
    // A file name to save to, or an empty string when cancelled.
    virtual QString chooseSaveFile(const QString &title, const QString &suggestedName, const QString &filter) = 0;
    // A modal message box with one text.
    virtual void showMessage(const QString &text) = 0;
    // Opens an address in the default browser.
    virtual void openUrl(const QUrl &url) = 0;
};

// The service in use: Qt's own dialogs unless another was installed.
DialogService &dialogs();
// Installs a service (not owned); nullptr goes back to Qt's dialogs.
void setDialogService(DialogService *service);

class QtDialogService final : public DialogService {
public:
    QString chooseFolder(const QString &title, const QString &prompt) override;
    QString chooseSaveFile(const QString &title, const QString &suggestedName, const QString &filter) override;
    void showMessage(const QString &text) override;
    void openUrl(const QUrl &url) override;

    // The dialogs exactly as the methods above show them, built but not yet
    // shown, so they can be looked at without waiting on a modal dialog.
    static std::unique_ptr<QFileDialog> makeFolderDialog(const QString &title, const QString &prompt);
    static std::unique_ptr<QFileDialog> makeSaveDialog(const QString &title, const QString &suggestedName,
                                                       const QString &filter);
    static std::unique_ptr<QMessageBox> makeMessageBox(const QString &text);
};
