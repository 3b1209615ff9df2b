#pragma once
// A DialogService for tests: answers every dialog at once from queued
// answers and records what the program asked and showed.

#include "ui/DialogService.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>

class FakeDialogs final : public DialogService {
public:
    FakeDialogs() { setDialogService(this); }
    ~FakeDialogs() override { setDialogService(nullptr); }

    // Answers for the next folder and save dialogs; an empty string cancels.
    QQueue<QString> folderAnswers;
    QQueue<QString> saveAnswers;

    struct Asked {
        QString title;
        QString prompt;   // folder dialog: prompt; save dialog: suggested name
        QString filter;
    };
    QList<Asked> folderDialogs;
    QList<Asked> saveDialogs;
    QStringList messages;
    QList<QUrl> openedUrls;

    QString chooseFolder(const QString &title, const QString &prompt) override;
    QString chooseSaveFile(const QString &title, const QString &suggestedName, const QString &filter) override;
    void showMessage(const QString &text) override;
    void openUrl(const QUrl &url) override;
};
