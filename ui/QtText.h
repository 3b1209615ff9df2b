#pragma once
// Text from the core and the output (UTF-8 in std::string, names and paths
// as the system's bytes) as Qt's strings, for the windows, and back: the
// one place where the window converts.

#include "output/Text.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <filesystem>
#include <string>
#include <string_view>

namespace counting {

// Names and paths the system gives as bytes, kept exactly. Valid UTF-8 is
// decoded; each byte that is not part of valid UTF-8 becomes one of the
// code units U+DC80..U+DCFF, which no valid text holds, so two names that
// differ in such bytes stay different and nativeBytes gives the bytes back.
QString nameFromBytes(const char *bytes, std::size_t size);
// The exact bytes of such a name.
QByteArray nativeBytes(QStringView name);
// The name as UTF-8 for people: each byte that was not UTF-8 shows as
// U+FFFD (as do other unpaired surrogates).
QByteArray readableUtf8(QStringView text);
// True when the text holds a byte that was not UTF-8.
bool holdsRawBytes(QStringView text);

// A name or path from the core (the system's bytes) for display, kept exact.
inline QString nameFromBytes(std::string_view bytes)
{
    return nameFromBytes(bytes.data(), bytes.size());
}

// The exact bytes of such a name, as the core keeps names.
inline std::string bytesOf(QStringView name)
{
    return nativeBytes(name).toStdString();
}

// The text with its control characters made visible (report::visibleText).
QString visibleText(const QString &text);

// A path's full native form, for display.
QString nativePath(const std::filesystem::path &path);
// The file-system path for a folder the user chose by its displayed path.
std::filesystem::path pathFromDisplay(const QString &path);

} // namespace counting

namespace report {

// Text from the core as a Qt string, kept exact (see nameFromBytes).
inline QString qtext(std::string_view text)
{
    return counting::nameFromBytes(text.data(), text.size());
}

} // namespace report
