// Running programs and git's surroundings: the process layer with a real
// child program (standard input, output and error through pipes, a stop
// that kills the child and what it started, output that wants no more),
// the PATH look-up that never takes the current folder, the environment
// git runs in, and the dates --since and --until take. Natively and, in
// the Windows cross-build, under Wine.

#include "TempFolder.h"

#include "core/history/Dates.h"
#include "core/history/Git.h"
#include "core/history/Process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::filesystem::path besideThisProgram(const std::string &name)
{
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, 32768);
    return std::filesystem::path(std::wstring(buffer, n)).parent_path() / (name + ".exe");
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
#endif
}

std::string child()
{
    return counting::nameOfPath(besideThisProgram("process_child"));
}

bool alive(long pid)
{
#if defined(_WIN32)
    HANDLE h = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!h)
        return false;
    const bool running = ::WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    ::CloseHandle(h);
    return running;
#else
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
#endif
}

long readPid(const std::filesystem::path &file)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(file);
        long pid = 0;
        if (in >> pid && pid > 0)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

} // namespace

// A megabyte through standard input and back, while standard error is
// kept: no deadlock between the pipes, every byte, the exit status.
TEST(Process, InputOutputAndErrorGoThroughPipes)
{
    std::string input;
    for (int i = 0; input.size() < (1u << 20); ++i)
        input += "line " + std::to_string(i) + "\n";
    counting::ProcessRequest r;
    r.program = child();
    r.args = {"echo"};
    r.input = input;
    std::string out;
    r.output = [&](std::string_view piece) {
        out += piece;
        return true;
    };
    const counting::ProcessResult result = counting::runProcess(r);
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(out, input);
    EXPECT_EQ(result.errorText, "child says no");
}

// A stop ends a child that never answers, and the program it started;
// output that wants no more ends it too.
TEST(Process, StopKillsTheChildAndWhatItStarted)
{
    TempFolder folder;
    const std::filesystem::path pidFile = folder.path("grandchild.pid");
    std::atomic<bool> stop{false};
    counting::ProcessRequest r;
    r.program = child();
    r.args = {"spawn", counting::nameOfPath(pidFile)};
    r.output = [](std::string_view) { return true; };
    r.stop = &stop;
    std::thread stopper([&] {
        readPid(pidFile);
        stop = true;
    });
    const counting::ProcessResult result = counting::runProcess(r);
    stopper.join();
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_TRUE(result.stopped);
    const long grandchild = readPid(pidFile);
    ASSERT_GT(grandchild, 0);
    bool gone = false;
    for (int i = 0; i < 250 && !gone; ++i) {
        gone = !alive(grandchild);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the grandchild " << grandchild << " still runs";

    counting::ProcessRequest enough;
    enough.program = child();
    enough.args = {"echo"};
    enough.input = std::string(1 << 20, 'x');
    std::size_t seen = 0;
    enough.output = [&](std::string_view piece) {
        seen += piece.size();
        return false;
    };
    const counting::ProcessResult cut = counting::runProcess(enough);
    EXPECT_TRUE(cut.stopped);
    EXPECT_GT(seen, 0u);
    EXPECT_LT(seen, std::size_t(1) << 20);
}

// A program that cannot be started says why.
TEST(Process, AProgramThatIsNotThereIsNotStarted)
{
    counting::ProcessRequest r;
    r.program = counting::nameOfPath(besideThisProgram("no-such-program"));
    r.output = [](std::string_view) { return true; };
    const counting::ProcessResult result = counting::runProcess(r);
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.error.empty());
}

// Programs are found in the PATH's absolute folders only: an empty entry,
// "." or a relative folder (the current folder) is never searched.
TEST(Process, ProgramsAreFoundOnThePathNeverInTheCurrentFolder)
{
    TempFolder folder;
    const std::filesystem::path bin = folder.path("bin");
    std::filesystem::create_directories(bin);
#if defined(_WIN32)
    const std::string program = "tw-probe.exe";
#else
    const std::string program = "tw-probe";
#endif
    for (const std::filesystem::path &at : {folder.root(), bin}) {
        std::filesystem::copy_file(besideThisProgram("process_child"), at / program);
#if !defined(_WIN32)
        ::chmod((at / program).c_str(), 0755);
#endif
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.root());
#if defined(_WIN32)
    const std::string sep = ";";
#else
    const std::string sep = ":";
#endif
    const char *old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    const auto setPath = [](const std::string &value) {
#if defined(_WIN32)
        ::SetEnvironmentVariableA("PATH", value.c_str());
#else
        ::setenv("PATH", value.c_str(), 1);
#endif
    };
    setPath("." + sep + sep + "bin");
    EXPECT_FALSE(counting::findProgram("tw-probe").has_value());
    setPath("." + sep + counting::nameOfPath(bin));
    const std::optional<std::string> found = counting::findProgram("tw-probe");
    setPath(saved);
    std::filesystem::current_path(before);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(std::filesystem::path(counting::pathFromName(*found)), bin / program);
}

// git runs without git's own variables (but where its configuration
// lives), without the user's language, and in English.
TEST(Git, EnvironmentLosesGitsOwnVariables)
{
    const std::vector<std::string> given{
        "PATH=/usr/bin",          "HOME=/home/ann",           "GIT_DIR=/elsewhere/.git",
        "GIT_WORK_TREE=/else",    "GIT_INDEX_FILE=/i",        "GIT_CONFIG_PARAMETERS='a.b'='c'",
        "GIT_CONFIG_COUNT=1",     "GIT_CONFIG_KEY_0=log.x",   "GIT_OBJECT_DIRECTORY=/o",
        "git_dir=/lower/case",    "GIT_CONFIG_GLOBAL=/g",     "GIT_CONFIG_NOSYSTEM=1",
        "LC_ALL=de_DE.UTF-8",     "LANGUAGE=de",              "GITHUB_TOKEN=kept",
        "TZ=Europe/Berlin",
    };
    const std::vector<std::string> want{"PATH=/usr/bin", "HOME=/home/ann", "GIT_CONFIG_GLOBAL=/g",
                                        "GIT_CONFIG_NOSYSTEM=1", "GITHUB_TOKEN=kept", "TZ=Europe/Berlin", "LC_ALL=C"};
    EXPECT_EQ(counting::gitEnvironment(given), want);
}

// The dates --since and --until take, and those refused.
TEST(Dates, AreReadStrictly)
{
    const std::int64_t now = 1767225600; // 2026-01-01T00:00:00Z
    struct Case {
        const char *text;
        std::optional<std::int64_t> want;
    };
    const Case cases[] = {
        {"2026-01-01T00:00:00Z", now},
        {"2026-01-01T02:00:00+02:00", now},
        {"2026-01-01T02:00:00+0200", now},
        {"2025-12-31 19:00-05", now},
        {"2024-02-29T12:00:00Z", 1709208000},
        {"@1767225600", now},
        {"@-5", -5},
        {"3 weeks ago", now - 21 * 86400},
        {"2.days.ago", now - 2 * 86400},
        {"1 hour ago", now - 3600},
        {"yesterday", now - 86400},
        {"now", now},
        {"banana", std::nullopt},
        {"", std::nullopt},
        {"2020-13-01", std::nullopt},
        {"2020-02-30", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2020-01-01T24:00", std::nullopt},
        {"2020-01-01T10:60", std::nullopt},
        {"2020-01-01T10:00+15:00", std::nullopt},
        {"2020-01-01junk", std::nullopt},
        {"@", std::nullopt},
        {"@12x", std::nullopt},
        {"3 fortnights ago", std::nullopt},
        {"-3 days ago", std::nullopt},
        {"3 days", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(counting::parseDate(c.text, now), c.want) << "'" << c.text << "'";
    // Without a zone, a date is local time: one day apart whatever the zone.
    const auto a = counting::parseDate("2026-03-01", now);
    const auto b = counting::parseDate("2026-03-02", now);
    ASSERT_TRUE(a && b);
    EXPECT_GE(*b - *a, 82800);
    EXPECT_LE(*b - *a, 90000);
}
