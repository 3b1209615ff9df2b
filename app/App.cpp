#include "app/App.h"

#include <QFileInfo>

AppObject::AppObject(int &argc, char **argv) : QApplication(argc, argv)
{
    Constructor();
    setApplicationName(QStringLiteral("Tallywick"));
    setOrganizationName(QStringLiteral("Brennock Software"));
    setApplicationVersion(m_version.text);
    setApplicationDisplayName(QStringLiteral("Tallywick"));
    setDesktopFileName(QStringLiteral("tallywick"));
}

QString AppObject::executableFile() const
{
    return QCoreApplication::applicationFilePath();
}

QString AppObject::executableDisplayName() const
{
    return QFileInfo(executableFile()).fileName();
}

void AppObject::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

AppObject *App()
{
    return qobject_cast<AppObject *>(QCoreApplication::instance());
}
