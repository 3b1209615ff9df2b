/*
 * Reads the structure options into an InsightOptions one at a time, checks them together once all
 * are read, then applies them to a run's results. insightOutput builds text, Markdown or CSV lines
 * and insightJson builds the JSON root. Both take the plain output by value and either extend it
 * or replace it with the requested tables. Copied code is searched for once per call and the
 * result is shared with the owner table. In a comparison run, --breakdown yields only the category
 * tables for before and after.
 */
#include "cli/InsightOptions.h"

#include "output/JsonSchema.h"

#include "core/analysis/Comparison.h"
#include "output/ComparisonFormats.h"
#include "output/DuplicateFormats.h"
#include "output/OwnerFormats.h"

#include <cstdlib>

namespace key = report::key;

namespace cli {

OptionResult applyInsightOption(const GivenOption &given, InsightOptions &opt, std::string &error)
{
    // v is empty when no value was given, so every value check tests given.value first. Without
    // that, a missing value and an empty one would look alike.
    const std::string v = given.value.value_or(std::string());
    switch (given.id) {
    case OptionId::Breakdown:
        opt.breakdown = true;
        return OptionResult::Taken;
    case OptionId::Members:
        opt.members = true;
        return OptionResult::Taken;
    case OptionId::Sort:
        // sortName keeps the word as given because the hotspot orders have no MemberOrder. Any
        // word but "complexity" maps to Code, so "score" sets Code here and checkInsightOptions
        // refuses it later if --members is on.
        if (!given.value || (v != "code" && v != "complexity" && v != "changes" && v != "score")) {
            error = "--sort needs code or complexity (--members), or score, changes or complexity (--hotspots)";
            return OptionResult::Error;
        }
        opt.order = v == "complexity" ? report::MemberOrder::Complexity : report::MemberOrder::Code;
        opt.orderGiven = true;
        opt.sortName = v;
        return OptionResult::Taken;
    case OptionId::Hotspots:
        opt.hotspots = true;
        return OptionResult::Taken;
    case OptionId::Top: {
        char *end = nullptr;
        // strtoull accepts a leading minus and wraps it round, so "-3" would become a huge count;
        // the v[0] test refuses it. *end refuses trailing text such as "5x", and n == 0 refuses
        // "0", since a top of 0 means every member.
        const unsigned long long n = given.value ? std::strtoull(v.c_str(), &end, 10) : 0;
        if (!given.value || v.empty() || v[0] == '-' || *end != '\0' || n == 0) {
            error = "--top needs a whole number of members above 0";
            return OptionResult::Error;
        }
        opt.top = std::size_t(n);
        return OptionResult::Taken;
    }
    case OptionId::Duplicates:
        opt.duplicates = true;
        return OptionResult::Taken;
    case OptionId::Owners:
        opt.owners = true;
        return OptionResult::Taken;
    case OptionId::MinLines: {
        char *end = nullptr;
        const long long n = given.value ? std::strtoll(v.c_str(), &end, 10) : 0;
        // Only 1 to 1000000 is accepted. "+5" is refused even though strtoll would read it, "0"
        // fails n < 1 and "2000000" fails the upper bound.
        if (!given.value || v.empty() || v[0] == '-' || v[0] == '+' || *end != '\0' || n < 1 || n > 1000000) {
            error = "--min-lines needs a whole number of code lines from 1 up";
            return OptionResult::Error;
        }
        opt.minLines = n;
        opt.minLinesGiven = true;
        return OptionResult::Taken;
    }
    default:
        // NotOurs lets the caller offer the option to its other handlers.
        return OptionResult::NotOurs;
    }
}

std::string checkInsightOptions(const InsightOptions &opt, bool csv)
{
    // The first rule that fails gives the message. sortName stays empty without --sort, so the two
    // sort rules only apply when --sort was given.
    if (opt.members && (opt.sortName == "changes" || opt.sortName == "score"))
        return "--sort of --members is code or complexity";
    if (opt.hotspots && opt.sortName == "code")
        return "--sort of --hotspots is score, changes or complexity";
    // top is nonzero only when --top was given, because applyInsightOption refuses 0.
    if ((opt.orderGiven || opt.top != 0) && !opt.members && !opt.hotspots)
        return "--sort and --top go with --members or --hotspots";
    if (opt.minLinesGiven && !opt.duplicates && !opt.owners)
        return "--min-lines goes with --duplicates or --owners";
    // Counts the options that each make a table of their own. For example, --breakdown --members
    // with CSV sums to 2 and is refused. --hotspots is not counted.
    if (csv && int(opt.breakdown) + int(opt.members) + int(opt.duplicates) + int(opt.owners) > 1)
        return "CSV holds one table: use one of --breakdown, --members, --duplicates and --owners";
    return {};
}

report::Lines insightOutput(OutputFormat format, const report::RunResults &results, const InsightOptions &opt,
                          PlainOutput plain)
{
    // These refer into plain, which this call owns by value, so moving its lines out below leaves
    // the caller's copy untouched.
    report::Lines &classicLines = plain.lines;
    const report::Subtotals *subtotals = plain.subtotals;
    if (plain.categoriesBefore && opt.breakdown) {
        // A comparison: the categories of the whole run before and after.
        const counting::CategoryCounts after = report::categoryTotals(results);
        switch (format) {
        case OutputFormat::Text:
            report::append(classicLines, report::categoryComparisonTextLines(*plain.categoriesBefore, after));
            return classicLines;
        case OutputFormat::Markdown:
            report::append(classicLines, report::categoryComparisonMarkdownLines(*plain.categoriesBefore, after));
            return classicLines;
        case OutputFormat::Json: // JSON is made by insightJson and written as it is made
        case OutputFormat::Csv:  // refused with the options
            break;
        }
        return classicLines;
    }
    std::vector<report::MemberEntry> members;
    // top is applied by the ranking and passed again to the formatters.
    if (opt.members)
        members = report::rankedMembers(results, opt.order, opt.top);
    std::optional<report::Duplicates> duplicates;
    // Duplicates are found for --owners too because the owner table counts copied lines. That is
    // why &*duplicates below always points at a value.
    if (opt.duplicates || opt.owners)
        duplicates = report::findDuplicates(results, opt.minLines);
    std::vector<report::OwnerEntry> owners;
    if (opt.owners)
        owners = report::ownerTable(results, &*duplicates);
    switch (format) {
    case OutputFormat::Text:
    case OutputFormat::Markdown: {
        // The same tables in either shape, after the plain output.
        const bool markdown = format == OutputFormat::Markdown;
        report::Lines lines;
        // The plain file list is kept only when no listing replaces it, or when --breakdown adds
        // to it. --members alone drops the files, while --members --breakdown keeps them.
        if ((!opt.members && !opt.duplicates && !opt.owners) || opt.breakdown)
            lines = std::move(classicLines);
        if (opt.breakdown) {
            report::append(lines, (markdown ? report::breakdownMarkdownLines : report::breakdownTextLines)(results));
            if (subtotals)
                report::append(lines, (markdown ? report::subtotalBreakdownMarkdownLines
                                                : report::subtotalBreakdownTextLines)(*subtotals));
        }
        if (opt.members) {
            // A blank line separates a table from what came before, but never starts the output.
            if (!lines.empty())
                lines.emplace_back();
            report::append(lines, (markdown ? report::memberMarkdownLines : report::memberTextLines)(results, members,
                                                                                                     opt.top));
        }
        if (opt.owners) {
            if (!lines.empty())
                lines.emplace_back();
            report::append(lines, (markdown ? report::ownerMarkdownLines : report::ownerTextLines)(results, owners));
        }
        if (opt.duplicates) {
            if (!lines.empty())
                lines.emplace_back();
            report::append(lines, (markdown ? report::duplicateMarkdownLines : report::duplicateTextLines)(results,
                                                                                                           *duplicates));
        }
        return lines;
    }
    case OutputFormat::Csv:
        // checkInsightOptions allows one table at most, so this order of precedence only matters
        // when no check ran.
        if (opt.members)
            return report::memberCsvLines(results, members, opt.top);
        if (opt.owners)
            return report::ownerCsvLines(results, owners);
        if (opt.duplicates)
            return report::duplicateCsvLines(results, *duplicates);
        if (!opt.breakdown)
            return classicLines;
        // With subtotals the CSV is their table.
        return subtotals ? report::withSubtotalBreakdownCsv(*subtotals, std::move(classicLines))
                         : report::withBreakdownCsv(results, std::move(classicLines));
    case OutputFormat::Json:
        break; // JSON is made by insightJson and written as it is made
    }
    return classicLines;
}

json::Object insightJson(const report::RunResults &results, const InsightOptions &opt, PlainOutput plain)
{
    // root is plain.json, so the options' keys are added beside what the plain run already wrote.
    json::Object &root = plain.json;
    if (plain.categoriesBefore && opt.breakdown) {
        // A comparison: the categories of the whole run before and after.
        report::addBreakdownJson(results, root);
        // An existing comparison object keeps its keys and only gains breakdown; anything else
        // there becomes an empty object first.
        json::Value &comparison = root[key::comparison];
        if (!comparison.isObject())
            comparison = json::Object{};
        comparison.object().insert_or_assign(
            key::breakdown, report::categoryComparisonJson(*plain.categoriesBefore, report::categoryTotals(results)));
        return root;
    }
    if (opt.breakdown) {
        report::addBreakdownJson(results, root);
        if (plain.subtotals)
            report::addSubtotalBreakdownJson(*plain.subtotals, root);
    }
    if (opt.members)
        report::addMembersJson(results, report::rankedMembers(results, opt.order, opt.top), opt.top, root);
    if (opt.duplicates || opt.owners) {
        // Owners and duplicates share one search for copies.
        const report::Duplicates copies = report::findDuplicates(results, opt.minLines);
        if (opt.owners)
            report::addOwnersJson(results, report::ownerTable(results, &copies), root);
        if (opt.duplicates)
            report::addDuplicatesJson(results, copies, root);
    }
    return root;
}

} // namespace cli
