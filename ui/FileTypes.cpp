/*
 * Keeps one program-wide table of file types keyed by name, filled as a side effect of turning a
 * type into text, so that a save dialog given only that name can look the type up and filter by
 * its extensions; the plain-text type is built once and registered by Initialise().
 */
#include "ui/FileTypes.h"

#include <QHash>

namespace report {

namespace {

QHash<QString, FileType> &registry()
{
    // A function-local static, so the table exists from its first use, whenever that happens
    // during start-up.
    static QHash<QString, FileType> types;
    return types;
}

} // namespace

QStringList FileType::extensionList() const
{
    QStringList out;
    // Pieces are split on ';' and trimmed, and at most one leading dot is removed, so ".txt;
    // .text;" gives {"txt", "text"}.
    for (QString ext : extensions.split(u';', Qt::SkipEmptyParts)) {
        ext = ext.trimmed();
        if (ext.startsWith(u'.'))
            ext.remove(0, 1);
        if (!ext.isEmpty())
            out << ext;
    }
    return out;
}

QString FileType::nameFilter() const
{
    QStringList patterns;
    for (const QString &ext : extensionList())
        patterns << QStringLiteral("*.") + ext;
    // With no extensions the filter falls back to "*", which lets every file through.
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

QString FileType::toText() const
{
    // The first type registered under a name is kept; a later type with the same name but other
    // fields never replaces it.
    if (!registry().contains(name))
        registry().insert(name, *this);
    return name;
}

std::optional<FileType> registeredFileType(const QString &name)
{
    const auto it = registry().constFind(name);
    if (it == registry().constEnd())
        return std::nullopt;
    return *it;
}

QString dialogNameFilter(const QString &filter)
{
    if (const std::optional<FileType> type = registeredFileType(filter))
        return type->nameFilter();
    return filter;
}

} // namespace report

namespace {

report::FileType makeText()
{
    report::FileType text;
    text.name = QStringLiteral("text/plain");
    text.extensions = QStringLiteral(".txt;.text");
    text.mimeType = QString();
    text.macType = QStringLiteral("TEXT");
    text.macCreator = QString();
    text.uniformTypeIdentifier = QStringLiteral("public.text");
    text.conformsTo = QStringLiteral("public.data, public.content");
    text.imported = true;
    return text;
}

} // namespace

report::FileType &FileTypeGroup1::Text()
{
    static report::FileType text = makeText();
    return text;
}

void FileTypeGroup1::Initialise()
{
    // Registers the type; the text itself is not needed here.
    (void)Text().toText();
}
