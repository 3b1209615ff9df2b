#pragma once
// Every option of tallywick-cli, defined once: this table gives the
// argument reader, the --help text, and the list a test holds the manual
// page against. Reading is two steps: readArguments() sorts argv into
// options (with their values as given) and inputs, knowing nothing of what
// an option means; main then checks and applies them.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class OptionId {
    Output,
    Format,
    Eol,
    Exclude,
    ExcludeFrom,
    Formats,
    By,
    Compare,
    Quiet,
    Help,
    Version,
    Breakdown,
    Members,
    Sort,
    Top,
    Duplicates,
    MinLines,
    Owners,
    History,
    Rev,
    Since,
    Until,
    Hotspots,
    Review,
    FailIf,
    Annotations,
    Sarif,
};

struct OptionSpec {
    OptionId id;
    std::string_view longName; // without the leading "--"
    char shortName;            // 0: none
    std::string_view valueName; // empty: the option takes no value
    std::string_view help;      // lines joined by '\n', each at most 50 characters
};

// In the order --help and the manual list them.
std::span<const OptionSpec> optionTable();
const OptionSpec &optionSpec(OptionId id);

struct GivenOption {
    OptionId id;
    // The value as given ("--name VALUE", "--name=VALUE", "-x VALUE"); none
    // when the option takes a value and the arguments ended first.
    std::optional<std::string> value;
};

struct GivenArguments {
    std::vector<GivenOption> options; // in the order given
    std::vector<std::string> inputs;  // FOLDER|FILE..., "-" and everything after "--" included
};

// Sorts the arguments (argv[1..argc-1]); false with the unknown option in
// unknown when one is met.
bool readArguments(std::span<const char *const> args, GivenArguments &out, std::string &unknown);

// The help text: usage, what the program does, the options from the
// table, examples and exit codes.
std::string helpText();

} // namespace cli
