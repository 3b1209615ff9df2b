// The core's own UTF-8 handling against Qt's, which the program used before
// and whose results it keeps: invalid bytes made U+FFFD one by one, a
// leading byte-order mark dropped, lengths and cuts in UTF-16 units.

#include "core/text/Utf8.h"

#include <QRandomGenerator>
#include <QString>
#include <QTest>

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validUtf8MatchesQt_data();
    void validUtf8MatchesQt();
    void randomBytesMatchQt();
    void utf16CutsNeverSplitACharacter_data();
    void utf16CutsNeverSplitACharacter();
};

void TestText::validUtf8MatchesQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << QByteArray("Window1");
    QTest::newRow("two-byte") << QByteArray("caf\xC3\xA9");
    QTest::newRow("four-byte") << QByteArray("x\xF0\x9F\x98\x80y");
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
    QCOMPARE(QByteArray::fromStdString(ours), QString::fromUtf8(bytes).toUtf8());
}

void TestText::randomBytesMatchQt()
{
    QRandomGenerator random(20261214);
    const char pieces[][5] = {"a", "\xC3", "\xA9", "\xE2\x82", "\xAC", "\xF0\x9F", "\x98\x80", "\xED\xA0", "\xEF\xBB\xBF",
                              "\xFF", " ", "\xC2\xA0"};
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int n = int(random.bounded(1, 12));
        for (int i = 0; i < n; ++i)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        const std::string ours = text::validUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const QString qt = QString::fromUtf8(bytes);
        if (QByteArray::fromStdString(ours) != qt.toUtf8())
            QFAIL(qPrintable(QStringLiteral("differs for %1").arg(QString::fromLatin1(bytes.toHex(' ')))));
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
    const std::string_view cut =
        text::leadingUtf16Units(std::string_view(utf8.constData(), std::size_t(utf8.size())), std::size_t(units));
    QCOMPARE(QString::fromUtf8(cut.data(), qsizetype(cut.size())), kept);
}

QTEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
