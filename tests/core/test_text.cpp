// The core's own UTF-8 handling against Qt's, which the program used before
// and whose results it keeps: invalid bytes made U+FFFD one by one, a
// leading byte-order mark dropped, lengths and cuts in UTF-16 units.

#include "core/text/Case.h"
#include "core/text/Utf8.h"

#include <QRandomGenerator>
#include <QString>
#include <QTest>

// Compares the core's own text routines with Qt's results on chosen and random input, using fixed
// seeds.
class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validUtf8MatchesQt_data();
    void validUtf8MatchesQt();
    void randomBytesMatchQt();
    void utf16CutsNeverSplitACharacter_data();
    void utf16CutsNeverSplitACharacter();
    void caseTablesMatchQt();
    void nameOrderMatchesQt();
    void wholeTextsLowerAndFoldAsQt();
};

void TestText::validUtf8MatchesQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QByteArray("Window1");
    QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9");
    QTest::newRow("four-byte") << QByteArray("x\xF0\x9F\x98\x80y");
    // The literal is split so that "A" is not read as a further hex digit of the escape "\x82".
    // The same applies to "B" in the row "byte-order mark inside".
    QTest::newRow("cut short, then ASCII") << QByteArray("\xE2\x82" "A");
    QTest::newRow("cut short at the end") << QByteArray("ab\xF0\x9F\x98");
    QTest::newRow("overlong") << QByteArray("\xC0\x80\xE0\x80\x80");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("stray continuation bytes") << QByteArray("\x80\xBF");
    QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80");
    QTest::newRow("leading byte-order mark") << QByteArray("\xEF\xBB\xBF" "Name");
    QTest::newRow("byte-order mark inside") << QByteArray("A\xEF\xBB\xBF" "B");
}

void TestText::validUtf8MatchesQt()
{
    QFETCH(QByteArray, bytes);
    const std::string ours = text::validUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Our output must equal Qt's decode-then-encode round trip byte for byte.
    QCOMPARE(QByteArray::fromStdString(ours), QString::fromUtf8(bytes).toUtf8());
}

void TestText::randomBytesMatchQt()
{
    QRandomGenerator random(20261214);
    // The pieces are whole characters and fragments of multi-byte sequences. Random joins
    // therefore form sequences that are complete across pieces as well as broken ones. Each entry
    // holds at most four bytes plus the terminator.
    const char pieces[][5] = {"a", "\xC3", "\xA9", "\xE2\x82", "\xAC", "\xF0\x9F", "\x98\x80", "\xED\xA0", "\xEF\xBB\xBF",
                              "\xFF", " ", "\xC2\xA0"};
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // bounded(1, 12) excludes 12, so each round joins 1 to 11 pieces.
        const int n = int(random.bounded(1, 12));
        for (int i = 0; i < n; ++i)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        const std::string ours = text::validUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const QString qt = QString::fromUtf8(bytes);
        if (QByteArray::fromStdString(ours) != qt.toUtf8())
            QFAIL(qPrintable(QStringLiteral("differs for %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
        // The UTF-16 length worked out from our UTF-8 must equal the length of Qt's QString.
        QCOMPARE(text::utf16Length(ours), std::size_t(qt.size()));
    }
}

void TestText::utf16CutsNeverSplitACharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("kept");
    QTest::newRow("shorter") << QStringLiteral("abc") << 5 << QStringLiteral("abc");
    QTest::newRow("exact") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
    QTest::newRow("cut") << QStringLiteral("abcdef") << 4 << QStringLiteral("abcd");
    QTest::newRow("accents count one") << QStringLiteral("\u00e9\u00e9\u00e9") << 2 << QStringLiteral("\u00e9\u00e9");
    QTest::newRow("a pair fits") << QStringLiteral("a\U0001F600") << 3 << QStringLiteral("a\U0001F600");
    QTest::newRow("half a pair is dropped") << QStringLiteral("a\U0001F600") << 2 << QStringLiteral("a");
    QTest::newRow("none") << QStringLiteral("abc") << 0 << QString();
}

void TestText::utf16CutsNeverSplitACharacter()
{
    QFETCH(QString, text);
    QFETCH(int, units);
    QFETCH(QString, kept);
    const QByteArray utf8 = text.toUtf8();
    // The result is a prefix of the UTF-8 bytes that holds at most units UTF-16 units and never
    // ends inside a character.
    const std::string_view cut =
        text::leadingUtf16Units(std::string_view(utf8.constData(), std::size_t(utf8.size())), std::size_t(units));
    QCOMPARE(QString::fromUtf8(cut.data(), qsizetype(cut.size())), kept);
}

// Every character folds, lowers and uppers as Qt's QChar does (simple
// mappings), so the walk's order and the patterns stay as they were.
void TestText::caseTablesMatchQt()
{
    // Failures are counted and only the first code point is kept, so a mismatch gives one report
    // instead of one per character.
    int differences = 0;
    QString first;
    // Goes through every code point, surrogates included. Because char32_t can hold 0x110000, the
    // loop ends.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool same = text::foldCase(c) == QChar::toCaseFolded(c) && text::toLowerSimple(c) == QChar::toLower(c)
            && text::toUpperSimple(c) == QChar::toUpper(c);
        if (!same && differences++ == 0)
            first = QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'));
    }
    QVERIFY2(differences == 0, qPrintable(QStringLiteral("%1 characters differ, first %2").arg(differences).arg(first)));
}

// Names of any bytes order as QString's case-insensitive comparison orders
// their decoded forms (a byte that is not UTF-8 decoded as U+DC00 plus it).
void TestText::nameOrderMatchesQt()
{
    // Builds the QString from our own UTF-16 units. Both sides then compare the same decoding of
    // invalid bytes, and only the ordering is tested.
    const auto decoded = [](const QByteArray &bytes) {
        const std::u16string units = text::utf16Units(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        return QString(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
    };
    QRandomGenerator random(1214);
    const char pieces[][5] = {"a", "A", "b", "_", ".", "1", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xE1\xBA\x9E",
                              "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "\xF0\x9F\x98\x80", "\xFF", "\xED\xA0\x80",
                              "\xE2\x84\xAA", "k", "\xC5\xBF", "s", "\xCE\xA3", "\xCF\x82"};
    for (int round = 0; round < 50000; ++round) {
        QByteArray a;
        QByteArray b;
        // Each name takes 0 to 4 pieces, so empty names are compared too.
        for (int i = int(random.bounded(0, 5)); i > 0; --i)
            a += pieces[random.bounded(int(std::size(pieces)))];
        for (int i = int(random.bounded(0, 5)); i > 0; --i)
            b += pieces[random.bounded(int(std::size(pieces)))];
        const int ours = text::compareNoCase(std::string_view(a.constData(), std::size_t(a.size())),
                                             std::string_view(b.constData(), std::size_t(b.size())));
        const int qt = decoded(a).compare(decoded(b), Qt::CaseInsensitive);
        // Only the signs of the results must agree, because the two functions may return different
        // magnitudes.
        if ((ours < 0) != (qt < 0) || (ours > 0) != (qt > 0))
            QFAIL(qPrintable(QStringLiteral("%1 against %2: %3, Qt %4")
                                 .arg(QString::fromLatin1(a.toHex(' ')), QString::fromLatin1(b.toHex(' ')))
                                 .arg(ours)
                                 .arg(qt)));
    }
}

// Each character alone, as QString lowers and folds a whole text.
void TestText::wholeTextsLowerAndFoldAsQt()
{
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        // Surrogate code points are not characters on their own, so they are skipped.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString q = QString::fromUcs4(&c, 1);
        const QByteArray utf8 = q.toUtf8();
        const std::string_view bytes(utf8.constData(), std::size_t(utf8.size()));
        if (QByteArray::fromStdString(text::toLowerText(bytes)) != q.toLower().toUtf8()
            || QByteArray::fromStdString(text::foldText(bytes)) != q.toCaseFolded().toUtf8())
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(quint32(c), 4, 16, QLatin1Char('0'))));
    }
    // ASCII letters are lowered, and the byte that is not UTF-8 comes back unchanged instead of as
    // U+FFFD.
    QCOMPARE(text::toLowerText(".XOJO_Code\xFF"), std::string(".xojo_code\xFF"));
}

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
