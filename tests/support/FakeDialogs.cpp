/*
 * Records every folder dialog, save dialog, message and opened URL in its public lists. Folder and
 * save dialogs are answered from their queues in order, and an empty string comes back once a
 * queue runs dry.
 */
#include "support/FakeDialogs.h"

QString FakeDialogs::chooseFolder(const QString &title, const QString &prompt)
{
    folderDialogs.push_back({title, prompt, {}});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QString FakeDialogs::chooseSaveFile(const QString &title, const QString &suggestedName, const QString &filter)
{
    saveDialogs.push_back({title, suggestedName, filter});
    return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

void FakeDialogs::showMessage(const QString &text)
{
    messages.push_back(text);
}

void FakeDialogs::openUrl(const QUrl &url)
{
    openedUrls.push_back(url);
}
