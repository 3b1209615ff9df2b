#pragma once
// The file types the program declares, and their registration.
//
// A file type is turned into text to serve as a dialog filter; turning it
// into text registers it (once) in the program's table of known types and
// yields its name. A dialog given that name looks the type up to filter by
// its extensions.

#include <QString>
#include <QStringList>

#include <optional>

namespace report {

struct FileType {
    QString name;
    QString extensions; // ".txt;.text"
    QString mimeType;
    QString macType;
    QString macCreator;
    QString uniformTypeIdentifier;
    QString conformsTo;
    bool imported = true; // declared as a type the program reads, not one it owns

    // The extensions without their dots: {"txt", "text"}.
    QStringList extensionList() const;
    // A name filter for file dialogs: "text/plain (*.txt *.text)".
    QString nameFilter() const;

    // Registers the type if it is not registered yet and returns its name.
    QString toText() const;
    operator QString() const { return toText(); }

    friend bool operator==(const FileType &, const FileType &) = default;
};

// The registered type of that name, if any.
std::optional<FileType> registeredFileType(const QString &name);

// A dialog filter given as a type's name, turned into a name filter by
// extensions; any other text is returned as it is.
QString dialogNameFilter(const QString &filter);

} // namespace report

// The plain-text file type used by the report's save dialog.
class FileTypeGroup1 {
public:
    // Registers the types; done once at start-up.
    static void Initialise();
    // The one shared plain-text type, filled in on first use; the same
    // object on every call.
    static report::FileType &Text();
};
