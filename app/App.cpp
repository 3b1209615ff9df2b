/*
 * Builds the Qt application object: it sets the program's names, version and desktop entry, and
 * gives every window an icon made from whichever sized pictures the resources hold. App() reaches
 * the one running instance from anywhere in the program.
 */
#include "app/App.h"

#include <QFileInfo>
#include <QFile>
#include <QIcon>

namespace {

// The application icon in every size the program carries. Empty where the
// icon resources are not linked in (the test programs).
QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/tallywick-%1.png").arg(size);
        // A size whose picture is absent is skipped, so the icon can end up with fewer sizes or
        // with none.
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace

AppObject::AppObject(int &argc, char **argv) : QApplication(argc, argv)
{
    Constructor();
    setApplicationName(QStringLiteral("Tallywick"));
    setOrganizationName(QStringLiteral("Brennock Software"));
    setApplicationVersion(m_version.text);
    setApplicationDisplayName(QStringLiteral("Tallywick"));
    setDesktopFileName(QStringLiteral("com.brennocksoftware.tallywick"));
    setWindowIcon(applicationIcon());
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
    // Null when no application exists yet, or when the running one is not an AppObject.
    return qobject_cast<AppObject *>(QCoreApplication::instance());
}
