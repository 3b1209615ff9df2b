#pragma once
// A DialogService for the bench tools: every dialog answers at once with the
// folder or file set here; messages are printed.

#include "ui/DialogService.h"

#include <cstdio>

class AutoDialogs final : public DialogService {
public:
    AutoDialogs() { setDialogService(this); }
    ~AutoDialogs() override { setDialogService(nullptr); }
    AutoDialogs(const AutoDialogs &) = delete;
    AutoDialogs &operator=(const AutoDialogs &) = delete;

    QString folder;
    QString saveFile;
    QString chooseFolder(const QString &, const QString &) override { return folder; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return saveFile; }
    void showMessage(const QString &text) override { std::printf("message: %s\n", qPrintable(text)); }
    void openUrl(const QUrl &) override {}
};
