#pragma once
// The application object: Qt's application plus the version data the About
// window reads. App() reaches the one instance from anywhere in the program.

#include "Version.h"

#include <QApplication>

struct VersionData {
    int major = TALLYWICK_VERSION_MAJOR;
    int minor = TALLYWICK_VERSION_MINOR;
    int bugFix = TALLYWICK_VERSION_PATCH;
    int nonRelease = TALLYWICK_VERSION_TWEAK;
    int stageCode = 3; // final
    QString text = QStringLiteral(TALLYWICK_VERSION_FULL);
    QString description;
};

class AppObject : public QApplication {
    Q_OBJECT
public:
    AppObject(int &argc, char **argv);

    const VersionData &version() const { return m_version; }
    // The program's own executable file.
    QString executableFile() const;
    // The executable file's name as the file system shows it.
    QString executableDisplayName() const;
    // Lets the event loop handle what is pending, once.
    static void processPendingEvents();

private:
    VersionData m_version;
};

// The application object, or nullptr before it exists.
AppObject *App();
