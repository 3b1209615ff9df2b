/*
 * Runs each git command the same way. runGit finds git on the PATH, puts gitFixedOptions before
 * the caller's arguments and gives it an environment filtered by gitEnvironment, then leaves the
 * rest to runProcess. gitWentThrough and gitSays turn the ProcessResult into a reason people can
 * read, and gitOutput gathers a whole output into one string.
 */
#include "core/history/Git.h"

#include <algorithm>
#include <cctype>

namespace counting {

namespace {

std::string upperName(const std::string &entry)
{
    // An entry without '=' is its own name. Upper case lets a variable be matched whatever case it
    // is spelled in.
    std::string name = entry.substr(0, entry.find('='));
    for (char &c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

std::vector<std::string> gitEnvironment(const std::vector<std::string> &current)
{
    // Where the configuration lives stays as the user set it (it holds
    // safe.directory); everything else of git's own goes.
    static const std::vector<std::string_view> kept{"GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_CONFIG_NOSYSTEM"};
    static const std::vector<std::string_view> dropped{"LC_ALL", "LC_MESSAGES", "LANGUAGE", "PAGER", "EDITOR"};
    std::vector<std::string> env;
    for (const std::string &e : current) {
        const std::string name = upperName(e);
        // An entry that begins with '=' has an empty name and is left out.
        if (name.empty())
            continue;
        // Every name that begins with GIT_ goes, except the three in kept.
        if (name.rfind("GIT_", 0) == 0 && std::find(kept.begin(), kept.end(), name) == kept.end())
            continue;
        if (std::find(dropped.begin(), dropped.end(), name) != dropped.end())
            continue;
        env.push_back(e);
    }
    // Added after any LC_ALL of the user was dropped, so exactly one is left. It makes git's
    // messages English, which text tests such as the one for "not a git repository" rely on.
    env.emplace_back("LC_ALL=C");
    return env;
}

const std::vector<std::string> &gitFixedOptions()
{
    // Built on the first call and shared after that. Each "-c" pair must come before the git
    // command, which is why runGit puts these first.
    static const std::vector<std::string> options{
        "--no-pager",
        "--no-optional-locks", // reading never writes the index
        "-c", "core.quotePath=false",
        "-c", "color.ui=never",
        "-c", "log.showSignature=false", // and so gpg.program is never run
        "-c", "log.diffMerges=first-parent",
        "-c", "log.showRoot=true",
        "-c", "log.follow=false",
        "-c", "log.mailmap=true",
        "-c", "i18n.logOutputEncoding=UTF-8",
        "-c", "diff.renames=false",
        "-c", "diff.renameLimit=1000",
        "-c", "diff.relative=false",
        "-c", "diff.external=",
        "-c", "diff.ignoreSubmodules=none",
        "-c", "core.fsmonitor=false",
        "-c", "core.pager=cat",
    };
    return options;
}

ProcessResult runGit(const std::vector<std::string> &args, std::string input,
                     const std::function<bool(std::string_view)> &output, const std::atomic<bool> *stop)
{
    const std::optional<std::string> git = findProgram("git");
    // The result carries only this error text.
    if (!git) {
        ProcessResult r;
        r.error = "git is not on the PATH";
        return r;
    }
    ProcessRequest request;
    request.program = *git;
    request.args = gitFixedOptions();
    request.args.insert(request.args.end(), args.begin(), args.end());
    request.input = std::move(input);
    request.environment = gitEnvironment(currentEnvironment());
    request.output = output;
    request.stop = stop;
    return runProcess(request);
}

std::string gitSays(const ProcessResult &r)
{
    std::string text = r.errorText;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    // Each prefix is removed at most once, "fatal: " before "error: ".
    for (const char *prefix : {"fatal: ", "error: "}) {
        if (text.rfind(prefix, 0) == 0)
            text.erase(0, std::char_traits<char>::length(prefix));
    }
    // With nothing printed and status 128 the text is "git ended with status 128".
    return text.empty() ? "git ended with status " + std::to_string(r.exitCode) : text;
}

Result<> gitWentThrough(const ProcessResult &r)
{
    // Checked in this order, so a run that never started or was stopped is not reported by its
    // exit code.
    if (!r.started)
        return Result<>::failure("git could not be started (" + r.error + "); the history is read with the git program");
    if (r.stopped)
        return Result<>::failure("stopped");
    if (r.exitCode != 0)
        return Result<>::failure(gitSays(r));
    return Result<>::done();
}

Result<std::string> gitOutput(const std::vector<std::string> &args, const std::atomic<bool> *stop)
{
    std::string out;
    // Every piece is appended and the callback always returns true.
    const ProcessResult r = runGit(args, {}, [&](std::string_view piece) {
        out += piece;
        return true;
    }, stop);
    if (const Result<> went = gitWentThrough(r); !went)
        return Result<std::string>::failure(went.reason());
    return out;
}

} // namespace counting
