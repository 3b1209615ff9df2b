#include "core/xojo/ProjectManifest.h"

#include "core/walk/ProjectScanner.h"

#include <QDir>

namespace counting {

namespace {

// The project file one manifest line lists, or nothing.
QString memberOfLine(QStringView line)
{
    line = line.trimmed();
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return {};
    const QStringView value = line.mid(eq + 1);
    const qsizetype first = value.indexOf(u';');
    if (first < 0)
        return {};
    const qsizetype second = value.indexOf(u';', first + 1);
    QString path = value.mid(first + 1, second < 0 ? -1 : second - first - 1).trimmed().toString();
    path.replace(u'\\', u'/');
    if (path.isEmpty() || !isProjectFileName(path))
        return {};
    return path;
}

} // namespace

QStringList manifestMembers(QStringView manifestText)
{
    QStringList members;
    for (QStringView line : manifestText.split(u'\n')) {
        if (QString member = memberOfLine(line); !member.isEmpty())
            members << std::move(member);
    }
    return members;
}

void ManifestReader::line(std::string_view bytes, LineClass, bool cut)
{
    if (cut) {
        m_listing.longLine = true;
        return;
    }
    if (bytes.find('=') == std::string_view::npos)
        return;
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (QString member = memberOfLine(text); !member.isEmpty())
        m_listing.members << std::move(member);
}

QString resolveMember(QStringView manifestRelativePath, QStringView member)
{
    if (member.startsWith(u'/'))
        return {};
    const qsizetype slash = manifestRelativePath.lastIndexOf(u'/');
    const QString joined = (slash < 0 ? QString() : manifestRelativePath.left(slash + 1).toString()) + member.toString();
    const QString clean = QDir::cleanPath(joined);
    if (clean == QStringLiteral("..") || clean.startsWith(QStringLiteral("../")) || clean.startsWith(u'/'))
        return {};
    return clean;
}

} // namespace counting
