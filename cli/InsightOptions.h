#pragma once
// The command line's structure options: --breakdown, --members, --sort,
// --top, --duplicates and --min-lines, and what they add to each output
// format.

#include "cli/Options.h"
#include "core/analysis/Duplicates.h"
#include "core/analysis/Insights.h"
#include "output/InsightFormats.h"

#include "output/Json.h"
#include "output/Text.h"

#include <functional>
#include <optional>
#include <string>

namespace cli {

struct InsightOptions {
    bool breakdown = false;
    bool members = false;
    report::MemberOrder order = report::MemberOrder::Code;
    bool orderGiven = false;
    std::string sortName; // as given: --hotspots has its own orders
    bool hotspots = false;
    std::size_t top = 0; // 0: every member
    bool duplicates = false;
    std::int64_t minLines = report::kDefaultDuplicateMinLines;
    bool minLinesGiven = false;
    bool owners = false;

    // True when the run needs the structure pass.
    bool wanted() const { return breakdown || members || duplicates || owners; }
    // The detail the pass needs: members only when they are listed.
    std::optional<counting::StructureDetail> detail() const
    {
        if (duplicates || owners)
            return counting::StructureDetail::Copies;
        if (members)
            return counting::StructureDetail::Members;
        if (breakdown)
            return counting::StructureDetail::Categories;
        return std::nullopt;
    }
};

enum class OptionResult { NotOurs, Taken, Error };

// Applies the option when it is one of the structure options. On Error,
// error says what is wrong.
OptionResult applyInsightOption(const GivenOption &given, InsightOptions &opt, std::string &error);
// Checks the options together once all are read; an empty text when fine.
std::string checkInsightOptions(const InsightOptions &opt, bool csv);

enum class OutputFormat { Text, Csv, Json, Markdown };

// What the run prints without the structure options, for them to add to.
struct PlainOutput {
    report::Lines lines;                          // text, CSV or Markdown as printed
    json::Object json;                            // JSON before it is written out
    const report::Subtotals *subtotals = nullptr;  // when the run has them (--by)
    // The earlier run's lines by category, when the run is a comparison
    // (--compare): the output is then the comparison's, and --breakdown
    // adds the categories before and after.
    std::optional<counting::CategoryCounts> categoriesBefore;
};

// The output with the structure options applied to what the run would
// print without them; subtotals get their lines by category too. For
// JSON, see insightJson.
report::Lines insightOutput(OutputFormat format, const report::RunResults &results, const InsightOptions &opt,
                          PlainOutput plain);

// The JSON root (plain.json, without its files, which the writer makes one
// by one) with the structure options applied.
json::Object insightJson(const report::RunResults &results, const InsightOptions &opt, PlainOutput plain);

} // namespace cli
