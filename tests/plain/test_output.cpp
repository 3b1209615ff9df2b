// The output on the system it runs on: a report saved over an earlier one
// (on Windows a new file moved over the old, on Unix a rename), a save that
// cannot happen leaving the folder as it was, names outside ASCII in the
// file name and in the report, and the layout with the system's own line
// ends. The same tests run natively and, in the Windows cross-build, under
// Wine.

#include "TempFolder.h"

#include "core/run/FileCounter.h"
#include "core/run/ParallelCount.h"
#include "core/run/RunResults.h"
#include "core/walk/ProjectScanner.h"
#include "output/Json.h"
#include "output/ReportFile.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path &file)
{
    std::ifstream in(counting::systemPath(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> entries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(counting::systemPath(folder)))
        names.push_back(counting::nameOfPath(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// The results of counting the folder as the command line does.
report::RunResults countFolder(const TempFolder &folder)
{
    const counting::ScanResult scan = counting::findProjectFiles(folder.root());
    std::vector<counting::FileOutcome> outcomes;
    for (const counting::ProjectFile &f : scan.files)
        outcomes.push_back(counting::countEntry(f));
    return report::collectResults(counting::nameOfPath(folder.root()), scan.files, outcomes);
}

report::ReportInput reportOf(const report::RunResults &results, std::string_view eol)
{
    report::ReportInput input;
    input.rows = report::tableRows(results);
    input.summary = report::summaryText(results, eol);
    input.generated = "-";
    input.lineTerminator = eol;
    return input;
}

} // namespace

// An earlier report is replaced whole, under a name outside ASCII, and no
// temporary file is left beside it.
TEST(Output, SavedReportReplacesTheEarlierOneAndLeavesNothingElse)
{
    TempFolder project;
    project.write("App.xojo_code", "x = 1\r\n' note\r\ny = 2\r\n");
    project.write("\xE6\x97\xA5\xE6\x9C\xAC/Caf\xC3\xA9.xojo_code", "x = 1\n\n// c\n");
    const report::RunResults results = countFolder(project);

    TempFolder out;
    const std::string name = "R\xC3\xA9sum\xC3\xA9 \xE5\xA0\xB1\xE5\x91\x8A.txt"; // Résumé 報告.txt
    const fs::path target = out.write(name, std::string(100000, 'x'));
    const report::ReportInput input = reportOf(results, report::kPlatformLineEnd);
    const report::SaveOutcome saved = report::saveReport(target, input);
    ASSERT_EQ(saved.status, report::SaveOutcome::Status::Saved) << saved.error;
    const std::string written = contents(target);
    EXPECT_EQ(written, *report::reportBytes(input));
    EXPECT_EQ(entries(out.root()), std::vector<std::string>{name});
    // The rows name the files as they are, in UTF-8, and count them.
    EXPECT_NE(written.find("Caf\xC3\xA9.xojo_code        1           1              2"), std::string::npos) << written;
    EXPECT_NE(written.find("App.xojo_code         2           1              3"), std::string::npos) << written;
    // Every line ends with the system's own line end, and only there.
    std::size_t lineEnds = 0;
    for (std::size_t at = written.find(report::kPlatformLineEnd); at != std::string::npos;
         at = written.find(report::kPlatformLineEnd, at + 1))
        ++lineEnds;
    EXPECT_EQ(lineEnds, std::size_t(std::count(written.begin(), written.end(), '\n')));
}

// A save that cannot be made leaves the folder and any earlier report as
// they were, and says why.
TEST(Output, SaveThatCannotHappenChangesNothing)
{
    TempFolder out;
    const report::ReportInput input = reportOf(report::RunResults{}, "\n");

    const report::SaveOutcome missing = report::saveReport(out.path("no such folder/r.txt"), input);
    EXPECT_EQ(missing.status, report::SaveOutcome::Status::Failed);
    EXPECT_FALSE(missing.error.empty());
    EXPECT_TRUE(entries(out.root()).empty());

    fs::create_directories(counting::systemPath(out.path("a folder")));
    const report::SaveOutcome folder = report::saveReport(out.path("a folder"), input);
    EXPECT_EQ(folder.status, report::SaveOutcome::Status::Failed);
    EXPECT_TRUE(entries(out.path("a folder")).empty());
    EXPECT_EQ(entries(out.root()), std::vector<std::string>{"a folder"});
}

// A report streamed line by line over a long path reaches the disk whole.
TEST(Output, StreamedOutputPastTheClassicPathLimit)
{
    TempFolder out;
    std::string deep;
    while (deep.size() < 300)
        deep += "a-rather-long-folder-name/";
    const fs::path target = out.write(deep + "out.json", "earlier");
    const report::SaveOutcome saved = report::writeReportStream(
        target,
        [](const std::function<void(std::string_view)> &line) {
            for (int i = 0; i < 20000; ++i)
                line("line " + std::to_string(i));
        },
        "\r\n");
    ASSERT_EQ(saved.status, report::SaveOutcome::Status::Saved) << saved.error;
    const std::string written = contents(target);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 20000);
    EXPECT_TRUE(written.starts_with("line 0\r\nline 1\r\n"));
    EXPECT_TRUE(written.ends_with("line 19999\r\n"));
}

// The JSON reader turns every escape back into the bytes it stands for:
// surrogate pairs into one character, a lone half into U+FFFD, the
// escapes of bytes that are not UTF-8 into those bytes; and what the writer
// writes, the reader reads back byte for byte.
TEST(Output, JsonEscapesReadBackExactly)
{
    struct Case {
        const char *json;
        std::string want;
    };
    const Case cases[] = {
        {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},                 // 😀
        {R"(["\uD83D\uDE00!"])", "\xF0\x9F\x98\x80!"},
        {R"(["\udbff\udfff"])", "\xF4\x8F\xBF\xBF"},                 // U+10FFFF
        {R"(["\ud800\udc00"])", "\xF0\x90\x80\x80"},                 // U+10000
        {R"(["\ud83d"])", "\xEF\xBF\xBD"},                           // a high half alone
        {R"(["\ud83dx"])", "\xEF\xBF\xBDx"},
        {R"(["\ud83d\u0041"])", "\xEF\xBF\xBD" "A"},                 // followed by no low half
        {R"(["\ude00"])", "\xEF\xBF\xBD"},                           // a low half alone
        {R"(["\udc80\udcff"])", "\x80\xFF"},                         // bytes that were not UTF-8
        {R"(["\u00e9\u4e2d"])", "\xC3\xA9\xE4\xB8\xAD"},
        {R"(["a\"b\\c\/d\n"])", "a\"b\\c/d\n"},
    };
    for (const Case &c : cases) {
        json::ParseError error;
        const std::optional<json::Value> v = json::parse(c.json, &error);
        ASSERT_TRUE(v && v->isArray()) << c.json;
        ASSERT_EQ(v->toArray().size(), 1u) << c.json;
        EXPECT_EQ(v->toArray()[0].toString(), c.want) << c.json;
    }
    const std::string odd = "x\x80y \xF0\x9F\x98\x80 \xED\xA0\x80 \t\x01";
    std::string written;
    json::write(json::Value(json::Array{json::Value(odd)}), [&](std::string_view line) { written += line; });
    const std::optional<json::Value> back = json::parse(written);
    ASSERT_TRUE(back && back->isArray());
    EXPECT_EQ(back->toArray()[0].toString(), odd);
}
