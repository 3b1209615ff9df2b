// The counting rule: one table of named lines, the text-level rules (line
// ends, byte-order mark, invalid UTF-8), and a differential check of the fast
// byte path against a plain decode-split-trim-classify reference.

#include "core/xojo/LineCounter.h"
#include "core/xojo/LineMasks.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <vector>

using counting::LineClass;
using counting::LineCounts;

// Lets LineClass be a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(counting::LineClass)

namespace {

// Builds expected counts in the order code, comment, blank, structural.
LineCounts counts(qint64 code, qint64 comment, qint64 blank, qint64 structural)
{
    LineCounts c;
    c.code = code;
    c.comment = comment;
    c.blank = blank;
    c.structural = structural;
    return c;
}

// Uses the array's size rather than a terminating NUL, so rows holding NUL bytes keep them.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The rule written as plainly as possible: decode everything, split at LF,
// trim, classify by the table.
LineCounts reference(const QByteArray &bytes)
{
    // Only one leading byte-order mark is removed here; ConvertInitialBom keeps a second one as a
    // character, which trimmed() does not remove, so "only the first byte-order mark is dropped"
    // counts as code.
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    // Bytes that are not valid UTF-8 decode to replacement characters, which are not white space,
    // so such lines count as code.
    const QString text = decoder.decode(body);
    LineCounts c;
    // Only LF splits lines; a CR stays in its piece and trimmed() drops it as white space, so "a =
    // 1\rb = 2\r" is one code line and CRLF lines classify like LF ones. A text ending in LF
    // yields an empty last piece, counted blank.
    for (const QString &raw : text.split(u'\n')) {
        const QString t = raw.trimmed();
        // Comment markers are tested before structural words, so "' End If" is a comment. "#tag"
        // and "End" need nothing after them, so "EndIf" and "#tagged" are structural, while "Begin
        // ", "Inherits " and "Implements " need their space and, after trimming, something past
        // it. Letter case is ignored for the structural words only.
        if (t.isEmpty())
            ++c.blank;
        else if (t.startsWith(QLatin1String("//")) || t.startsWith(u'\''))
            ++c.comment;
        else if (t.startsWith(QLatin1String("#tag"), Qt::CaseInsensitive)
                 || t.startsWith(QLatin1String("Begin "), Qt::CaseInsensitive)
                 || t.startsWith(QLatin1String("End"), Qt::CaseInsensitive)
                 || t.startsWith(QLatin1String("Inherits "), Qt::CaseInsensitive)
                 || t.startsWith(QLatin1String("Implements "), Qt::CaseInsensitive))
            ++c.structural;
        else
            ++c.code;
    }
    return c;
}

// QCOMPARE on these strings prints all four counts of both sides when they differ.
QString describe(const LineCounts &c)
{
    return QStringLiteral("code %1 comment %2 blank %3 structural %4")
        .arg(c.code)
        .arg(c.comment)
        .arg(c.blank)
        .arg(c.structural);
}

} // namespace

class TestLineCounter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classifiesLines_data();
    void classifiesLines();
    void countsTexts_data();
    void countsTexts();
    void whiteSpaceSetMatchesQt();
    void everyCharacterAgreesWithTheDecodedRule();
    void slicedCountingAddsUp();
    void fastPathAgreesWithReference_data();
    void fastPathAgreesWithReference();
    void longLinesCountInBoundedMemory_data();
    void longLinesCountInBoundedMemory();
    void scannerAgreesWithReferenceInAnyPieces();
    void lineMasksMarkEveryByte();
};

void TestLineCounter::classifiesLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineClass>("expected");

    // One-letter names keep the rows short: Blank, Comment, Structural, Code.
    const auto B = LineClass::Blank, C = LineClass::Comment, S = LineClass::Structural, K = LineClass::Code;
    QTest::newRow("empty") << QByteArray("") << B;
    QTest::newRow("spaces and tabs") << QByteArray(" \t  \t") << B;
    QTest::newRow("CR only") << QByteArray("\r") << B;
    QTest::newRow("vertical tab and form feed") << QByteArray("\v\f") << B;
    QTest::newRow("non-breaking spaces") << QByteArray("\xC2\xA0\xC2\xA0") << B;
    QTest::newRow("ideographic and thin spaces") << QByteArray("\xE3\x80\x80\xE2\x80\x89") << B;
    QTest::newRow("next line U+0085") << QByteArray("\xC2\x85") << B;
    QTest::newRow("zero width space is not white space") << QByteArray("\xE2\x80\x8B") << K;
    QTest::newRow("byte-order mark mid-text is not white space") << QByteArray("\xEF\xBB\xBF") << K;

    QTest::newRow("slash comment") << QByteArray("// note") << C;
    QTest::newRow("apostrophe comment") << QByteArray("' note") << C;
    QTest::newRow("indented comment") << QByteArray("\t\t  // note") << C;
    QTest::newRow("NBSP-indented comment") << QByteArray("\xC2\xA0// note") << C;
    QTest::newRow("bare double slash") << QByteArray("//") << C;
    QTest::newRow("bare apostrophe") << QByteArray("'") << C;
    QTest::newRow("single slash is code") << QByteArray("/ 2") << K;
    QTest::newRow("REM is code") << QByteArray("REM old style") << K;
    QTest::newRow("code with trailing comment") << QByteArray("x = 1 // set") << K;
    QTest::newRow("comment before tag") << QByteArray("//#tag Method") << C;
    QTest::newRow("comment before End") << QByteArray("' End If") << C;

    QTest::newRow("tag") << QByteArray("#tag Class") << S;
    QTest::newRow("Tag capitalised") << QByteArray("#Tag Method") << S;
    QTest::newRow("TAG upper") << QByteArray("#TAG EndMethod") << S;
    QTest::newRow("bare #tag") << QByteArray("#tag") << S;
    QTest::newRow("#tagged still begins with #tag") << QByteArray("#tagged") << S;
    QTest::newRow("#ta is short") << QByteArray("#ta") << K;
    QTest::newRow("#if is code") << QByteArray("#if TargetWindows") << K;
    QTest::newRow("#pragma is code") << QByteArray("#pragma unused x") << K;
    QTest::newRow("indented tag with CR") << QByteArray("  #tag EndClass\r") << S;

    // After trimming, Begin must be followed by a space and then non-blank text; a tab does not
    // serve as the space and trailing blanks are trimmed away, so "Begin   \t" and "Begin\tx" are
    // code.
    QTest::newRow("Begin with name") << QByteArray("Begin Window winMain") << S;
    QTest::newRow("begin lower") << QByteArray("begin PushButton b") << S;
    QTest::newRow("BEGIN upper") << QByteArray("BEGIN Menu") << S;
    QTest::newRow("bare Begin") << QByteArray("Begin") << K;
    QTest::newRow("Begin then trailing blanks") << QByteArray("Begin   \t") << K;
    QTest::newRow("Begin then trailing NBSP") << QByteArray("Begin \xC2\xA0") << K;
    QTest::newRow("Begin then tab then name") << QByteArray("Begin\tx") << K;
    QTest::newRow("Beginning is code") << QByteArray("Beginning = 1") << K;
    QTest::newRow("Begin then non-ASCII name") << QByteArray("Begin \xC3\xA9t\xC3\xA9") << S;

    // End needs no following space or word break, so "EndIf" and even "endValue = 3" count as
    // structural.
    QTest::newRow("End") << QByteArray("End") << S;
    QTest::newRow("end lower") << QByteArray("end") << S;
    QTest::newRow("END upper") << QByteArray("END") << S;
    QTest::newRow("End If") << QByteArray("  End If") << S;
    QTest::newRow("EndIf") << QByteArray("EndIf") << S;
    QTest::newRow("endValue assignment") << QByteArray("endValue = 3") << S;
    QTest::newRow("En is short") << QByteArray("En") << K;

    QTest::newRow("Inherits") << QByteArray("Inherits DesktopWindow") << S;
    QTest::newRow("inherits lower") << QByteArray("inherits x") << S;
    QTest::newRow("bare Inherits") << QByteArray("Inherits") << K;
    QTest::newRow("Inheritsx") << QByteArray("InheritsX") << K;
    QTest::newRow("Implements") << QByteArray("Implements Iface") << S;
    QTest::newRow("IMPLEMENTS upper") << QByteArray("IMPLEMENTS Iface") << S;
    QTest::newRow("bare Implements") << QByteArray("Implements ") << K;
    QTest::newRow("Implement is code") << QByteArray("Implement x") << K;
    QTest::newRow("If is code") << QByteArray("If x Then") << K;

    QTest::newRow("plain code") << QByteArray("Dim x As Integer") << K;
    QTest::newRow("non-ASCII start") << QByteArray("\xC3\xA9t\xC3\xA9 = 1") << K;
    // Invalid bytes are not white space and start no keyword, so the line is code.
    QTest::newRow("invalid UTF-8") << QByteArray("\xFF\xFE") << K;
    QTest::newRow("truncated sequence then space") << QByteArray("\xE2\x80 ") << K;
    QTest::newRow("NUL byte") << QByteArray("\0", 1) << K;

    // Indents are passed eight bytes at a time: lengths around that step,
    // other white space inside the indent, and a non-ASCII start right after.
    QTest::newRow("seven spaces then End") << QByteArray("       End If") << S;
    QTest::newRow("eight spaces then End") << QByteArray("        End If") << S;
    QTest::newRow("nine spaces then comment") << QByteArray("         ' note") << C;
    QTest::newRow("sixteen tabs then tag") << QByteArray(16, '\t') + "#tag Method" << S;
    QTest::newRow("eight spaces only") << QByteArray(8, ' ') << B;
    QTest::newRow("seventeen blanks then CR") << QByteArray(" \t \t \t \t \t \t \t \t \r") << B;
    QTest::newRow("form feed inside a long indent") << QByteArray("   \f      Begin Window w") << S;
    QTest::newRow("vertical tab at byte eight") << QByteArray("       \v// c") << C;
    QTest::newRow("NBSP after eight spaces") << QByteArray("        \xC2\xA0" "End") << S;
    QTest::newRow("non-ASCII code after eight spaces") << QByteArray("        \xC3\xA9 = 1") << K;
    QTest::newRow("eight spaces then single slash") << QByteArray("        /") << K;
    // The length 12 is given because the literal holds a NUL; the NUL ends the indent, so End is
    // not at the line start and the line is code.
    QTest::newRow("NUL inside an indent") << QByteArray("    \0   End", 12) << K;
}

void TestLineCounter::classifiesLines()
{
    QFETCH(QByteArray, line);
    QFETCH(LineClass, expected);
    // The rule on one line and the byte counter must both give the expected class.
    QCOMPARE(counting::classifyLine(view(line)), expected);
    // countLineRange gets the line without a trailing LF and must still count exactly one line.
    const LineCounts c = counting::countLineRange(view(line));
    QCOMPARE(c.lines(), 1);
    // Each comparison gives 0 or 1, so exactly one of the four expected counts is 1.
    const LineCounts want = counts(expected == LineClass::Code, expected == LineClass::Comment,
                                   expected == LineClass::Blank, expected == LineClass::Structural);
    QCOMPARE(describe(c), describe(want));
}

// Any character at any place that decides a class: at the start of a line,
// inside and after each structural prefix, as white space around it. The
// rule works on bytes, with its own tables; Qt decodes, trims and folds
// letter case with its own, and both must give the same class.
void TestLineCounter::everyCharacterAgreesWithTheDecodedRule()
{
    // Encodes one code point as UTF-8 through QString.
    const auto utf8 = [](char32_t cp) { return QString::fromUcs4(&cp, 1).toUtf8(); };
    // Each '@' is replaced with the character under test, placing it at a line start, inside or
    // right after a structural word, after a comment marker or around a name.
    const QByteArray shapes[] = {"@nd x", "#ta@ M", "Begi@ W", "Begin@W", "Inherit@ X", "Implement@ Y",
                                 "@// c", "@' c", "@", "x@", "@End", "End@", "@Begin w@", "inherits @",
                                 "Begin @", "/@", "i@herits X"};
    int checked = 0;
    // Every code point below 0x10000, then every 61st above, gives 80,677 code points; with 17
    // shapes that is 1,371,509 lines before the skips for line ends.
    for (char32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x10000 ? 1 : 61)) {
        // Surrogates have no UTF-8 form of their own, so they are skipped.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const QByteArray c = utf8(cp);
        for (const QByteArray &shape : shapes) {
            QByteArray line = shape;
            // replace() changes every '@', so "@Begin w@" gets the character on both sides.
            line.replace('@', c);
            const LineCounts want = reference(line);
            if (want.lines() != 1)
                continue; // the character is a line end itself
            const LineClass got = counting::classifyLine(view(line));
            // For a single line exactly one reference count is 1, so this chain picks its class.
            const LineClass expected = want.code ? LineClass::Code
                : want.comment                   ? LineClass::Comment
                : want.blank                     ? LineClass::Blank
                                                 : LineClass::Structural;
            // The counting loop decides a line with room to read ahead
            // by words, and one near the end of the text byte by byte.
            const QByteArray ahead = line + "\n" + QByteArray(20, ' ');
            // ahead adds an LF and a line of twenty spaces, so it must count one blank line more
            // than the reference of the line alone.
            const LineCounts counted = counting::countLineRange(view(ahead), true);
            const LineCounts counted1 = counting::countLineRange(view(line), true);
            if (got != expected || !(counted.code == want.code && counted.comment == want.comment
                                     && counted.structural == want.structural && counted.blank == want.blank + 1)
                || !(counted1 == want))
                QFAIL(qPrintable(QStringLiteral("U+%1 in \"%2\"").arg(quint32(cp), 4, 16, QLatin1Char('0')).arg(QString::fromLatin1(shape))));
            ++checked;
        }
    }
    // Keeps the loop from passing by treating nearly every character as a line end and skipping
    // it.
    QVERIFY(checked > 800000);
}

void TestLineCounter::countsTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<qint64>("comment");
    QTest::addColumn<qint64>("total");

    // Six lines: three structural (#tag Method, End Function, #tag EndMethod), two code and one
    // comment. In every row the total is code plus comment, so structural and blank lines stay out
    // of it.
    const QByteArray method = "#tag Method\nFunction F() As Integer\n  // doc\n  Return 1\nEnd Function\n#tag EndMethod";
    QTest::newRow("empty text") << QByteArray() << 0LL << 0LL << 0LL;
    QTest::newRow("blank lines only") << QByteArray("\n  \n\t\n\n") << 0LL << 0LL << 0LL;
    QTest::newRow("LF method") << method << 2LL << 1LL << 3LL;
    // The final LF adds an empty last piece, which is blank and leaves all three numbers
    // unchanged.
    QTest::newRow("LF method with final LF") << method + "\n" << 2LL << 1LL << 3LL;
    QTest::newRow("CRLF method") << QByteArray(method).replace("\n", "\r\n") << 2LL << 1LL << 3LL;
    QTest::newRow("CRLF blank lines are blank") << QByteArray("\r\n\r\n  \r\n") << 0LL << 0LL << 0LL;
    QTest::newRow("byte-order mark before #tag") << QByteArray("\xEF\xBB\xBF#tag Class\nx = 1") << 1LL << 0LL << 1LL;
    // Only the first mark is stripped; the second stays as a character that is not white space, so
    // the comment marker is no longer first and the line is code.
    QTest::newRow("only the first byte-order mark is dropped") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF' c") << 1LL << 0LL << 1LL;
    QTest::newRow("byte-order mark before comment") << QByteArray("\xEF\xBB\xBF' c") << 0LL << 1LL << 1LL;
    // With no LF the text is one line; it starts with "a = 1", so it is code.
    QTest::newRow("lone CR does not end a line") << QByteArray("a = 1\rb = 2\r") << 1LL << 0LL << 1LL;
    // Each invalid line is code, so two code lines and one comment.
    QTest::newRow("invalid bytes are code") << QByteArray("\xC0\xAF\n\xFF\n// ok") << 2LL << 1LL << 3LL;
}

void TestLineCounter::countsTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, code);
    QFETCH(qint64, comment);
    QFETCH(qint64, total);
    const LineCounts c = counting::countText(view(text));
    QCOMPARE(c.code, code);
    QCOMPARE(c.comment, comment);
    QCOMPARE(c.total(), total);
    // Checks all four counts, blanks and structural included, against the decoded reference.
    QCOMPARE(describe(c), describe(reference(text)));
}

void TestLineCounter::whiteSpaceSetMatchesQt()
{
    // Compares isUnicodeSpace with Qt's set for every code point, surrogates included.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (counting::isUnicodeSpace(cp) != QChar::isSpace(cp))
            QFAIL(qPrintable(QStringLiteral("U+%1 differs from QChar::isSpace").arg(quint32(cp), 4, 16, QChar(u'0'))));
    }
    // Every white-space code point, encoded, must be trimmed by the byte path.
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        // Starts at 0x80, so only multi-byte encodings are tried here.
        if (!QChar::isSpace(cp))
            continue;
        // The character sits on both sides of "Begin ": were the trailing one left untrimmed, the
        // line would read as Begin followed by a name and count structural, so code 1 shows it was
        // trimmed.
        const QByteArray line = QString::fromUcs4(&cp, 1).toUtf8() + "Begin " + QString::fromUcs4(&cp, 1).toUtf8();
        QCOMPARE(counting::countLineRange(view(line)).code, 1); // "Begin" alone after the trim
    }
}

void TestLineCounter::slicedCountingAddsUp()
{
    const QByteArray text = "#tag Class\n// c\nx = 1\n\ny = 2\nEnd\n' c\n";
    const LineCounts whole = counting::countLineRange(view(text));
    for (int cut = 0; cut <= text.size(); ++cut) {
        // Cuts only at the text start or right after an LF, so each part holds whole lines.
        if (cut > 0 && text.at(cut - 1) != '\n')
            continue;
        // The first part is counted with false and the rest with true, and at every cut the two
        // must add up to the count of the whole text; at cut 0 the first part is empty.
        LineCounts sum = counting::countLineRange(view(text.left(cut)), false);
        sum += counting::countLineRange(view(text.mid(cut)), true);
        QCOMPARE(describe(sum), describe(whole));
    }
}

void TestLineCounter::fastPathAgreesWithReference_data()
{
    QTest::addColumn<quint32>("seed");
    // Eight seeds, each a row of its own, so a failure names the seed that reproduces it.
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestLineCounter::fastPathAgreesWithReference()
{
    QFETCH(quint32, seed);
    // Lines built from pieces that sit near every decision of the rule.
    static const char *const pieces[] = {
        "", " ", "\t", "\r", "\n", "\r\n", "\v", "/", "//", "'", "#", "#tag", "#TaG", "tag", "Begin", "begin ",
        "BEGIN ", "End", "eNd", "Inherits", "inherits ", "Implements", "IMPLEMENTS ", "x", "=", "1",
        "\xC2\xA0", "\xC2\x85", "\xE2\x80\x80", "\xE2\x80\xAF", "\xE3\x80\x80", "\xE1\x9A\x80", "\xE2\x81\x9F",
        "\xE2\x80\x8B", "\xEF\xBB\xBF", "\xC5\xBF", "\xE2\x84\xAA", "\xC4\xB0", "\xC3\xA9", "\xFF", "\xC2",
        "\xE2\x80", "\x80", "\xF0\x9F\x92\xAC", "\xED\xA0\x80", "\xC0\xA0", "\0",
    };
    QRandomGenerator rng(seed);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text;
        // Every fourth text runs over several 64-byte blocks of the line loop.
        const int n = rng.bounded(1, round % 4 == 0 ? 120 : 14);
        for (int i = 0; i < n; ++i) {
            const char *piece = pieces[rng.bounded(int(std::size(pieces)))];
            // qstrlen stops at the first NUL, so both "" and the NUL piece measure 0; the NUL
            // piece, the last entry, is told apart by its address and appended as one byte, while
            // "" adds nothing.
            text.append(piece, *piece ? qstrlen(piece) : (piece == pieces[std::size(pieces) - 1] ? 1 : 0));
        }
        const LineCounts fast = counting::countText(view(text));
        const LineCounts slow = reference(text);
        // The whole LineCounts is compared, not only code and comment.
        if (!(fast == slow))
            QFAIL(qPrintable(QStringLiteral("text %1: fast %2, reference %3")
                                 .arg(QString::fromLatin1(text.toHex(' ')), describe(fast), describe(slow))));
    }
}

namespace {

// Records what a scanner shows of each line.
class RecordingSink final : public counting::LineSink {
public:
    // Called once per line with the bytes the scanner shows of it, its class and whether it was
    // cut.
    void line(std::string_view bytes, LineClass cls, bool cut) override
    {
        classes.push_back(cls);
        cuts.push_back(cut);
        // The largest view handed over, used to check that no line is shown past the keep size.
        longest = std::max(longest, bytes.size());
        // Keeps at most the first 16 bytes of each line, enough to check the line that follows a
        // long one.
        firstBytes.push_back(QByteArray(bytes.data(), qsizetype(std::min<std::size_t>(bytes.size(), 16))));
    }
    std::vector<LineClass> classes;
    std::vector<bool> cuts;
    std::vector<QByteArray> firstBytes;
    std::size_t longest = 0;
};

// Feeds text to a scanner in pieces of the given size.
LineCounts scanInPieces(const QByteArray &text, std::size_t keep, qsizetype piece, counting::LineSink *sink = nullptr)
{
    // keep bounds how much of one line the scanner holds.
    counting::LineScanner scanner(sink, keep);
    // mid() clips the last piece to the bytes left, so text of any length is fed entirely.
    for (qsizetype at = 0; at < text.size(); at += piece)
        scanner.feed(view(text.mid(at, piece)));
    return scanner.finish();
}

} // namespace

void TestLineCounter::longLinesCountInBoundedMemory_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineClass>("expected");
    const auto K = LineClass::Code;
    const auto C = LineClass::Comment;
    const auto S = LineClass::Structural;
    const auto B = LineClass::Blank;
    // Each block is 300 bytes, and the "abc " run 320, so every row builds a long line; the test
    // checks each one is longer than the keep size.
    const QByteArray spaces(300, ' ');
    const QByteArray nbsp = QByteArray("\xC2\xA0").repeated(150);
    const QByteArray ideographic = QByteArray("\xE3\x80\x80").repeated(100);
    const QByteArray text = QByteArray("abc ").repeated(80);

    QTest::newRow("long code") << "x = " + text << K;
    QTest::newRow("long comment") << "// " + text << C;
    QTest::newRow("long tag line") << "#tag " + text << S;
    QTest::newRow("spaces only") << spaces << B;
    QTest::newRow("NBSP only") << nbsp << B;
    QTest::newRow("ideographic spaces then CR") << ideographic + "\r" << B;
    QTest::newRow("long indent then comment") << spaces + nbsp + "' note" << C;
    QTest::newRow("long indent then End") << ideographic + spaces + "End If" << S;
    QTest::newRow("long indent then code") << spaces + spaces + "x" << K;
    QTest::newRow("Begin, long gap, name") << "Begin " + spaces + nbsp + "Window1" << S;
    // Only white space follows Begin, and trimming removes it, so the line is code although the
    // blanks run past the cut.
    QTest::newRow("Begin, long gap, nothing") << "Begin " + spaces + nbsp + ideographic + "\r" << K;
    // The zero width space is not white space, so it counts as a name after the gap.
    QTest::newRow("Begin, long gap, zero width space") << "Begin " + spaces + "\xE2\x80\x8B" << S;
    QTest::newRow("Begin, long gap, unfinished sequence") << "Begin " + spaces + "\xE2\x80" << S;
    // The NBSP at the end is trimmed, leaving a bare Inherits, which is code.
    QTest::newRow("Inherits, long gap, NBSP at end") << "Inherits " + spaces + "\xC2\xA0" << K;
    QTest::newRow("Implements, long gap, lone lead byte") << "Implements " + spaces + "\xC2" << S;
    // Groups repeated 90 times put many multi-byte sequences in the line, so wherever it is cut a
    // sequence may be split there.
    QTest::newRow("multi-byte letters across the cut") << "x" + QByteArray("\xF0\x9F\x92\xAC\xC3\xA9").repeated(90) << K;
    QTest::newRow("invalid bytes across the cut") << "x" + QByteArray("\x80\xBF\xFF\xE2\x80").repeated(90) << K;
    QTest::newRow("long U+FFFD run") << QByteArray("\xEF\xBF\xBD").repeated(200) << K;
}

void TestLineCounter::longLinesCountInBoundedMemory()
{
    QFETCH(QByteArray, line);
    QFETCH(LineClass, expected);
    // Uses LineScanner::kMinKeepBytes as keep, so the line is cut as early as this test can make
    // it.
    constexpr std::size_t keep = counting::LineScanner::kMinKeepBytes;
    QVERIFY(std::size_t(line.size()) > keep);
    // The long line between two short ones, so a cut line hands its state
    // back cleanly to the next.
    const QByteArray text = "// before\n" + line + "\nx = 1\n";
    const LineCounts whole = counting::countText(view(text));
    QCOMPARE(describe(whole), describe(reference(text)));
    // "// before" is a comment, "x = 1" code and the empty piece after the final LF blank; the
    // long line adds one to its own class.
    LineCounts expectedCounts = counts(1, 1, 1, 0);
    switch (expected) {
    case LineClass::Code: ++expectedCounts.code; break;
    case LineClass::Comment: ++expectedCounts.comment; break;
    case LineClass::Structural: ++expectedCounts.structural; break;
    case LineClass::Blank: ++expectedCounts.blank; break;
    }
    QCOMPARE(describe(whole), describe(expectedCounts));

    // Small pieces split multi-byte sequences and line ends across feeds, 64 and 65 sit at and
    // just past 64 bytes, and 1000 is longer than any text here, so it feeds the text in one call.
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(64),
                                  qsizetype(65), qsizetype(1000)}) {
        RecordingSink sink;
        const LineCounts scanned = scanInPieces(text, keep, piece, &sink);
        QVERIFY2(scanned == whole, qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(describe(scanned))));
        // Four lines: the one before, the long one, "x = 1" and the empty piece after the last LF.
        QCOMPARE(sink.classes.size(), std::size_t(4));
        QCOMPARE(sink.classes[1], expected);
        QVERIFY(sink.longest <= keep);
        // Only the long line is reported as cut.
        QCOMPARE(sink.cuts, (std::vector<bool>{false, true, false, false}));
        // "x = 1" arriving as its own first bytes shows the scanner resumed at the start of the
        // next line.
        QCOMPARE(sink.firstBytes[2], QByteArray("x = 1"));
    }
}

void TestLineCounter::scannerAgreesWithReferenceInAnyPieces()
{
    // Random texts of long lines made from the pieces that sit near the
    // rule's decisions, fed in random pieces with the smallest keep size.
    static const char *const pieces[] = {
        " ", "\t", "\r", "\n", "\r\n", "//", "'", "#tag", "Begin ", "End", "Inherits ", "Implements ", "x",
        "\xC2\xA0", "\xC2\x85", "\xE2\x80\x80", "\xE3\x80\x80", "\xE1\x9A\x80", "\xE2\x81\x9F", "\xE2\x80\x8B",
        "\xC5\xBF", "\xF0\x9F\x92\xAC", "\xFF", "\xC2", "\xE2\x80", "\x80", "inherit", "IMPLEMENT", "bEGIN",
        "eNd", "#TA", "/", "Im", "In",
    };
    QRandomGenerator rng(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray text;
        // A quarter of the texts begin with a byte-order mark, which small piece sizes split
        // across feeds.
        if (rng.bounded(4) == 0)
            text += "\xEF\xBB\xBF";
        const int n = rng.bounded(1, 80);
        for (int i = 0; i < n; ++i) {
            const char *piece = pieces[rng.bounded(int(std::size(pieces)))];
            // Runs of one piece make lines longer than the keep size.
            text += QByteArray(piece).repeated(rng.bounded(4) == 0 ? rng.bounded(1, 60) : 1);
        }
        const LineCounts expected = reference(text);
        // One piece size of 1 to 99 is drawn per round and used for the whole text.
        const LineCounts scanned = scanInPieces(text, counting::LineScanner::kMinKeepBytes, rng.bounded(1, 100));
        if (!(scanned == expected))
            QFAIL(qPrintable(QStringLiteral("text %1: scanner %2, reference %3")
                                 .arg(QString::fromLatin1(text.toHex(' ')), describe(scanned), describe(expected))));
    }
}

QTEST_GUILESS_MAIN(TestLineCounter)
void TestLineCounter::lineMasksMarkEveryByte()
{
    // Bytes near the ones the masks look for, at every position of a block.
    static const unsigned char bytes[] = {'\n', ' ', '\t', '\r', '\v', 0, 0x0a ^ 0x80, 0x20 ^ 0x80, 0x09 ^ 0x80,
                                          0x8a, 0xff, 'x', '#', 0x2a, 0x08, 0x0b, 0x21, 0x1f};
    // A fixed seed, so a failing block repeats.
    QRandomGenerator rng(64);
    for (int round = 0; round < 2000; ++round) {
        unsigned char block[counting::kMaskBytes];
        counting::LineMasks want;
        for (std::size_t i = 0; i < counting::kMaskBytes; ++i) {
            block[i] = bytes[rng.bounded(int(std::size(bytes)))];
            // Bit i stands for byte i of the block; the shift is into a 64-bit word, so the block
            // is taken to be at most 64 bytes.
            if (block[i] == '\n')
                want.lf |= std::uint64_t(1) << i;
            // Only space and tab count as blank in this mask; CR, vertical tab and NUL set
            // notBlank bits.
            if (block[i] != ' ' && block[i] != '\t')
                want.notBlank |= std::uint64_t(1) << i;
        }
        // The portable version and lineMasks must both match the plain loop above; the SSE2
        // version is checked too when it is built.
        QVERIFY(counting::lineMasksPortable(block) == want);
        QVERIFY(counting::lineMasks(block) == want);
#if TALLYWICK_HAVE_SSE2
        QVERIFY(counting::lineMasksSse2(block) == want);
#endif
    }
}

#include "test_line_counter.moc"
