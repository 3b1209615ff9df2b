#pragma once
// Runs the real tallywick-cli executable and collects what it wrote.

#include "TestPaths.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QFile>

#include <grp.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

struct CliRun {
    int exitCode = -1; // -1 when it crashed or did not end within a minute
    QByteArray out;
    QByteArray err;
};

// The JSON output of a run as an object (empty when it is no JSON object).
inline QJsonObject jsonOf(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

inline QJsonObject jsonOf(const CliRun &r)
{
    return jsonOf(r.out);
}

// The relative paths of the files of a JSON output, in order.
inline QStringList relativePaths(const QJsonObject &root)
{
    QStringList paths;
    for (const QJsonValue &f : root.value(QStringLiteral("files")).toArray())
        paths << f.toObject().value(QStringLiteral("relativePath")).toString();
    return paths;
}

// Starts a prepared process and collects its exit code and output.
inline CliRun finish(QProcess &p)
{
    p.start();
    CliRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Runs the command line; with addressSpace, the child may map no more than
// that many bytes, so unbounded memory use ends in a failed allocation.
// With asNobody, it runs as the unprivileged user 65534 (exit status 99 when
// it cannot become that user). workDir, when given, is its working folder.
inline CliRun runCli(const QStringList &args, rlim_t addressSpace = 0, bool asNobody = false,
                     const QString &workDir = QString())
{
    QProcess p;
    p.setProgram(cliProgram());
    // The unprivileged user may be unable to reach the build folder (a
    // clone inside a private folder), so it runs a copy of the program
    // from a folder anyone can search.
    QTemporaryDir reachable;
    if (asNobody) {
        const QString copy = reachable.filePath(QStringLiteral("tallywick-cli"));
        if (!reachable.isValid() || !QFile::copy(p.program(), copy)
            || ::chmod(QFile::encodeName(reachable.path()).constData(), 0755) != 0
            || ::chmod(QFile::encodeName(copy).constData(), 0755) != 0)
            return {};
        p.setProgram(copy);
    }
    p.setArguments(args);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    if (addressSpace || asNobody) {
        p.setChildProcessModifier([addressSpace, asNobody] {
            if (addressSpace) {
                const rlimit limit{addressSpace, addressSpace};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
        });
    }
    return finish(p);
}
