/*
 * Formats a commit history (one point per commit) and a hotspot ranking (one entry per member) as
 * aligned text, Markdown, CSV and JSON. For history, historyHeadings and historyCells build every
 * table row. Text and Markdown pass true to cut commit ids to 12 characters, CSV keeps them whole,
 * and the categories flag adds one column per category. historyNotes adds trailing notes to the
 * text and Markdown forms only. For hotspots, top limits how many of h.members, taken from the
 * front, appear in every form, through shownHotspots. hotspotRows serves text, Markdown and CSV,
 * each with its own escaping function.
 */
#include "output/HistoryFormats.h"
#include "output/JsonSchema.h"

#include "output/InsightFormats.h"
#include "output/ReportLayout.h"
#include "output/ResultFormats.h"
#include "output/Tables.h"

#include <algorithm>

namespace report {

using counting::Category;
using counting::kCategoryCount;

namespace {

Row historyHeadings(bool categories, bool shortIds)
{
    Row h{shortIds ? "Commit" : "Commit", "Date", "Files", "Code Lines", "Comment Lines", "Total Lines"};
    if (categories) {
        // Category columns follow the six fixed ones in category order, and historyCells appends
        // its values in the same order.
        for (int i = 0; i < kCategoryCount; ++i)
            h.emplace_back(counting::categoryTitle(Category(i)));
    }
    return h;
}

Row historyCells(const counting::HistoryPoint &p, bool categories, bool shortId)
{
    // substr(0, 12) cuts a full id to 12 characters and leaves a shorter one whole.
    Row r{shortId ? p.commit.substr(0, 12) : p.commit, p.date, number(p.files), number(p.code), number(p.comment),
          number(p.total())};
    if (categories) {
        for (int i = 0; i < kCategoryCount; ++i)
            r.push_back(number(p.categories.lines(Category(i))));
    }
    return r;
}

std::string commitCount(std::size_t n)
{
    // Only 1 gives the singular "1 commit"; 0 and anything above 1 take the plural.
    return std::to_string(n) + (n == 1 ? " commit" : " commits");
}

} // namespace

namespace {

json::Array stringArray(const std::vector<std::string> &items)
{
    json::Array out;
    for (const std::string &item : items)
        out.emplace_back(item);
    return out;
}

json::Array unreadableJson(const std::vector<counting::UnreadableVersion> &unreadable)
{
    json::Array out;
    // Each unreadable version keeps its path, object, commit and reason, while the text notes give
    // only their count.
    for (const counting::UnreadableVersion &u : unreadable)
        out.emplace_back(json::Object{
            {key::relativePath, u.path}, {key::object, u.object}, {key::commit, u.commit}, {key::reason, u.reason}});
    return out;
}

} // namespace

Lines historyNotes(const counting::History &h)
{
    Lines notes;
    // The shallow note reads the first point, so it is left out when there are no points; that
    // point's short id and date mark where the history starts.
    if (h.shallow && !h.points.empty())
        notes.push_back("The clone is shallow: its history starts at " + h.points.front().commit.substr(0, 12) + " ("
                        + h.points.front().date + ").");
    // Links and submodules share one note, written when either count is above zero: 1 link and no
    // submodules gives "Left out: 1 link, 0 submodules.".
    if (h.links > 0 || h.submodules > 0)
        notes.push_back("Left out: " + number(h.links) + (h.links == 1 ? " link, " : " links, ") + number(h.submodules)
                        + (h.submodules == 1 ? " submodule." : " submodules."));
    if (!h.notInHead.empty()) {
        const std::size_t n = h.notInHead.size();
        std::string text = "Not in HEAD, so not in the history: " + number(std::int64_t(n))
            + (n == 1 ? " project file" : " project files") + " of the folder (new, uncommitted or ignored work): ";
        // At most three paths are named; with five, the note lists the first three and ends ", and
        // 2 more.".
        for (std::size_t i = 0; i < std::min<std::size_t>(n, 3); ++i)
            text += (i ? ", " : "") + h.notInHead[i];
        notes.push_back(text + (n > 3 ? ", and " + number(std::int64_t(n - 3)) + " more." : "."));
    }
    if (!h.unreadable.empty())
        notes.push_back(number(std::int64_t(h.unreadable.size()))
                        + (h.unreadable.size() == 1 ? " version of a file" : " versions of files")
                        + " could not be read: each counts as a file with no lines in its commits.");
    return notes;
}

Lines historyTextLines(const counting::History &h, const std::string &folder, bool categories)
{
    // The folder goes through nativePath and then visibleText, so control characters in it cannot
    // break the title block.
    Lines lines{"Tallywick - Code Line History", std::string(kTitleRule), "Folder: " + visibleText(nativePath(folder)),
                ""};
    std::vector<Row> rows;
    rows.reserve(h.points.size());
    for (const counting::HistoryPoint &p : h.points)
        rows.push_back(historyCells(p, categories, true));
    append(lines, alignedTable(historyHeadings(categories, true), rows));
    lines.emplace_back();
    lines.push_back(commitCount(h.points.size()) + ", first parents only, oldest first.");
    append(lines, historyNotes(h));
    return lines;
}

Lines historyMarkdownLines(const counting::History &h, bool categories)
{
    std::vector<Row> rows;
    rows.reserve(h.points.size());
    for (const counting::HistoryPoint &p : h.points)
        rows.push_back(historyCells(p, categories, true));
    const Row headings = historyHeadings(categories, true);
    // Every column but Commit and Date is right-aligned, including any category columns.
    std::vector<bool> right(headings.size(), true);
    right[0] = right[1] = false;
    Lines lines = markdownTable(headings, right, rows);
    lines.emplace_back();
    lines.push_back(commitCount(h.points.size()) + ", first parents only, oldest first.");
    append(lines, historyNotes(h));
    return lines;
}

Lines historyCsvLines(const counting::History &h, bool categories)
{
    // CSV takes full commit ids and has no notes; cells are joined with commas as they are.
    Lines lines{join(historyHeadings(categories, false), ",")};
    for (const counting::HistoryPoint &p : h.points)
        lines.push_back(join(historyCells(p, categories, false), ","));
    return lines;
}

json::Object historyJson(const counting::History &h, const std::string &folder, bool categories)
{
    json::Array commits;
    commits.reserve(h.points.size());
    for (const counting::HistoryPoint &p : h.points) {
        json::Object o{
            {key::commit, p.commit}, {key::date, p.date},       {key::files, p.files},
            {key::code, p.code},     {key::comment, p.comment}, {key::total, p.total()},
        };
        // The per-commit breakdown is added only when categories were asked for.
        if (categories)
            o.insert_or_assign(key::breakdown, categoriesJson(p.categories));
        commits.emplace_back(std::move(o));
    }
    // complete is true only for status Complete, and notInHead lists every path, where the text
    // note names at most three.
    return json::Object{
        {key::formatVersion, kJsonFormatVersion},
        {key::folder, folder},
        {key::history,
         json::Object{
             {key::commits, std::move(commits)},
             {key::shallow, h.shallow},
             {key::links, h.links},
             {key::submodules, h.submodules},
             {key::complete, h.status == counting::History::Status::Complete},
             {key::notInHead, stringArray(h.notInHead)},
             {key::unreadable, unreadableJson(h.unreadable)},
         }},
    };
}

namespace {

// Eleven columns, in the order hotspotRows fills them; hotspotMarkdownLines gives eleven alignment
// flags in the same order.
const Row kHotspotHeadings{"Owner", "Member", "Kind", "File", "Line", "Complexity", "Code Lines",
                           "Changes", "Authors", "Last Changed", "Score"};

std::size_t shownHotspots(const counting::Hotspots &h, std::size_t top)
{
    // top 0 means all members; otherwise the smaller of top and the member count, so top 10 over 4
    // members shows 4.
    return top == 0 ? h.members.size() : std::min(top, h.members.size());
}

std::vector<Row> hotspotRows(const counting::Hotspots &h, std::size_t top, std::string (*shown)(std::string_view))
{
    std::vector<Row> rows;
    for (std::size_t i = 0; i < shownHotspots(h, top); ++i) {
        const counting::Hotspot &m = h.members[i];
        // Owner, name and path go through shown; kind, numbers and lastChanged are written as
        // given, and the score comes from m.score().
        rows.push_back({shown(m.owner), shown(m.name), std::string(counting::memberKindName(m.kind)), shown(m.path),
                        number(m.line), number(m.complexity), number(m.code), number(m.changes), number(m.authors),
                        m.lastChanged, number(m.score())});
    }
    return rows;
}

std::string hotspotSummary(const counting::Hotspots &h, std::size_t top)
{
    // With top 5 over 40 members and 120 commits the summary starts "5 of 40 members; 120 commits
    // changed the project files", then adds one clause for a shallow clone and one for unreadable
    // versions.
    std::string text = std::to_string(shownHotspots(h, top)) + " of " + std::to_string(h.members.size())
        + " members; " + commitCount(std::size_t(h.commits))
        + " changed the project files, on every branch reachable from the revision (each merge for its own edits)";
    if (h.shallow)
        text += "; the clone is shallow, so older changes are not seen";
    if (!h.unreadable.empty())
        text += "; " + std::to_string(h.unreadable.size())
            + (h.unreadable.size() == 1 ? " version of a file" : " versions of files")
            + " could not be read, so changes in them are not counted";
    return text;
}

// Gives hotspotRows a function of the exact pointer type it takes, std::string(std::string_view),
// that escapes each cell for CSV.
std::string csvText(std::string_view text)
{
    return csvField(text);
}

} // namespace

Lines hotspotTextLines(const counting::Hotspots &h, const std::string &folder, std::size_t top)
{
    Lines lines{"Tallywick - Hotspots: changes times complexity", std::string(kTitleRule),
                "Folder: " + visibleText(nativePath(folder)), ""};
    append(lines, alignedTable(kHotspotHeadings, hotspotRows(h, top, visibleText)));
    lines.emplace_back();
    // Both the text and Markdown summaries get their closing period here, not from hotspotSummary.
    lines.push_back(hotspotSummary(h, top) + ".");
    return lines;
}

Lines hotspotMarkdownLines(const counting::Hotspots &h, std::size_t top)
{
    // Right-aligned columns: Line, Complexity, Code Lines, Changes, Authors and Score.
    Lines lines = markdownTable(kHotspotHeadings,
                                {false, false, false, false, true, true, true, true, true, false, true},
                                hotspotRows(h, top, markdownText));
    lines.emplace_back();
    lines.push_back(hotspotSummary(h, top) + ".");
    return lines;
}

Lines hotspotCsvLines(const counting::Hotspots &h, std::size_t top)
{
    Lines lines{join(kHotspotHeadings, ",")};
    for (const Row &row : hotspotRows(h, top, csvText))
        lines.push_back(join(row, ","));
    return lines;
}

json::Object hotspotJson(const counting::Hotspots &h, const std::string &folder, std::size_t top)
{
    json::Array members;
    for (std::size_t i = 0; i < shownHotspots(h, top); ++i) {
        const counting::Hotspot &m = h.members[i];
        // An empty lastChanged becomes JSON null rather than an empty string.
        members.emplace_back(json::Object{
            {key::owner, m.owner},
            {key::name, m.name},
            {key::kind, counting::memberKindName(m.kind)},
            {key::relativePath, m.path},
            {key::line, m.line},
            {key::complexity, m.complexity},
            {key::code, m.code},
            {key::changes, m.changes},
            {key::authors, m.authors},
            {key::lastChanged, m.lastChanged.empty() ? json::Value() : json::Value(m.lastChanged)},
            {key::score, m.score()},
        });
    }
    // memberCount counts every member, while members holds only the first top of them.
    return json::Object{
        {key::formatVersion, kJsonFormatVersion},
        {key::folder, folder},
        {key::hotspots,
         json::Object{
             {key::members, std::move(members)},
             {key::memberCount, std::int64_t(h.members.size())},
             {key::commits, h.commits},
             {key::shallow, h.shallow},
             {key::complete, h.status == counting::Hotspots::Status::Complete},
             {key::unreadable, unreadableJson(h.unreadable)},
         }},
    };
}

} // namespace report
