#include "app/App.h"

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

void AppObject::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

AppObject *App()
{
    return qobject_cast<AppObject *>(QCoreApplication::instance());
}
