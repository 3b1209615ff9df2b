#pragma once
// The application object: Qt's application plus the version data the About
// window reads. App() reaches the one instance from anywhere in the program.

#include <QApplication>

struct VersionData {
    int major = 1;
    int minor = 0;
    int bugFix = 0;
    int nonRelease = 0;
    int stageCode = 3; // final
    QString text = QStringLiteral("1.0.0.0");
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
