#include "cli/HistoryRuns.h"

#include "cli/Output.h"
#include "core/history/History.h"
#include "core/history/Hotspots.h"
#include "core/walk/NativeFiles.h"
#include "output/HistoryFormats.h"
#include "output/Json.h"

#include <cstdio>
#include <functional>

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

using Progressed = std::function<void(const std::string &)>;

// What both git runs do around their reading: refuse an output that would
// replace a project file, show the progress, say why a reading failed (exit
// 2), write the lines the format gives and name what could not be read
// (exit 1).
template <typename Outcome>
int gitRun(Options &opt, const ClosedStreams &closed, const std::function<Outcome(const Progressed &)> &read,
           const std::function<report::Lines(const Outcome &)> &layout)
{
    if (const auto refused = refuseProjectOutput(opt))
        return *refused;
    Progress progress(!opt.quiet && stderrIsTerminal());
    const Outcome outcome = read([&](const std::string &text) { progress.show(text); });
    progress.clear();
    if (outcome.status == Outcome::Status::Failed) {
        std::fprintf(stderr, "tallywick-cli: %s\n", shown(outcome.error).c_str());
        return kExitUsage;
    }
    if (const auto failed = writeOutput(opt, closed, layout(outcome)))
        return *failed;
    if (outcome.status == Outcome::Status::Damaged) {
        reportUnreadable(outcome.unreadable);
        return kExitUnreadableFiles;
    }
    return kExitOk;
}

} // namespace

// --hotspots: the members at the revision, by changes times complexity.
int runHotspots(Options &opt, const ClosedStreams &closed)
{
    counting::HotspotOptions h;
    h.folder = counting::pathFromName(opt.inputs.front());
    h.revision = opt.revision;
    h.since = opt.since;
    h.exclusions = &opt.pipeline.exclusions;
    h.otherFormats = !opt.pipeline.textFormatOnly;
    const std::string &order = opt.insight.sortName;
    const std::string folder = shownFolder(h.folder);
    const std::size_t top = opt.insight.top;
    return gitRun<counting::Hotspots>(
        opt, closed,
        [&](const Progressed &progress) {
            counting::Hotspots hotspots = counting::readHotspots(h, progress);
            counting::rankHotspots(hotspots.members, order == "changes"  ? counting::HotspotOrder::Changes
                                                     : order == "complexity" ? counting::HotspotOrder::Complexity
                                                                             : counting::HotspotOrder::Score);
            return hotspots;
        },
        [&](const counting::Hotspots &hotspots) {
            switch (opt.format) {
            case Format::Csv:
                return report::hotspotCsvLines(hotspots, top);
            case Format::Json:
                return report::jsonText(json::Value(report::hotspotJson(hotspots, folder, top)));
            case Format::Markdown:
                return report::hotspotMarkdownLines(hotspots, top);
            case Format::Text:
                break;
            }
            return report::hotspotTextLines(hotspots, folder, top);
        });
}

// --history: the first-parent line of the repository, counted commit by commit.
int runHistory(Options &opt, const ClosedStreams &closed)
{
    counting::HistoryOptions h;
    h.folder = counting::pathFromName(opt.inputs.front());
    h.revision = opt.revision;
    h.since = opt.since;
    h.until = opt.until;
    h.exclusions = &opt.pipeline.exclusions;
    h.categories = opt.insight.breakdown;
    h.otherFormats = !opt.pipeline.textFormatOnly;
    const std::string folder = shownFolder(h.folder);
    return gitRun<counting::History>(
        opt, closed, [&](const Progressed &progress) { return counting::readHistory(h, progress); },
        [&](const counting::History &history) {
            // The notes the text and Markdown give under the table go to
            // standard error beside data.
            if (!opt.quiet && (opt.format == Format::Csv || opt.format == Format::Json)) {
                for (const std::string &note : report::historyNotes(history))
                    std::fprintf(stderr, "tallywick-cli: %s\n", shown(note).c_str());
            }
            switch (opt.format) {
            case Format::Csv:
                return report::historyCsvLines(history, h.categories);
            case Format::Json:
                return report::jsonText(json::Value(report::historyJson(history, folder, h.categories)));
            case Format::Markdown:
                return report::historyMarkdownLines(history, h.categories);
            case Format::Text:
                break;
            }
            return report::historyTextLines(history, folder, h.categories);
        });
}

} // namespace cli
