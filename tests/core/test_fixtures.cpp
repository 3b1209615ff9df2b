// One test row per file in tests/data/fixtures. Each fixture ends with a line
//   ' expect code=N comment=M
// that states its own counts (that line is itself one of the comments), so a
// new case is just a new file. What follows the counts on that line is the
// file's structure, checked by test_structure.

#include "support/TestPaths.h"
#include "ui/QtText.h"
#include "core/run/FileCounter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class TestFixtures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fixtureCounts_data();
    void fixtureCounts();
};

void TestFixtures::fixtureCounts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<qint64>("comment");

    const QDir dir(testData(QStringLiteral("fixtures")));
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    QVERIFY2(files.size() >= 5, "fixtures are missing");
    static const QRegularExpression expect(QStringLiteral("^' expect code=(\\d+) comment=(\\d+)(?:\\s.*)?$"));
    for (const QFileInfo &fi : files) {
        QFile f(fi.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        const auto m = expect.match(QString::fromUtf8(lines.constLast()));
        QVERIFY2(m.hasMatch(), qPrintable(fi.fileName() + QStringLiteral(" has no expectation line")));
        QTest::newRow(qPrintable(fi.fileName())) << fi.filePath() << m.captured(1).toLongLong() << m.captured(2).toLongLong();
    }
}

void TestFixtures::fixtureCounts()
{
    QFETCH(QString, path);
    QFETCH(qint64, code);
    QFETCH(qint64, comment);
    const auto out = counting::countFile(std::filesystem::path(path.toStdString()));
    QCOMPARE(out.status, counting::FileOutcome::Status::Counted);
    QCOMPARE(out.counts.code, code);
    QCOMPARE(out.counts.comment, comment);
}

QTEST_GUILESS_MAIN(TestFixtures)
#include "test_fixtures.moc"
