// The JSON writer and reader against Qt's, which wrote the JSON output
// before: the same bytes for the same document, and every document read
// back as it was written, names of any bytes included.

#include "output/Json.h"
#include "ui/QtText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

// A random document, as ours and as Qt's.
struct Pair {
    // The document as built with the library under test; randomValue fills it in step with qt so
    // both always describe the same values.
    json::Value ours;
    QJsonValue qt;
};

// Joins zero to seven pieces, since bounded(0, 8) excludes 8, so an empty string comes out about
// one time in eight. The pieces mix letters, a digit, the characters JSON must escape, control
// bytes and multi-byte sequences, so both writers pass through their escape paths.
std::string randomText(QRandomGenerator &random)
{
    const char *pieces[] = {"a", "Z", " ", "\"", "\\", "/", "\n", "\r", "\t", "\b", "\f", "\x01", "\x1f", "\x7f",
                            "\xC3\xA9", "\xE2\x80\xA8", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", "\xFF", "\xC3", "0"};
    std::string s;
    for (int i = int(random.bounded(0, 8)); i > 0; --i)
        s += pieces[random.bounded(int(std::size(pieces)))];
    return s;
}

Pair randomValue(QRandomGenerator &random, int depth)
{
    // Kinds 0 to 4 are scalars, 5 is an array and the default branch an object. Past depth 3 only
    // scalars are drawn, so containers nest at most four deep, at depths 0 to 3.
    const int kind = int(random.bounded(depth > 3 ? 5 : 7));
    switch (kind) {
    case 0: return {json::Value(), QJsonValue(QJsonValue::Null)};
    case 1: {
        const bool b = random.bounded(2) == 1;
        return {json::Value(b), QJsonValue(b)};
    }
    case 2: {
        // The shift is 1 to 62 bits, so the value fits in 63 bits before the cast and its size
        // varies widely: a shift of 1 keeps up to 2^63 - 1, a shift of 62 leaves 0 to 3. The sign
        // is then drawn separately.
        const qint64 n = qint64(random.generate64() >> random.bounded(1, 63)) * (random.bounded(2) ? 1 : -1);
        return {json::Value(static_cast<long long>(n)), QJsonValue(n)};
    }
    case 3:
    case 4: {
        const std::string s = randomText(random);
        // Cases 3 and 4 both land here, so strings are drawn twice as often as each other scalar.
        // Qt holds a QString, so the same bytes reach it through counting::nameFromBytes.
        return {json::Value(s), QJsonValue(counting::nameFromBytes(s))};
    }
    case 5: {
        json::Array a;
        QJsonArray q;
        // Zero to three elements; an empty array is a valid outcome.
        for (int i = int(random.bounded(0, 4)); i > 0; --i) {
            Pair p = randomValue(random, depth + 1);
            a.push_back(std::move(p.ours));
            q.append(p.qt);
        }
        return {json::Value(std::move(a)), QJsonValue(q)};
    }
    default: {
        json::Object o;
        QJsonObject q;
        for (int i = int(random.bounded(0, 5)); i > 0; --i) {
            std::string key;
            // Keys are one to five characters from six letters, so the same key is often drawn
            // twice in one object, which tests how each side keeps a repeated key.
            for (int k = int(random.bounded(1, 6)); k > 0; --k)
                key += "abAB_z"[random.bounded(6)];
            Pair p = randomValue(random, depth + 1);
            o.insert_or_assign(key, std::move(p.ours));
            q.insert(QString::fromStdString(key), p.qt);
        }
        return {json::Value(std::move(o)), QJsonValue(q)};
    }
    }
}

// json::write hands the document over line by line without line ends; appending '\n' after each
// gives bytes comparable with Qt's indented output.
QByteArray ourText(const json::Value &v)
{
    QByteArray out;
    json::write(v, [&](std::string_view line) {
        out.append(line.data(), qsizetype(line.size()));
        out += '\n';
    });
    return out;
}

// Qt's layout of the same document, with U+FEFF as an escape as ours.
QByteArray qtText(const QJsonValue &v)
{
    // QJsonDocument holds only an object or an array at its root, hence the two branches;
    // writesWhatQtWrote passes no scalar roots here.
    QByteArray text = v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented)
                                   : QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented);
    text.replace("\xEF\xBB\xBF", "\\ufeff");
    return text;
}

// Compares two documents by value: kind first, then contents recursively.
bool same(const json::Value &a, const json::Value &b)
{
    // A number fails all five tests, so values that pass this line are of the same kind or both
    // numbers.
    if (a.isObject() != b.isObject() || a.isArray() != b.isArray() || a.isString() != b.isString()
        || a.isNull() != b.isNull() || a.isBool() != b.isBool())
        return false;
    if (a.isObject()) {
        if (a.toObject().size() != b.toObject().size())
            return false;
        // Keys are matched by lookup, so member order is not compared; equal sizes plus every key
        // of a found in b with an equal value make the two objects equal.
        for (const auto &[k, v] : a.toObject()) {
            if (!b.toObject().contains(k) || !same(v, b[k]))
                return false;
        }
        return true;
    }
    if (a.isArray()) {
        if (a.toArray().size() != b.toArray().size())
            return false;
        for (std::size_t i = 0; i < a.toArray().size(); ++i) {
            if (!same(a.toArray()[i], b.toArray()[i]))
                return false;
        }
        return true;
    }
    if (a.isString())
        return a.toString() == b.toString();
    if (a.isBool())
        return a.toBool() == b.toBool();
    // Only numbers reach this line, and they are compared as whole numbers.
    return a.wholeNumber() == b.wholeNumber();
}

} // namespace

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesWhatQtWrote();
    void readsBackWhatItWrites();
    void streamedArraysAreWrittenAsWhole();
    void badDocumentsAreRefused_data();
    void badDocumentsAreRefused();
};

void TestJson::writesWhatQtWrote()
{
    // A fixed seed draws the same 3000 documents on every run, so a failure repeats.
    QRandomGenerator random(7);
    for (int round = 0; round < 3000; ++round) {
        Pair p = randomValue(random, 0);
        // Qt writes only object or array roots, so rounds that drew a scalar are skipped.
        if (!p.ours.isObject() && !p.ours.isArray())
            continue;
        const QByteArray ours = ourText(p.ours);
        const QByteArray qt = qtText(p.qt);
        if (ours != qt)
            QFAIL(qPrintable(QStringLiteral("differs:\n%1\nQt:\n%2").arg(QString::fromUtf8(ours), QString::fromUtf8(qt))));
    }
}

void TestJson::readsBackWhatItWrites()
{
    // Scalar roots are kept here, since only our writer and reader take part.
    QRandomGenerator random(11);
    for (int round = 0; round < 3000; ++round) {
        Pair p = randomValue(random, 0);
        const QByteArray text = ourText(p.ours);
        json::ParseError error;
        const std::optional<json::Value> back = json::parse(std::string_view(text.constData(), std::size_t(text.size())), &error);
        QVERIFY2(back, error.what.c_str());
        // Equality is checked on values with same(), not on text; the written text serves as the
        // failure message.
        QVERIFY2(same(*back, p.ours), text.constData());
    }
}

void TestJson::streamedArraysAreWrittenAsWhole()
{
    json::Object root;
    // generated takes a callback that adds elements one at a time through add; the written text
    // must match an ordinary array holding the same three objects.
    root["files"] = json::Value::generated([](const auto &add) {
        for (int i = 0; i < 3; ++i)
            add(json::Value(json::Object{{"n", i}}));
    });
    // A generator that adds nothing must write exactly as an empty array does.
    root["empty"] = json::Value::generated([](const auto &) {});
    json::Object whole;
    whole["files"] = json::Array{json::Object{{"n", 0}}, json::Object{{"n", 1}}, json::Object{{"n", 2}}};
    whole["empty"] = json::Array{};
    QCOMPARE(ourText(json::Value(root)), ourText(json::Value(whole)));
}

void TestJson::badDocumentsAreRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("unclosed object") << QByteArray("{\"a\": 1");
    QTest::newRow("unclosed string") << QByteArray("[\"abc]");
    QTest::newRow("trailing comma") << QByteArray("[1,]");
    QTest::newRow("garbage after") << QByteArray("{} x");
    QTest::newRow("bad escape") << QByteArray("[\"\\q\"]");
    QTest::newRow("short unicode escape") << QByteArray("[\"\\u12\"]");
    QTest::newRow("raw control character") << QByteArray("[\"a\nb\"]");
    // 100000 opening brackets with no closer; the text is also unclosed, so the row passes on any
    // refusal.
    QTest::newRow("deeply nested") << QByteArray(100000, '[');
    QTest::newRow("bare word") << QByteArray("[nope]");
}

void TestJson::badDocumentsAreRefused()
{
    QFETCH(QByteArray, text);
    json::ParseError error;
    QVERIFY(!json::parse(std::string_view(text.constData(), std::size_t(text.size())), &error));
    // A refusal must also leave a message in error.what.
    QVERIFY(!error.what.empty());
}

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
