#pragma once
// Running git to read a repository. git is looked up on the PATH only and
// started by its full path. What it prints must not depend on who runs it:
// the environment loses git's own variables (GIT_DIR, GIT_WORK_TREE,
// GIT_INDEX_FILE, GIT_CONFIG_PARAMETERS and their kin: the folder names
// the repository) and messages come in English, and every setting of a
// user's or a repository's configuration that could change the output of
// the commands used here is fixed on the command line.

#include "core/Result.h"
#include "core/history/Process.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace counting {

// The environment git runs in, made from this process's (given as
// "NAME=value" each).
std::vector<std::string> gitEnvironment(const std::vector<std::string> &current);

// The options that come before every git command here.
const std::vector<std::string> &gitFixedOptions();

// Runs git (the fixed options, then args) with input on its standard
// input; output gets its standard output piece by piece. A result that
// was not started says why (git not on the PATH included).
ProcessResult runGit(const std::vector<std::string> &args, std::string input,
                     const std::function<bool(std::string_view)> &output, const std::atomic<bool> *stop = nullptr);

// Whether a run went through: the reason (for people) when git could not be
// started, was stopped, or failed; git's message is kept whole.
Result<> gitWentThrough(const ProcessResult &r);

// What git said when it failed, whole, without "fatal: " and trailing
// white space; its exit status when it said nothing.
std::string gitSays(const ProcessResult &r);

// Runs git and gives its whole output, or why it could not.
Result<std::string> gitOutput(const std::vector<std::string> &args, const std::atomic<bool> *stop = nullptr);

} // namespace counting
