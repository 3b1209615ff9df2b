#pragma once
// Runs the built tallywick-cli (TALLYWICK_CLI, set by the test target) and
// collects what it printed.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    int exitCode = -1; // -1 when it crashed or did not end within a minute
    QByteArray out;
    QByteArray err;
};

// asNobody runs it as the unprivileged user 65534 (through setpriv), for
// permission checks that root would pass.
inline CliRun runCli(const QStringList &args, const QString &workDir = QString(), bool asNobody = false)
{
    QProcess p;
    if (asNobody) {
        p.setProgram(QStringLiteral("setpriv"));
        p.setArguments(QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral(TALLYWICK_CLI)}
                       + args);
    } else {
        p.setProgram(QStringLiteral(TALLYWICK_CLI));
        p.setArguments(args);
    }
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start();
    CliRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
