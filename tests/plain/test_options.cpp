// The options of tallywick-cli, read in-process from their one table: how
// arguments are sorted, --help, and the manual page held against the table.

#include "cli/Options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using cli::GivenArguments;
using cli::OptionId;

namespace {

// Runs readArguments on the given words and checks its answer against expectKnown, printing the
// refused word if they differ; it returns whatever was gathered either way.
GivenArguments read(std::vector<const char *> args, bool expectKnown = true)
{
    GivenArguments given;
    std::string unknown;
    EXPECT_EQ(cli::readArguments(args, given, unknown), expectKnown) << unknown;
    return given;
}

} // namespace

TEST(Options, ValuesComeInEveryForm)
{
    // Options are kept in the order given, each in any of its forms: separate value, "=value" and
    // short letter. A word starting with a dash is still taken as the value of an option that
    // needs one.
    const GivenArguments g = read({"-o", "out.txt", "--format=json", "--format", "csv", "-f", "md", "--top=3",
                                   "--exclude", "-starts-with-a-dash", "Project"});
    ASSERT_EQ(g.options.size(), 6u);
    EXPECT_EQ(g.options[0].id, OptionId::Output);
    EXPECT_EQ(g.options[0].value, "out.txt");
    EXPECT_EQ(g.options[1].value, "json");
    EXPECT_EQ(g.options[2].value, "csv");
    EXPECT_EQ(g.options[3].id, OptionId::Format);
    EXPECT_EQ(g.options[3].value, "md");
    EXPECT_EQ(g.options[4].value, "3");
    EXPECT_EQ(g.options[5].value, "-starts-with-a-dash"); // a value is taken as it is
    EXPECT_EQ(g.inputs, std::vector<std::string>{"Project"});
}

TEST(Options, DashesAndTheEndOfOptions)
{
    // A lone "-" counts as an input, and every word after "--" is an input even when it looks like
    // an option.
    const GivenArguments g = read({"-", "--quiet", "--", "--breakdown", "-q"});
    ASSERT_EQ(g.options.size(), 1u);
    EXPECT_EQ(g.options[0].id, OptionId::Quiet);
    EXPECT_EQ(g.inputs, (std::vector<std::string>{"-", "--breakdown", "-q"}));
}

TEST(Options, AMissingValueIsToldApart)
{
    // An option given last has no value at all, while "--output=" has an empty one, so the two can
    // be told apart.
    const GivenArguments g = read({"Project", "--output"});
    ASSERT_EQ(g.options.size(), 1u);
    EXPECT_FALSE(g.options[0].value.has_value());
    const GivenArguments empty = read({"--output=", "P"});
    ASSERT_EQ(empty.options.size(), 1u);
    EXPECT_EQ(empty.options[0].value, "");
}

TEST(Options, UnknownOptionsStopTheReading)
{
    // Refused are unknown names, a value on an option that takes none, a longer name that only
    // starts with a known one, and two short letters joined.
    for (const char *bad : {"--nope", "-x", "--quiet=yes", "--outputs", "-oo"}) {
        GivenArguments given;
        std::string unknown;
        EXPECT_FALSE(cli::readArguments(std::vector<const char *>{"--breakdown", bad, "--members"}, given, unknown))
            << bad;
        EXPECT_EQ(unknown, bad);
        // Reading stops at the refused word, so "--members" after it is not kept.
        ASSERT_EQ(given.options.size(), 1u) << bad; // what came before is kept, in order
    }
}

TEST(Options, HelpListsEveryOption)
{
    // For each table entry the help must hold "--name VALUE", "-s, --name" when there is a short
    // letter, and every line of the option's help text.
    const std::string help = cli::helpText();
    for (const cli::OptionSpec &o : cli::optionTable()) {
        std::string head = "--" + std::string(o.longName);
        if (!o.valueName.empty())
            head += " " + std::string(o.valueName);
        EXPECT_NE(help.find(head), std::string::npos) << head;
        if (o.shortName) {
            EXPECT_NE(help.find(std::string("-") + o.shortName + ", --" + std::string(o.longName)), std::string::npos);
        }
        std::istringstream lines{std::string(o.help)};
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(help.find(line), std::string::npos) << line;
    }
}

// Every option the manual's OPTIONS section defines is in the table, with
// the same short name and value, and every option of the table is there.
TEST(Options, ManualPageDefinesTheTablesOptions)
{
    // Found at run time (ctest names it), so no path of the clone is compiled in.
    const char *given = std::getenv("TALLYWICK_MAN_PAGE");
    // The fallback is relative, so it resolves against the working directory.
    const std::string path = given ? given : "docs/man/tallywick-cli.1";
    std::ifstream page(path);
    ASSERT_TRUE(page) << path;
    std::string line;
    bool inOptions = false;
    bool definition = false;
    struct Defined {
        char shortName = 0;
        std::string value;
    };
    std::map<std::string, Defined> defined;
    // The page is roff source, where a dash is written as a backslash and a dash. This matches the
    // first long name of lowercase words joined by dashes.
    const std::regex longName(R"re(\\-\\-([a-z]+(?:\\-[a-z]+)*))re");
    // Matches a short letter only at the start of a .B, .BI or .BR line, right before a quote.
    const std::regex shortName(R"re(^\.B[IR]? \\-([A-Za-z]) ")re");
    // A value is either set in italics (group 1) or a quoted word after a space (group 2).
    const std::regex value(R"re((?:\\fI([^\\]+)\\fR|" ([A-Za-z.]+)"))re");
    // Only the line right after a .TP inside the OPTIONS section is read as a definition. Any
    // other .SH heading ends the section.
    while (std::getline(page, line)) {
        if (line.starts_with(".SH")) {
            inOptions = line == ".SH OPTIONS";
            continue;
        }
        if (!inOptions)
            continue;
        if (line == ".TP") {
            definition = true;
            continue;
        }
        if (!definition)
            continue;
        definition = false;
        std::smatch m;
        if (!std::regex_search(line, m, longName))
            continue;
        std::string name = m[1];
        // Turns escaped dashes back into plain ones, so the escaped form of "a-b" becomes "a-b".
        for (std::size_t at; (at = name.find("\\-")) != std::string::npos;)
            name.replace(at, 2, "-");
        Defined d;
        if (std::smatch s; std::regex_search(line, s, shortName))
            d.shortName = s[1].str()[0];
        if (std::smatch v; std::regex_search(line, v, value))
            d.value = v[1].matched ? v[1].str() : v[2].str();
        defined[name] = d;
    }
    // Each match is erased, so whatever stays in the map is defined by the manual but unknown to
    // the table.
    for (const cli::OptionSpec &o : cli::optionTable()) {
        const auto it = defined.find(std::string(o.longName));
        ASSERT_NE(it, defined.end()) << "the manual does not define --" << o.longName;
        EXPECT_EQ(it->second.shortName, o.shortName) << o.longName;
        EXPECT_EQ(it->second.value, std::string(o.valueName)) << o.longName;
        defined.erase(it);
    }
    for (const auto &[name, d] : defined)
        ADD_FAILURE() << "the manual defines --" << name << ", which the program does not know";
}
