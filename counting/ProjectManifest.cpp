/*
 * Reads the member file paths listed in a project manifest and turns each one into a path relative
 * to the scanned folder, refusing any path that would leave that folder.
 */
#include "counting/ProjectManifest.h"

#include "counting/ProjectScanner.h"

#include <QDir>

namespace counting {

QStringList manifestMembers(QStringView manifestText)
{
    QStringList members;
    for (QStringView line : manifestText.split(u'\n')) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without an '=' as well as lines that begin with one.
        if (eq <= 0)
            continue;
        const QStringView value = line.mid(eq + 1);
        const qsizetype first = value.indexOf(u';');
        if (first < 0)
            continue;
        const qsizetype second = value.indexOf(u';', first + 1);
        // The path is the field between the first and second ';' after '=', or runs to the end
        // when there is no second one. For example, "Class=Foo;Sub\Foo.xojo_code;x" gives
        // "Sub/Foo.xojo_code".
        QString path = value.mid(first + 1, second < 0 ? -1 : second - first - 1).trimmed().toString();
        path.replace(u'\\', u'/');
        if (!path.isEmpty() && isProjectFileName(path))
            members << path;
    }
    return members;
}

QString resolveMember(QStringView manifestRelativePath, QStringView member)
{
    if (member.startsWith(u'/'))
        return {};
    const qsizetype slash = manifestRelativePath.lastIndexOf(u'/');
    const QString joined = (slash < 0 ? QString() : manifestRelativePath.left(slash + 1).toString()) + member.toString();
    const QString clean = QDir::cleanPath(joined);
    // For example, the manifest "a/p.xojo_project" with the member "../../x.xojo_code" cleans to
    // "../x.xojo_code" and is refused as empty.
    if (clean == QStringLiteral("..") || clean.startsWith(QStringLiteral("../")) || clean.startsWith(u'/'))
        return {};
    return clean;
}

} // namespace counting
