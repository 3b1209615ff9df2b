#include "ui/App.h"

#include <QFileInfo>
#include <QFile>
#include <QIcon>
#include <QSettings>

namespace {

// The application icon in every size the program carries. Empty where the
// icon resources are not linked in (the test programs).
QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/tallywick-%1.png").arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

// Qt's file dialog keeps its history, last folder and layout in the user's
// Qt settings whenever one closes, and reads them back when the next opens.
// The program keeps no settings and writes nothing but the report, so this
// process's user settings point below a device file, where no folder and no
// file can be made: reads find nothing, writes fail quietly. (Qt ignores this
// for its native settings store on macOS and Windows.)
void keepNoSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null/tallywick"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null/tallywick"));
}

} // namespace

AppObject::AppObject(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tallywick"));
    setOrganizationName(QStringLiteral("Brennock Software"));
    setApplicationVersion(m_version.text);
    // No display name of its own: Qt would append it to every window and
    // dialog title (" — Tallywick") on Linux, and the titles are designed.
    setDesktopFileName(QStringLiteral("com.brennocksoftware.tallywick"));
    setWindowIcon(applicationIcon());
    keepNoSettings();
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
