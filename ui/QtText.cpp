/*
 * Converts between the core's byte strings and Qt strings without losing anything. Decoding goes
 * through text::utf16Units, and each byte that is not valid UTF-8 becomes a lone low surrogate.
 * Encoding walks the string once and writes that byte back (nativeBytes) or U+FFFD (readableUtf8).
 * Paths use wide strings on Windows and this byte mapping elsewhere.
 */
#include "ui/QtText.h"

#include "core/text/Case.h"
#include "core/text/Utf8.h"

#include <QDir>

namespace counting {

namespace fs = std::filesystem;

namespace {

// Example: byte 0xE9 becomes code unit 0xDCE9, and encode with raw turns 0xDCE9 back into the byte
// 0xE9.
constexpr char16_t kRawByteBase = 0xDC00; // a raw byte b >= 0x80 is kRawByteBase + b

bool isRawByte(char16_t c)
{
    // Only U+DC80..U+DCFF count, since bytes below 0x80 are always valid UTF-8 and never take this
    // form.
    return c >= kRawByteBase + 0x80 && c <= kRawByteBase + 0xFF;
}

bool anySurrogate(QStringView text)
{
    for (QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// UTF-8 of text; a raw byte is written as itself when raw, else as U+FFFD.
QByteArray encode(QStringView text, bool raw)
{
    // With no surrogate at all there is no raw byte and no pair to check, so Qt's own encoder
    // gives the same result faster.
    if (!anySurrogate(text))
        return text.toUtf8();
    std::string out;
    // A UTF-16 unit never takes more than three UTF-8 bytes, and a pair takes four for two units,
    // so this reserve is always enough.
    out.reserve(std::size_t(text.size()) * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A pair is taken only when a low surrogate really follows; a high one at the end or
        // before a non-surrogate falls to the other branches.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            text::appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (raw && isRawByte(c)) {
            // The cast drops the 0xDC00 base and leaves the original byte 0x80..0xFF.
            out += char(c - kRawByteBase);
        } else {
            text::appendUtf8(out, QChar::isSurrogate(c) ? 0xFFFD : c);
        }
    }
    return QByteArray::fromStdString(out);
}

} // namespace

QString nameFromBytes(const char *bytes, std::size_t size)
{
    const std::u16string units = text::utf16Units(std::string_view(bytes, size));
    return QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
}

QByteArray nativeBytes(QStringView name)
{
    return encode(name, true);
}

QByteArray readableUtf8(QStringView text)
{
    return encode(text, false);
}

bool holdsRawBytes(QStringView text)
{
    for (QChar c : text) {
        if (isRawByte(c.unicode()))
            return true;
    }
    return false;
}

QString visibleText(const QString &text)
{
    return report::qtext(report::visibleText(bytesOf(text)));
}

QString nativePath(const fs::path &path)
{
#if defined(_WIN32)
    return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
#else
    // The path's native bytes go through the raw-byte mapping, so a name that is not valid UTF-8
    // still returns to the same path through pathFromDisplay.
    return nameFromBytes(path.native().data(), path.native().size());
#endif
}

fs::path pathFromDisplay(const QString &path)
{
#if defined(_WIN32)
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    // The reverse of nativePath: raw-byte units become the original bytes again.
    const QByteArray bytes = nativeBytes(path);
    return fs::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#endif
}

} // namespace counting
