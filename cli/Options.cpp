/*
 * Defines every option in one table and builds three things from it: lookups by long name, letter
 * or id, the argument reader, and the help text. readArguments only sorts arguments into options
 * and inputs and knows nothing of valid values, which the caller checks afterward. The table's
 * order is the order the help text lists the options in.
 */
#include "cli/Options.h"

#include <array>

namespace cli {

namespace {

// The size 27 must match the number of entries. Entries appear in help order rather than enum
// order, so lookups search instead of indexing. Each help string breaks its lines with '\n', and
// helpText puts every line in the help column.
constexpr std::array<OptionSpec, 27> kOptions{{
    {OptionId::Output, "output", 'o', "FILE",
     "write to FILE instead of standard output ('-':\nstandard output; a regular file is replaced\natomically, a "
     "device or FIFO is written to)"},
    {OptionId::Format, "format", 'f', "FORMAT", "text (the report layout, default), csv, json or\nmarkdown"},
    {OptionId::Eol, "eol", 0, "EOL", "line ends: lf or crlf (default: the platform's)"},
    {OptionId::Exclude, "exclude", 0, "PATTERN",
     "leave out what PATTERN matches, in .gitignore\nstyle, relative to each FOLDER (repeatable)"},
    {OptionId::ExcludeFrom, "exclude-from", 0, "FILE", "read such patterns from FILE, one a line"},
    {OptionId::Formats, "formats", 0, "WHICH",
     "all (default): projects and items in XML and\nbinary format count too, item by item; text:\nonly the text format's files"},
    {OptionId::By, "by", 0, "KIND", "subtotals by folder, project or extension"},
    {OptionId::Compare, "compare", 0, "OLD.json",
     "show what changed since an earlier run, whose\n--format json output OLD.json is"},
    {OptionId::Review, "review", 0, "",
     "with --compare OLD.json: what the change did to\nmethod code, members, complexity and copies (a\nverdict, "
     "the largest changes, every table);\nwithout it, with --format json: the run with its\nmembers, for a later "
     "review to compare with"},
    {OptionId::FailIf, "fail-if", 0, "CONDITION",
     "--review: exit 1 when the change meets\nCONDITION: method-code>N, method-code>N%,\ncode>N, code>N%, "
     "complexity>N, member-code>N,\ncopies>N or new-copies (repeatable)"},
    {OptionId::Annotations, "annotations", 0, "FILE",
     "--review: also write GitHub workflow commands\n(annotations on the members that tripped a gate\nor grew "
     "most) to FILE"},
    {OptionId::Sarif, "sarif", 0, "FILE", "--review: also write the same as a SARIF log to\nFILE, for code scanning"},
    {OptionId::Quiet, "quiet", 'q', "", "no progress and no list of unreadable files"},
    {OptionId::Help, "help", 'h', "", "show this help and exit"},
    {OptionId::Version, "version", 'V', "", "show the version and exit"},
    {OptionId::Breakdown, "breakdown", 0, "",
     "add the lines of each file and of the whole run by\ncategory: method code, declarations, layout,\ninspector "
     "metadata, notes, project and other"},
    {OptionId::Members, "members", 0, "",
     "list the methods, events, computed properties and\nmenu handlers instead of the files, largest first"},
    {OptionId::Sort, "sort", 0, "ORDER",
     "order of --members: code (default) or complexity;\nof --hotspots: score (default), changes or\ncomplexity"},
    {OptionId::Top, "top", 0, "N", "list only the first N members (--members,\n--hotspots)"},
    {OptionId::Duplicates, "duplicates", 0, "",
     "list copied code instead of the files: groups of\nmembers alike but for names and literals,\nlargest "
     "redundancy first"},
    {OptionId::MinLines, "min-lines", 0, "N", "members of --duplicates: N code lines or more\n(default 10)"},
    {OptionId::Owners, "owners", 0, "",
     "list the classes, modules and windows instead of\nthe files: members, method code, complexity and\ncopied "
     "lines, most method code first"},
    {OptionId::History, "history", 0, "",
     "count every commit of the first-parent line of\nthe git repository FOLDER lies in (default .),\noldest "
     "first, from its objects"},
    {OptionId::Hotspots, "hotspots", 0, "",
     "list the members of the git repository FOLDER\nlies in by how often they changed times their\ncomplexity"},
    {OptionId::Rev, "rev", 0, "REV", "the commit --history and --hotspots start from\n(default HEAD)"},
    {OptionId::Since, "since", 0, "DATE", "--history and --hotspots: only commits since DATE"},
    {OptionId::Until, "until", 0, "DATE", "--history: only commits until DATE"},
}};

// A name matches only in full, so "--out" finds nothing and is reported as unknown.
const OptionSpec *byLongName(std::string_view name)
{
    for (const OptionSpec &o : kOptions) {
        if (o.longName == name)
            return &o;
    }
    return nullptr;
}

// Entries without a letter hold 0 and are skipped, so they can never match.
const OptionSpec *byShortName(char name)
{
    for (const OptionSpec &o : kOptions) {
        if (o.shortName != 0 && o.shortName == name)
            return &o;
    }
    return nullptr;
}

} // namespace

std::span<const OptionSpec> optionTable()
{
    return kOptions;
}

// An id not in the table gets the first entry rather than a failure.
const OptionSpec &optionSpec(OptionId id)
{
    for (const OptionSpec &o : kOptions) {
        if (o.id == id)
            return o;
    }
    return kOptions.front();
}

bool readArguments(std::span<const char *const> args, GivenArguments &out, std::string &unknown)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Empty arguments, lone "-" and anything not starting with '-' are inputs. After "--",
        // every argument is an input.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            out.inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec *spec = nullptr;
        std::optional<std::string> value;
        bool inlineValue = false;
        if (arg.starts_with("--")) {
            const std::size_t eq = arg.find('=');
            // The name runs up to '=' and the value follows it. For "--top=5", eq is 5, giving the
            // name "top" (length eq - 2) and the value "5".
            spec = byLongName(arg.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2));
            if (spec && eq != std::string_view::npos) {
                if (spec->valueName.empty())
                    spec = nullptr; // "--quiet=x": no such option
                else
                    value = std::string(arg.substr(eq + 1)), inlineValue = true;
            }
        } else if (arg.size() == 2) {
            // Short options must be exactly two characters, so "-o5" and grouped letters such as
            // "-qh" count as unknown.
            spec = byShortName(arg[1]);
        }
        if (!spec) {
            unknown = std::string(arg);
            return false;
        }
        // The next argument is taken whole even when it starts with '-', so "-o -" gets the value
        // "-". At the end of the arguments, value stays empty for the caller to refuse.
        if (!spec->valueName.empty() && !inlineValue && i + 1 < args.size())
            value = std::string(args[++i]);
        // Repeats are kept in the order given.
        out.options.push_back({spec->id, std::move(value)});
    }
    return true;
}

std::string helpText()
{
    std::string text =
        "Usage: tallywick-cli [options] FOLDER|FILE...\n"
        "\n"
        "Counts the code, comment and total lines of every Xojo project file\n"
        "(.xojo_code, .xojo_window, .xojo_menu, .xojo_project, .xojo_toolbar,\n"
        ".xojo_report) under each FOLDER, as the Tallywick window does. A FILE that\n"
        "is a project file is counted on its own.\n"
        "\n"
        "Options:\n";
    // The column where help text starts. For example, "  -o, --output FILE" is 19 characters and
    // gets 6 spaces of padding.
    constexpr std::size_t kHelpColumn = 25;
    for (const OptionSpec &o : kOptions) {
        std::string head = o.shortName ? std::string("  -") + o.shortName + ", --" : std::string("      --");
        head += o.longName;
        if (!o.valueName.empty())
            head += ' ' + std::string(o.valueName);
        std::string_view help = o.help;
        bool first = true;
        // "      --exclude-from FILE" is already 25 characters wide, so it takes a line of its own
        // and its help starts on the next line.
        if (head.size() + 2 > kHelpColumn) { // at least two spaces before the help
            text += head + '\n';
            head.clear();
        }
        while (!help.empty()) {
            const std::size_t end = help.find('\n');
            const std::string_view line = help.substr(0, end);
            // Only the first help line follows the head; later lines are indented to the column.
            if (first && !head.empty())
                text += head + std::string(kHelpColumn - head.size(), ' ');
            else
                text += std::string(kHelpColumn, ' ');
            text += line;
            text += '\n';
            first = false;
            // Without a further '\n' the rest was the last line, so the loop ends.
            help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
        }
    }
    // Examples and exit statuses come after every option.
    text +=
        "\n"
        "Examples:\n"
        "  tallywick-cli MyProject\n"
        "  tallywick-cli --exclude 'Vendor/' --exclude '**/Tests/**' --by project MyProject\n"
        "  tallywick-cli --format csv -o counts.csv AppOne AppTwo/Shared.xojo_code\n"
        "  tallywick-cli --format json -o base.json src/     # on the base branch\n"
        "  tallywick-cli --compare base.json --by project --format markdown src/\n"
        "\n"
        "Exit status: 0 every file counted; 1 some files or sub-folders could not\n"
        "be read (listed on standard error); 2 usage error, a FOLDER that does not\n"
        "exist or cannot be listed, an OLD.json that cannot be read as a report, or\n"
        "output that cannot be written.\n";
    return text;
}

} // namespace cli
