// .gitignore-style exclusion patterns as a pure function of pattern and path,
// and the walk that skips what they leave out.

#include "ui/QtText.h"
#include "core/walk/Exclusions.h"
#include "core/walk/FaultInjection.h"
#include "core/xojo/ProjectManifest.h"
#include "core/walk/ProjectScanner.h"
#include "support/TempTree.h"

#include <QTest>

using counting::Exclusions;
using counting::LetterCase;

namespace {

// Converts each QString to a UTF-8 std::string in list order, because Exclusions::compile takes
// std::string patterns; an empty list gives an empty vector.
std::vector<std::string> utf8(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

// Each private slot is one Qt Test case, and a slot ending in _data supplies the rows that QFETCH
// reads in the slot of the same name.
class TestExclusions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matches_data();
    void matches();
    void invalidPatternsAreNamed_data();
    void invalidPatternsAreNamed();
    void patternFileSkipsCommentsAndBlanks();
    void walkNeverListsALeftOutFolder();
    void manyDoubleStarsStayFast();
    void manifestListsItsFiles_data();
    void manifestListsItsFiles();
};

// Every "**" may stand for any number of folders: tried split by split, this
// pattern against a deep path would take longer than any test runs.
void TestExclusions::manyDoubleStarsStayFast()
{
    QStringList parts;
    for (int i = 0; i < 12; ++i)
        parts << QStringLiteral("**") << QStringLiteral("a*");
    parts << QStringLiteral("b");
    const auto set = Exclusions::compile({parts.join(u'/').toStdString()}, nullptr);
    QVERIFY(set);
    // Sixty "aa" segments: every "a*" matches each of them, so there are very many ways to share
    // the folders among the twelve "**". The test has no timer and only finishes in reasonable
    // time if matching does not try them one by one.
    QStringList deep(60, QStringLiteral("aa"));
    QVERIFY(!set->excludes(deep.join(u'/').toStdString(), true));
    // Adding "/b" gives a file path that the pattern does exclude, so the quick answer for the
    // miss must not come at the cost of the real match.
    QVERIFY(set->excludes((deep.join(u'/') + QStringLiteral("/b")).toStdString(), false));
}

// Each row holds the pattern list, a slash-separated path relative to the project root, whether
// that path is a folder, and the expected excludes answer when letter case matters.
void TestExclusions::matches_data()
{
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("excluded");

    // A trailing slash limits a pattern to folders. With no other slash, it matches a whole name
    // at any depth, so "Vendors" and a file named "Vendor" both stay in.
    const QStringList vendor{QStringLiteral("Vendor/")};
    QTest::newRow("folder pattern, folder at top") << vendor << "Vendor" << true << true;
    QTest::newRow("folder pattern, folder deeper") << vendor << "Lib/Vendor" << true << true;
    QTest::newRow("folder pattern, file of that name") << vendor << "Lib/Vendor" << false << false;
    QTest::newRow("folder pattern, longer name") << vendor << "Vendors" << true << false;

    // "." in a pattern matches only a literal dot, as "SparkleXframework" shows.
    const QStringList framework{QStringLiteral("Sparkle.framework/")};
    QTest::newRow("dot in name is literal") << framework << "Libs/Sparkle.framework" << true << true;
    QTest::newRow("dot not a wildcard") << framework << "Libs/SparkleXframework" << true << false;

    const QStringList reports{QStringLiteral("*.xojo_report")};
    QTest::newRow("glob at any depth") << reports << "A/B/Sales.xojo_report" << false << true;
    QTest::newRow("glob other extension") << reports << "A/Sales.xojo_code" << false << false;
    QTest::newRow("star never crosses a slash") << QStringList{QStringLiteral("A/*.xojo_code")} << "A/B/x.xojo_code"
                                                << false << false;
    QTest::newRow("star within one folder") << QStringList{QStringLiteral("A/*.xojo_code")} << "A/x.xojo_code"
                                            << false << true;

    // Row 85 expects the top folder "Tests" itself to be excluded, not just what lies below it.
    // "Testsuite" must not match, because the segment has to be exactly "Tests".
    const QStringList tests{QStringLiteral("**/Tests/**")};
    QTest::newRow("double star, file deep inside") << tests << "App/Tests/Unit/T.xojo_code" << false << true;
    QTest::newRow("double star, folder at top") << tests << "Tests" << true << true; // nothing inside can count
    QTest::newRow("double star, sibling") << tests << "App/Testsuite/T.xojo_code" << false << false;
    // A "**" between two segments can stand for zero folders or for several.
    QTest::newRow("double star in the middle, zero folders")
        << QStringList{QStringLiteral("Lib/**/Gen.xojo_code")} << "Lib/Gen.xojo_code" << false << true;
    QTest::newRow("double star in the middle, two folders")
        << QStringList{QStringLiteral("Lib/**/Gen.xojo_code")} << "Lib/a/b/Gen.xojo_code" << false << true;
    QTest::newRow("trailing double star needs something inside")
        << QStringList{QStringLiteral("!Keep.xojo_code"), QStringLiteral("Lib/**")} << "Lib" << true << false;

    // A leading slash ties the pattern to the root, so the same name one folder down stays in.
    QTest::newRow("anchored at the root") << QStringList{QStringLiteral("/Top.xojo_code")} << "Top.xojo_code" << false
                                          << true;
    QTest::newRow("anchored, not deeper") << QStringList{QStringLiteral("/Top.xojo_code")} << "Sub/Top.xojo_code"
                                          << false << false;
    // "?" takes exactly one character, never none.
    QTest::newRow("question mark is one character") << QStringList{QStringLiteral("W?.xojo_window")} << "W1.xojo_window"
                                                    << false << true;
    QTest::newRow("question mark needs one") << QStringList{QStringLiteral("W?.xojo_window")} << "W.xojo_window"
                                             << false << false;
    // Bracket sets match one character. A range includes both ends, so "[a-c]" takes "a" and "c"
    // but not "d", and a leading "!" negates the set.
    QTest::newRow("set") << QStringList{QStringLiteral("Form[0-9].xojo_window")} << "Form7.xojo_window" << false << true;
    QTest::newRow("range, lower end") << QStringList{QStringLiteral("[a-c].xojo_code")} << "a.xojo_code" << false << true;
    QTest::newRow("range, upper end") << QStringList{QStringLiteral("[a-c].xojo_code")} << "c.xojo_code" << false << true;
    QTest::newRow("range, past the end") << QStringList{QStringLiteral("[a-c].xojo_code")} << "d.xojo_code" << false
                                         << false;
    QTest::newRow("negated set") << QStringList{QStringLiteral("Form[!0-9].xojo_window")} << "Form7.xojo_window"
                                 << false << false;
    // A backslash makes the next character literal, so "\*.xojo_code" matches only a name that
    // really starts with "*".
    QTest::newRow("escaped star is literal") << QStringList{QStringLiteral("\\*.xojo_code")} << "a.xojo_code" << false
                                             << false;

    // Patterns are applied in order and the last one that matches decides. Here
    // "!Main.xojo_window" takes Main back after the glob, while in the next row the glob comes
    // last and wins.
    const QStringList negation{QStringLiteral("*.xojo_window"), QStringLiteral("!Main.xojo_window")};
    QTest::newRow("negation takes a file back") << negation << "UI/Main.xojo_window" << false << false;
    QTest::newRow("negation leaves the others out") << negation << "UI/Other.xojo_window" << false << true;
    QTest::newRow("last match wins")
        << QStringList{QStringLiteral("!Main.xojo_window"), QStringLiteral("*.xojo_window")} << "Main.xojo_window"
        << false << true;
    // Trailing spaces on a pattern are dropped before it is compiled.
    QTest::newRow("trailing blanks dropped") << QStringList{QStringLiteral("Vendor/  ")} << "Vendor" << true << true;
    // With LetterCase::Matters, "Vendor/" does not match "vendor".
    QTest::newRow("letter case counts") << vendor << "vendor" << true << false;
}

void TestExclusions::matches()
{
    QFETCH(QStringList, patterns);
    QFETCH(QString, path);
    QFETCH(bool, folder);
    QFETCH(bool, excluded);
    std::string error;
    // On failure compile leaves the reason in error, which QVERIFY2 prints as the failure message.
    const auto set = Exclusions::compile(utf8(patterns), &error, LetterCase::Matters);
    QVERIFY2(set, error.c_str());
    QCOMPARE(set->excludes(path.toStdString(), folder), excluded);
}

// Each row pairs an invalid pattern with a fragment its error message must contain. "/" and "!"
// leave no name to match, and "../Other" would reach above the project root.
void TestExclusions::invalidPatternsAreNamed_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("why");
    QTest::newRow("open set") << QStringLiteral("Form[0-9.xojo_window") << QStringLiteral("not closed");
    QTest::newRow("lone backslash") << QStringLiteral("Vendor\\") << QStringLiteral("lone");
    QTest::newRow("only a slash") << QStringLiteral("/") << QStringLiteral("matches no name");
    QTest::newRow("only a bang") << QStringLiteral("!") << QStringLiteral("matches no name");
    QTest::newRow("leaves the folder") << QStringLiteral("../Other") << QStringLiteral("'..'");
}

void TestExclusions::invalidPatternsAreNamed()
{
    QFETCH(QString, pattern);
    QFETCH(QString, why);
    std::string error;
    // A valid "Good/" comes first, so a single bad pattern must make compile reject the whole
    // list.
    QVERIFY(!Exclusions::compile({"Good/", pattern.toStdString()}, &error));
    const QString message = QString::fromStdString(error);
    // The message must quote the offending pattern in single quotes, so a user can find it among
    // many.
    QVERIFY2(message.contains(u'\'' + pattern + u'\''), error.c_str());
    QVERIFY2(message.contains(why), error.c_str());
}

void TestExclusions::patternFileSkipsCommentsAndBlanks()
{
    // The text starts with a UTF-8 BOM, mixes CR LF and LF line endings, and has a comment line,
    // an empty line and an all-space line. Its last line has no line break.
    const std::vector<std::string> patterns =
        Exclusions::patternsFromText("\xEF\xBB\xBF# vendored\r\nVendor/\r\n\r\n   \n\\#Odd.xojo_code\n*.xojo_report");
    // The BOM is removed before the "#" comment check, so "# vendored" is still dropped. The
    // backslash in "\#Odd.xojo_code" is kept in the returned pattern and only takes effect at
    // compile time.
    QCOMPARE(patterns, (std::vector<std::string>{"Vendor/", "\\#Odd.xojo_code", "*.xojo_report"}));
    const auto set = Exclusions::compile(patterns, nullptr, LetterCase::Matters);
    QVERIFY(set);
    // Compiled, the escaped pattern matches a file whose name really begins with "#".
    QVERIFY(set->excludes("#Odd.xojo_code", false));
}

// The filter is asked about every folder before the walk opens it; one it
// leaves out is never listed.
void TestExclusions::walkNeverListsALeftOutFolder()
{
    QStringList listed;
    counting::FaultHooks hooks;
    // The listFolder hook records the name of every folder the walk lists. Returning an empty
    // string injects no failure, so the walk continues normally.
    hooks.listFolder = [&](const std::filesystem::path &dir) {
        listed << QString::fromStdString(dir.filename().string());
        return std::string();
    };
    // The hooks are in force only while faults is alive, which covers the whole walk below.
    counting::ScopedFaults faults(std::move(hooks));
    TempTree tree;
    tree.write(QStringLiteral("App.xojo_code"), "x\n");
    tree.write(QStringLiteral("Vendor/Lib/V.xojo_code"), "x\n");
    tree.write(QStringLiteral("UI/Main.xojo_window"), "x\n");
    tree.write(QStringLiteral("UI/Old.xojo_report"), "x\n");
    const auto set = Exclusions::compile({"Vendor/", "*.xojo_report"}, nullptr);
    QVERIFY(set);
    QStringList asked;
    // The filter gets each relative path and a folder flag, and returning true leaves that entry
    // out. asked records every question, with folders marked by a trailing slash.
    const auto scan = counting::findProjectFiles(tree.root(), nullptr, [&](const std::string &rel, bool folder) {
        asked << QString::fromStdString(rel) + (folder ? QStringLiteral("/") : QString());
        return set->excludes(rel, folder);
    });
    QStringList found;
    for (const auto &f : scan.files)
        found << QString::fromStdString(f.relativePath);
    // Vendor/Lib/V.xojo_code goes out with its folder, and UI/Old.xojo_report goes out by the
    // glob. QCOMPARE also checks the order of what remains.
    QCOMPARE(found, (QStringList{QStringLiteral("App.xojo_code"), QStringLiteral("UI/Main.xojo_window")}));
    // The filter is asked about Vendor but never about anything inside it.
    QVERIFY(asked.contains(QStringLiteral("Vendor/")));
    QVERIFY(!asked.contains(QStringLiteral("Vendor/Lib/")));
    QVERIFY2(listed.contains(QStringLiteral("UI")), qPrintable(listed.join(u',')));
    // UI was opened and listed, but Vendor never was. Pruning therefore happens before the
    // listing, not by filtering the listing afterwards.
    QVERIFY2(!listed.contains(QStringLiteral("Vendor")), qPrintable(listed.join(u',')));
}

// manifestMembers pulls member paths out of project text, and resolveMember makes each one
// relative to the project root using the manifest's own path. Members that resolve to an empty
// string are dropped by the test.
void TestExclusions::manifestListsItsFiles_data()
{
    QTest::addColumn<QString>("manifestPath");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("resolved");
    const QString text = QStringLiteral("Type=Desktop\r\n"
                                        "RBProjectVersion=2019.031\r\n"
                                        "Class=App;App.xojo_code;&h000000005F1B3FFF;&h0000000000000000;false\r\n"
                                        "Folder=Modules;Modules;&h0000000011;&h0000000000000000;false\r\n"
                                        "Module=Util;Modules\\Util.xojo_code;&h12;&h0000000011;false\r\n"
                                        "Window=W;../Shared/W.xojo_window;&h13;&h0;false\r\n"
                                        "BuildSteps=Build Automation;Build Automation.xojo_code;&h14;&h0;false\r\n");
    // With the manifest at the root, "../Shared/W.xojo_window" would leave the project and is
    // dropped. The backslash in "Modules\Util.xojo_code" becomes a slash, and the Folder line and
    // the Type and RBProjectVersion lines give no file.
    QTest::newRow("at the root") << QStringLiteral("App.xojo_project") << text
                                 << QStringList{QStringLiteral("App.xojo_code"), QStringLiteral("Modules/Util.xojo_code"),
                                                QStringLiteral("Build Automation.xojo_code")};
    // From Apps/One, "../Shared" stays inside the project and resolves to
    // Apps/Shared/W.xojo_window. A name with a space is kept whole.
    QTest::newRow("in a folder") << QStringLiteral("Apps/One/App.xojo_project") << text
                                 << QStringList{QStringLiteral("Apps/One/App.xojo_code"),
                                                QStringLiteral("Apps/One/Modules/Util.xojo_code"),
                                                QStringLiteral("Apps/Shared/W.xojo_window"),
                                                QStringLiteral("Apps/One/Build Automation.xojo_code")};
    // A: the doubled slash and "./" collapse. B: "../../" climbs from Apps/One to the root. C goes
    // one level too far and D is absolute, so both give nothing. E goes into Sub and back out. F
    // is a folder. G has blanks around its key and fields that are trimmed. H has no key and gives
    // nothing.
    const QString steps = QStringLiteral("Module=A;Modules//Deep/./A.xojo_code;&h1;&h0;false\n"
                                         "Module=B;../../Top.xojo_code;&h2;&h0;false\n"
                                         "Module=C;../../../Outside.xojo_code;&h3;&h0;false\n"
                                         "Module=D;/etc/Absolute.xojo_code;&h4;&h0;false\n"
                                         "Module=E;Sub/../Back.xojo_code;&h5;&h0;false\n"
                                         "Folder=F;Folder;&h6;&h0;false\n"
                                         "  Module = G ;  Spaced.xojo_code ; &h7\n"
                                         "=H;Nameless.xojo_code;&h8\n");
    QTest::newRow("steps in paths") << QStringLiteral("Apps/One/App.xojo_project") << steps
                                    << QStringList{QStringLiteral("Apps/One/Modules/Deep/A.xojo_code"),
                                                   QStringLiteral("Top.xojo_code"),
                                                   QStringLiteral("Apps/One/Back.xojo_code"),
                                                   QStringLiteral("Apps/One/Spaced.xojo_code")};
}

void TestExclusions::manifestListsItsFiles()
{
    QFETCH(QString, manifestPath);
    QFETCH(QString, text);
    QFETCH(QStringList, resolved);
    QStringList got;
    // The byte arrays must outlive the string_views built on them inside the loop.
    const QByteArray utf8 = text.toUtf8();
    const QByteArray where = manifestPath.toUtf8();
    for (const std::string &member : counting::manifestMembers(std::string_view(utf8.constData(), std::size_t(utf8.size())))) {
        const std::string r = counting::resolveMember(std::string_view(where.constData(), std::size_t(where.size())), member);
        // An empty result means the member could not be placed inside the project, so it is
        // skipped.
        if (!r.empty())
            got << QString::fromStdString(r);
    }
    QCOMPARE(got, resolved);
}

QTEST_GUILESS_MAIN(TestExclusions)
#include "test_exclusions.moc"
