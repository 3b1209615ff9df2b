#pragma once
// Where a test finds its data and the programs it runs, found at run time
// (ctest sets TALLYWICK_TEST_DATA and TALLYWICK_CLI): no test program holds
// an absolute path of the clone it was built in, so a fresh clone's build
// reuses the compiler cache. Run by hand, a test looks beside itself (the
// programs) and in the source tree above the build folder (the data).

#include <QCoreApplication>
#include <QDir>
#include <QString>

inline QString fromEnvironmentOr(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The folder tests/data, or a file or folder in it.
inline QString testData(const QString &relative = QString())
{
    const QString folder = fromEnvironmentOr(
        "TALLYWICK_TEST_DATA", QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/data")));
    return relative.isEmpty() ? folder : folder + u'/' + relative;
}

// The command-line program under test.
inline QString cliProgram()
{
    return fromEnvironmentOr("TALLYWICK_CLI", QCoreApplication::applicationDirPath() + QStringLiteral("/tallywick-cli"));
}
