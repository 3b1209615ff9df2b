#include "cli/InsightOptions.h"

#include "core/analysis/Comparison.h"
#include "output/ComparisonFormats.h"

#include <cstdlib>

namespace cli {

OptionResult applyInsightOption(const GivenOption &given, InsightOptions &opt, QString &error)
{
    const std::string v = given.value.value_or(std::string());
    switch (given.id) {
    case OptionId::Breakdown:
        opt.breakdown = true;
        return OptionResult::Taken;
    case OptionId::Members:
        opt.members = true;
        return OptionResult::Taken;
    case OptionId::Sort:
        if (!given.value || (v != "code" && v != "complexity")) {
            error = QStringLiteral("--sort needs code or complexity");
            return OptionResult::Error;
        }
        opt.order = v == "code" ? report::MemberOrder::Code : report::MemberOrder::Complexity;
        opt.orderGiven = true;
        return OptionResult::Taken;
    case OptionId::Top: {
        char *end = nullptr;
        const unsigned long long n = given.value ? std::strtoull(v.c_str(), &end, 10) : 0;
        if (!given.value || v.empty() || v[0] == '-' || *end != '\0' || n == 0) {
            error = QStringLiteral("--top needs a whole number of members above 0");
            return OptionResult::Error;
        }
        opt.top = std::size_t(n);
        return OptionResult::Taken;
    }
    default:
        return OptionResult::NotOurs;
    }
}

QString checkInsightOptions(const InsightOptions &opt, bool csv)
{
    if ((opt.orderGiven || opt.top != 0) && !opt.members)
        return QStringLiteral("--sort and --top go with --members");
    if (csv && opt.breakdown && opt.members)
        return QStringLiteral("CSV holds one table: use --breakdown or --members, not both");
    return {};
}

QStringList insightOutput(OutputFormat format, const report::RunResults &results, const InsightOptions &opt,
                          PlainOutput plain)
{
    QStringList &classicLines = plain.lines;
    const report::Subtotals *subtotals = plain.subtotals;
    if (plain.categoriesBefore && opt.breakdown) {
        // A comparison: the categories of the whole run before and after.
        const counting::CategoryCounts after = report::categoryTotals(results);
        switch (format) {
        case OutputFormat::Text:
            return classicLines + report::categoryComparisonTextLines(*plain.categoriesBefore, after);
        case OutputFormat::Markdown:
            return classicLines + report::categoryComparisonMarkdownLines(*plain.categoriesBefore, after);
        case OutputFormat::Json:
            return report::jsonText(insightJson(results, opt, std::move(plain)));
        case OutputFormat::Csv:
            break; // refused with the options
        }
        return classicLines;
    }
    std::vector<report::MemberEntry> members;
    if (opt.members)
        members = report::rankedMembers(results, opt.order, opt.top);
    switch (format) {
    case OutputFormat::Text:
    case OutputFormat::Markdown: {
        // The same tables in either shape, after the plain output.
        const bool markdown = format == OutputFormat::Markdown;
        QStringList lines;
        if (!opt.members || opt.breakdown)
            lines = classicLines;
        if (opt.breakdown) {
            lines << (markdown ? report::breakdownMarkdownLines : report::breakdownTextLines)(results);
            if (subtotals)
                lines << (markdown ? report::subtotalBreakdownMarkdownLines : report::subtotalBreakdownTextLines)(*subtotals);
        }
        if (opt.members) {
            if (!lines.isEmpty())
                lines << QString();
            lines << (markdown ? report::memberMarkdownLines : report::memberTextLines)(results, members, opt.top);
        }
        return lines;
    }
    case OutputFormat::Csv:
        if (opt.members)
            return report::memberCsvLines(results, members, opt.top);
        if (!opt.breakdown)
            return classicLines;
        // With subtotals the CSV is their table.
        return subtotals ? report::withSubtotalBreakdownCsv(*subtotals, std::move(classicLines))
                         : report::withBreakdownCsv(results, std::move(classicLines));
    case OutputFormat::Json:
        return report::jsonText(insightJson(results, opt, std::move(plain)));
    }
    return classicLines;
}

QJsonObject insightJson(const report::RunResults &results, const InsightOptions &opt, PlainOutput plain)
{
    QJsonObject &root = plain.json;
    if (plain.categoriesBefore && opt.breakdown) {
        // A comparison: the categories of the whole run before and after.
        report::addBreakdownJson(results, root);
        QJsonObject comparison = root.value(QStringLiteral("comparison")).toObject();
        comparison.insert(QStringLiteral("breakdown"),
                          report::categoryComparisonJson(*plain.categoriesBefore, report::categoryTotals(results)));
        root.insert(QStringLiteral("comparison"), comparison);
        return root;
    }
    if (opt.breakdown) {
        report::addBreakdownJson(results, root);
        if (plain.subtotals)
            report::addSubtotalBreakdownJson(*plain.subtotals, root);
    }
    if (opt.members)
        report::addMembersJson(results, report::rankedMembers(results, opt.order, opt.top), opt.top, root);
    return root;
}

} // namespace cli
