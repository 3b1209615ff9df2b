#include "cli/HistoryRuns.h"

#include "cli/Output.h"
#include "core/history/History.h"
#include "core/history/Hotspots.h"
#include "core/walk/NativeFiles.h"
#include "output/HistoryFormats.h"
#include "output/Json.h"

#include <cstdio>

namespace cli {

namespace {

// What could not be read of a repository, one line each on standard error.
void reportUnreadable(const std::vector<counting::UnreadableVersion> &unreadable)
{
    for (const counting::UnreadableVersion &u : unreadable)
        std::fprintf(stderr, "tallywick-cli: cannot read '%s' (object %s, from commit %s): %s\n",
                     shown(u.path).c_str(), u.object.c_str(), shown(u.commit.substr(0, 12)).c_str(),
                     shown(u.reason).c_str());
}

} // namespace

// --hotspots: the members at the revision, by changes times complexity.
int runHotspots(Options &opt, const ClosedStreams &closed)
{
    Progress progress(!opt.quiet && stderrIsTerminal());
    if (const auto refused = refuseProjectOutput(opt))
        return *refused;
    counting::HotspotOptions h;
    h.folder = counting::pathFromName(opt.inputs.front());
    h.revision = opt.revision;
    h.since = opt.since;
    h.exclusions = &opt.pipeline.exclusions;
    counting::Hotspots hotspots = counting::readHotspots(h, [&](const std::string &text) { progress.show(text); });
    progress.clear();
    if (hotspots.status == counting::Hotspots::Status::Failed) {
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(hotspots.error).c_str());
        return kExitUsage;
    }
    const std::string &order = opt.insight.sortName;
    counting::rankHotspots(hotspots.members, order == "changes"  ? counting::HotspotOrder::Changes
                                             : order == "complexity" ? counting::HotspotOrder::Complexity
                                                                     : counting::HotspotOrder::Score);
    const std::string folder = shownFolder(h.folder);
    const std::size_t top = opt.insight.top;
    report::Lines lines;
    switch (opt.format) {
    case Format::Text:
        lines = report::hotspotTextLines(hotspots, folder, top);
        break;
    case Format::Csv:
        lines = report::hotspotCsvLines(hotspots, top);
        break;
    case Format::Json:
        lines = report::jsonText(json::Value(report::hotspotJson(hotspots, folder, top)));
        break;
    case Format::Markdown:
        lines = report::hotspotMarkdownLines(hotspots, top);
        break;
    }
    if (const auto failed = writeOutput(opt, closed, lines))
        return *failed;
    if (hotspots.status == counting::Hotspots::Status::Damaged) {
        reportUnreadable(hotspots.unreadable);
        return kExitUnreadableFiles;
    }
    return kExitOk;
}

// --history: the first-parent line of the repository, counted commit by commit.
int runHistory(Options &opt, const ClosedStreams &closed)
{
    Progress progress(!opt.quiet && stderrIsTerminal());
    if (const auto refused = refuseProjectOutput(opt))
        return *refused;
    counting::HistoryOptions h;
    h.folder = counting::pathFromName(opt.inputs.front());
    h.revision = opt.revision;
    h.since = opt.since;
    h.until = opt.until;
    h.exclusions = &opt.pipeline.exclusions;
    h.categories = opt.insight.breakdown;
    const counting::History history = counting::readHistory(h, [&](const std::string &text) { progress.show(text); });
    progress.clear();
    if (history.status == counting::History::Status::Failed) {
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(history.error).c_str());
        return kExitUsage;
    }
    const std::string folder = shownFolder(h.folder);
    report::Lines lines;
    switch (opt.format) {
    case Format::Text:
        lines = report::historyTextLines(history, folder, h.categories);
        break;
    case Format::Csv:
        lines = report::historyCsvLines(history, h.categories);
        break;
    case Format::Json:
        lines = report::jsonText(json::Value(report::historyJson(history, folder, h.categories)));
        break;
    case Format::Markdown:
        lines = report::historyMarkdownLines(history, h.categories);
        break;
    }
    if (!opt.quiet && (opt.format == Format::Csv || opt.format == Format::Json)) {
        for (const std::string &note : report::historyNotes(history))
            std::fprintf(stderr, "tallywick-cli: %s\n", shown(note).c_str());
    }
    if (const auto failed = writeOutput(opt, closed, lines))
        return *failed;
    if (history.status == counting::History::Status::Damaged) {
        reportUnreadable(history.unreadable);
        return kExitUnreadableFiles;
    }
    return kExitOk;
}

} // namespace cli
