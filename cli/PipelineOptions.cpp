#include "cli/PipelineOptions.h"

#include <QFile>

#include <string>

namespace cli {

namespace {

// The longest file of patterns read; more than any real ignore file.
constexpr qint64 kMaxPatternFileBytes = qint64(16) << 20;

QString local(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

bool readPatternFile(const QString &path, QStringList &patterns, QString &error)
{
    QFile file(path);
    if (path == QStringLiteral("-") ? !file.open(stdin, QIODevice::ReadOnly) : !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the exclusion file '%1': %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.read(kMaxPatternFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read the exclusion file '%1': %2").arg(path, file.errorString());
        return false;
    }
    if (bytes.size() > kMaxPatternFileBytes || bytes.contains('\0')) {
        error = QStringLiteral("the exclusion file '%1' is not a text file of patterns").arg(path);
        return false;
    }
    patterns << counting::Exclusions::patternsFromText(QString::fromUtf8(bytes));
    return true;
}

} // namespace

Taken takeOption(int argc, char **argv, int &i, PipelineOptions &opt, QString &error)
{
    const std::string arg = argv[i];
    // "--name VALUE" or "--name=VALUE"; false when this is not --name.
    std::string value;
    bool missing = false;
    auto is = [&](const char *name) {
        const std::string n = name;
        if (arg == n) {
            if (i + 1 >= argc) {
                missing = true;
                return true;
            }
            value = argv[++i];
            return true;
        }
        if (arg.rfind(n + "=", 0) == 0) {
            value = arg.substr(n.size() + 1);
            return true;
        }
        return false;
    };
    if (is("--exclude")) {
        if (missing || value.empty()) {
            error = QStringLiteral("--exclude needs a pattern");
            return Taken::Error;
        }
        opt.patterns << local(value);
        return Taken::Yes;
    }
    if (is("--exclude-from")) {
        if (missing || value.empty()) {
            error = QStringLiteral("--exclude-from needs a file of patterns");
            return Taken::Error;
        }
        return readPatternFile(local(value), opt.patterns, error) ? Taken::Yes : Taken::Error;
    }
    if (is("--by")) {
        const auto by = missing ? std::nullopt : report::groupByFromName(local(value));
        if (!by) {
            error = missing ? QStringLiteral("--by needs folder, project or extension")
                            : QStringLiteral("unknown subtotal '%1' (use folder, project or extension)").arg(local(value));
            return Taken::Error;
        }
        opt.by = by;
        return Taken::Yes;
    }
    if (is("--compare")) {
        if (missing || value.empty()) {
            error = QStringLiteral("--compare needs the JSON file of an earlier run");
            return Taken::Error;
        }
        opt.compare = local(value);
        return Taken::Yes;
    }
    return Taken::No;
}

bool finishOptions(PipelineOptions &opt, QString &error)
{
    auto compiled = counting::Exclusions::compile(opt.patterns, &error);
    if (!compiled)
        return false;
    opt.exclusions = std::move(*compiled);
    return true;
}

} // namespace cli
