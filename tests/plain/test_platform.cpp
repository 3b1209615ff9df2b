// The core against the system it runs on, through its own platform layer:
// names that are not ASCII, folder identity, paths past the classic length
// limits, reading a whole input, and letter case in patterns. The same
// tests run natively and, in the Windows cross-build, under Wine.

#include "TempFolder.h"

#include "core/run/FileCounter.h"
#include "core/run/ParallelCount.h"
#include "core/run/ProjectRun.h"
#include "core/walk/Exclusions.h"
#include "core/walk/NativeFiles.h"
#include "core/walk/ProjectScanner.h"
#include "core/walk/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> relativePaths(const counting::ScanResult &r)
{
    std::vector<std::string> out;
    for (const counting::ProjectFile &f : r.files)
        out.push_back(f.relativePath);
    return out;
}

} // namespace

// Names outside ASCII come back from the walk exactly as they were made, in
// the walk's order, and count.
TEST(Platform, NamesOutsideAsciiAreFoundAndCounted)
{
    TempFolder folder;
    const std::vector<std::string> names = {
        "App.xojo_code",
        "\xC3\x9C" "bersicht.xojo_window",          // Übersicht
        "\xE6\x97\xA5\xE6\x9C\xAC.xojo_code",    // 日本
        "Smile\xF0\x9F\x98\x80.xojo_menu",       // Smile😀
        "caf\xC3\xA9/Caf\xC3\xA9" ".xojo_code",     // café/Café
    };
    for (const std::string &name : names)
        folder.write(name, "x = 1\r\n' note\r\n");
    const counting::ScanResult r = counting::findProjectFiles(folder.root());
    ASSERT_EQ(r.status, counting::ScanResult::Status::Completed) << r.reason;
    const std::vector<std::string> expected = {
        "App.xojo_code",
        "caf\xC3\xA9/Caf\xC3\xA9" ".xojo_code",
        "Smile\xF0\x9F\x98\x80.xojo_menu",
        "\xC3\x9C" "bersicht.xojo_window",
        "\xE6\x97\xA5\xE6\x9C\xAC.xojo_code",
    };
    EXPECT_EQ(relativePaths(r), expected);
    for (const counting::ProjectFile &f : r.files) {
        const counting::FileOutcome out = counting::countEntry(f);
        EXPECT_EQ(out.status, counting::FileOutcome::Status::Counted) << f.relativePath << ": " << out.error;
        EXPECT_EQ(out.counts.code, 1) << f.relativePath;
        EXPECT_EQ(out.counts.comment, 1) << f.relativePath;
    }
}

// A folder is the same folder however it is reached; two folders differ.
TEST(Platform, FolderIdentityDoesNotDependOnTheSpelling)
{
    TempFolder folder;
    folder.write("One/a.xojo_code", "x\n");
    folder.write("Two/b.xojo_code", "x\n");
    counting::FolderId one;
    counting::FolderId again;
    counting::FolderId two;
    ASSERT_TRUE(counting::identityOfPath(folder.path("One"), one));
    ASSERT_TRUE(counting::identityOfPath(folder.path("Two/../One/."), again));
    ASSERT_TRUE(counting::identityOfPath(folder.path("Two"), two));
    EXPECT_EQ(one, again);
    EXPECT_NE(one, two);
    counting::FolderId file;
    counting::FolderId sameFile;
    ASSERT_TRUE(counting::identityOfPath(folder.path("One/a.xojo_code"), file));
    ASSERT_TRUE(counting::identityOfPath(folder.path("One/./a.xojo_code"), sameFile));
    EXPECT_EQ(file, sameFile);
}

// A project nested deeper than the classic limits of a path (260
// characters on Windows) is walked and counted.
TEST(Platform, PathsPastTheClassicLimitAreWalkedAndCounted)
{
    TempFolder folder;
    std::string relative;
    for (int i = 0; i < 12; ++i)
        relative += std::string(40, char('a' + i)) + "/";
    relative += "Deep.xojo_code";
    folder.write(relative, "a = 1\nb = 2\n// c\n");
    ASSERT_GT(folder.path(relative).native().size(), 400u);
    const counting::ScanResult r = counting::findProjectFiles(folder.root());
    ASSERT_EQ(r.status, counting::ScanResult::Status::Completed) << r.reason;
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].relativePath, relative);
    EXPECT_TRUE(r.files[0].error.empty()) << r.files[0].error;
    const counting::FileOutcome out = counting::countEntry(r.files[0]);
    EXPECT_EQ(out.status, counting::FileOutcome::Status::Counted) << out.error;
    EXPECT_EQ(out.counts.code, 2);
    EXPECT_EQ(out.counts.comment, 1);
}

// An input named by a path outside ASCII is read to its end.
TEST(Platform, WholeFileReadsAnyName)
{
    TempFolder folder;
    const std::string body(200000, 'x');
    const auto path = folder.write("\xC3\xBC" "ber/Patterns \xE2\x9C\x93.txt", body);
    const counting::WholeFile file = counting::readWholeFile(counting::nameOfPath(path), 1 << 20);
    ASSERT_TRUE(file.ok) << file.error;
    EXPECT_EQ(file.bytes, body);
    const counting::WholeFile tooLong = counting::readWholeFile(counting::nameOfPath(path), 1000);
    EXPECT_FALSE(tooLong.ok);
    EXPECT_TRUE(tooLong.tooLong);
    const counting::WholeFile missing = counting::readWholeFile(counting::nameOfPath(folder.path("nothing")), 1000);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

// Patterns ignore letter case where the system's names do (Windows, macOS).
TEST(Platform, PatternsFollowTheSystemsLetterCase)
{
    const auto set = counting::Exclusions::compile({"Vendor/", "*.XOJO_REPORT"}, nullptr);
    ASSERT_TRUE(set);
    const bool ignored = counting::Exclusions::platformCase() == counting::LetterCase::Ignored;
#if defined(_WIN32) || defined(__APPLE__)
    EXPECT_TRUE(ignored);
#else
    EXPECT_FALSE(ignored);
#endif
    EXPECT_TRUE(set->excludes("Vendor", true));
    EXPECT_EQ(set->excludes("vendor", true), ignored);
    EXPECT_EQ(set->excludes("Reports/Sales.xojo_report", false), ignored);
    EXPECT_TRUE(set->excludes("Reports/Sales.XOJO_REPORT", false));
}

// Counting on several threads gives the outcomes of counting one by one.
TEST(Platform, CountingOnAllCoresKeepsTheListOrder)
{
    TempFolder folder;
    for (int i = 0; i < 40; ++i)
        folder.write(std::string("F").append(std::to_string(i)).append(".xojo_code"),
                     std::string(std::size_t(i), '\n').append("x = 1\n"));
    const counting::ScanResult r = counting::findProjectFiles(folder.root());
    ASSERT_EQ(r.files.size(), 40u);
    const std::vector<counting::FileOutcome> outcomes = counting::countFiles(r.files, 4);
    ASSERT_EQ(outcomes.size(), r.files.size());
    for (std::size_t i = 0; i < r.files.size(); ++i) {
        const counting::FileOutcome alone = counting::countEntry(r.files[i]);
        EXPECT_EQ(outcomes[i].counts, alone.counts) << r.files[i].relativePath;
    }
}

// A run over two folders and a single file between them: the outcomes come
// back in the order the files were added, whether taken one by one (the
// window) or all together (the command line), and what a filter leaves out
// is neither listed nor counted.
TEST(Platform, ProjectRunKeepsTheOrderOfItsInputs)
{
    TempFolder first;
    TempFolder second;
    first.write("B.xojo_code", "x = 1\n");
    first.write("a/A.xojo_code", "x = 1\ny = 2\n");
    first.write("Skip/S.xojo_code", "x = 1\n");
    second.write("C.xojo_window", "#tag Window\n' c\nz = 3\n");
    TempFolder elsewhere;
    const auto single = elsewhere.write("Single.xojo_menu", "q = 1\nr = 2\ns = 3\n");
    const auto leaveOut = [](const std::string &relative, bool folder) { return folder && relative == "Skip"; };

    for (const bool oneByOne : {true, false}) {
        counting::ProjectRun run(counting::CountDetail{}, 2);
        ASSERT_EQ(run.addFolder(first.root(), nullptr, leaveOut).status, counting::ScanResult::Status::Completed);
        run.addFile({single, "Single.xojo_menu", "Single.xojo_menu", std::string(), false, {}, {}, false});
        ASSERT_EQ(run.addFolder(second.root()).status, counting::ScanResult::Status::Completed);
        run.close();
        std::vector<std::string> names;
        for (const counting::ProjectFile &f : run.files())
            names.push_back(f.relativePath);
        std::vector<counting::FileOutcome> outcomes;
        if (oneByOne) {
            for (std::size_t i = 0; i < run.files().size(); ++i)
                outcomes.push_back(run.next());
        } else {
            outcomes = run.takeOutcomes();
        }
        EXPECT_EQ(names, (std::vector<std::string>{"a/A.xojo_code", "B.xojo_code", "Single.xojo_menu", "C.xojo_window"}));
        ASSERT_EQ(outcomes.size(), 4u);
        const std::vector<std::int64_t> code{2, 1, 3, 1};
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(outcomes[i].status, counting::FileOutcome::Status::Counted) << names[i];
            EXPECT_EQ(outcomes[i].counts.code, code[i]) << names[i];
        }
        EXPECT_EQ(outcomes[3].counts.comment, 1);
    }
}

// The Windows path form, as a conversion on any system: every path becomes
// absolute and "\\?\" (or "\\?\UNC\" for a network path), so that device
// names and names ending in a dot or a space are the files themselves; a
// path already in that form stays as it is; "NUL" is the null device.
TEST(Platform, WindowsPathsTakeTheSystemsOwnForm)
{
    const auto absolute = [](const std::wstring &relative) {
        // As GetFullPathNameW does from the current folder C:\work.
        std::wstring full = relative.size() >= 2 && relative[1] == L':' ? relative : L"C:\\work\\" + relative;
        for (wchar_t &c : full)
            if (c == L'/')
                c = L'\\';
        for (std::size_t at; (at = full.find(L"\\.\\")) != std::wstring::npos;)
            full.erase(at, 2);
        for (std::size_t at; (at = full.find(L"\\..\\")) != std::wstring::npos;) {
            const std::size_t before = full.rfind(L'\\', at - 1);
            full.erase(before, at + 3 - before);
        }
        return full;
    };
    struct Case {
        const wchar_t *given;
        const wchar_t *want;
    };
    const Case cases[] = {
        {L"C:\\proj\\aux.xojo_code", L"\\\\?\\C:\\proj\\aux.xojo_code"},
        {L"C:\\proj\\Folder.\\A.xojo_code", L"\\\\?\\C:\\proj\\Folder.\\A.xojo_code"},
        {L"C:\\proj\\Folder \\COM1.xojo_code", L"\\\\?\\C:\\proj\\Folder \\COM1.xojo_code"},
        {L"C:/proj/sub/A.xojo_code", L"\\\\?\\C:\\proj\\sub\\A.xojo_code"},
        {L"proj\\A.xojo_code", L"\\\\?\\C:\\work\\proj\\A.xojo_code"},
        {L"C:\\proj\\.\\sub\\..\\A.xojo_code", L"\\\\?\\C:\\proj\\A.xojo_code"},
        {L"\\\\server\\share\\A.xojo_code", L"\\\\?\\UNC\\server\\share\\A.xojo_code"},
        {L"\\\\?\\C:\\proj\\Folder.\\A.xojo_code", L"\\\\?\\C:\\proj\\Folder.\\A.xojo_code"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"NUL", L"\\\\.\\NUL"},
        {L"nul", L"\\\\.\\NUL"},
        {L"", L""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(counting::windowsSystemPath(c.given, absolute), std::wstring(c.want))
            << counting::nameOfPath(std::filesystem::path(c.given));
    // A long path is the same case: prefixed, never cut.
    std::wstring longPath = L"C:\\p";
    while (longPath.size() < 400)
        longPath += L"\\segment";
    EXPECT_EQ(counting::windowsSystemPath(longPath, absolute), L"\\\\?\\" + longPath);
}
