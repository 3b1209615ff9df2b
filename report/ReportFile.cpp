#include "report/ReportFile.h"

#include "counting/Pacer.h"
#include "report/ReportFaults.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace report {

ReportFaultHooks &reportFaultHooks()
{
    static ReportFaultHooks hooks;
    return hooks;
}

namespace {

SaveOutcome failed(const QString &reason)
{
    return {SaveOutcome::Status::Failed, reason};
}

// Opens file for writing; returns an empty string or the reason it failed.
QString openFile(QSaveFile &file, const QString &path, bool inPlace)
{
    if (const auto &hook = reportFaultHooks().createFile) {
        if (QString err = hook(path, inPlace); !err.isEmpty())
            return err;
    }
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    return {};
}

// After a failed in-place write: the earlier contents go back, or the file
// that did not exist before goes away.
void putBack(const QString &path, const std::optional<QByteArray> &previous, bool existedBefore)
{
    if (previous) {
        QFile now(path);
        if (now.open(QIODevice::ReadOnly) && now.readAll() == *previous)
            return;
        now.close();
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.write(*previous);
            out.close();
        }
    } else if (!existedBefore) {
        QFile::remove(path);
    }
}

} // namespace

SaveOutcome writeReportLines(const QString &filePath, const QStringList &lines, const QString &lineTerminator,
                             Pacer *pacer)
{
    const ReportFaultHooks &hooks = reportFaultHooks();

    auto file = std::make_unique<QSaveFile>(filePath);
    file->setDirectWriteFallback(false);
    QString error = openFile(*file, filePath, false);

    // No temporary file could be made next to the target (a folder that
    // allows changing its files but not adding any, say): write in place,
    // with the earlier contents kept to put back if the write fails.
    bool inPlace = false;
    bool existedBefore = false;
    std::optional<QByteArray> previous;
    if (!error.isEmpty()) {
        const QFileInfo info(filePath);
        existedBefore = info.exists();
        if (existedBefore && info.isFile()) {
            QFile old(filePath);
            if (!old.open(QIODevice::ReadOnly))
                return failed(old.errorString());
            previous = old.readAll();
            if (old.error() != QFileDevice::NoError)
                return failed(old.errorString());
        }
        file = std::make_unique<QSaveFile>(filePath);
        file->setDirectWriteFallback(true);
        error = openFile(*file, filePath, true);
        if (!error.isEmpty())
            return failed(error);
        inPlace = true;
    }

    bool stopped = false;
    for (qsizetype i = 0; i < lines.size() && error.isEmpty(); ++i) {
        if (hooks.writeLine)
            error = hooks.writeLine(filePath, i);
        if (!error.isEmpty())
            break;
        const QByteArray bytes = encodeLine(lines.at(i), lineTerminator);
        if (file->write(bytes) != bytes.size())
            error = file->errorString();
        if (pacer && !pacer->tick()) {
            stopped = true;
            break;
        }
    }
    if (error.isEmpty() && !stopped && hooks.commitFile)
        error = hooks.commitFile(filePath);
    if (error.isEmpty() && !stopped) {
        if (file->commit())
            return {};
        error = file->errorString();
    }

    // Dropping the unfinished file removes its temporary copy.
    if (file->isOpen())
        file->cancelWriting();
    file.reset();
    if (inPlace)
        putBack(filePath, previous, existedBefore);
    if (stopped)
        return {SaveOutcome::Status::Cancelled, {}};
    return failed(error);
}

SaveOutcome saveReport(const QString &filePath, const ReportInput &input, Pacer *pacer)
{
    const std::optional<QStringList> lines = reportLines(input, pacer);
    if (!lines)
        return {SaveOutcome::Status::Cancelled, {}};
    return writeReportLines(filePath, *lines, input.lineTerminator, pacer);
}

QString savedMessage(const QString &nativeFilePath, const QString &lineTerminator)
{
    return kSavedMessage + lineTerminator + nativeFilePath;
}

QString saveErrorMessage(const QString &reason)
{
    return kSaveErrorPrefix + reason;
}

} // namespace report
