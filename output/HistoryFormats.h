#pragma once
// A project's history (see core/history/History) as column-aligned text,
// Markdown, CSV and JSON: one row per commit, oldest first; and its
// hotspots (core/history/Hotspots), one row per member.

#include "core/history/History.h"
#include "core/history/Hotspots.h"
#include "output/Json.h"
#include "output/Text.h"

namespace report {

// What the history says beyond its rows: where a shallow clone's history
// starts, and the links and submodules left out. One line each.
Lines historyNotes(const counting::History &h);
Lines historyTextLines(const counting::History &h, const std::string &folder, bool categories);
Lines historyMarkdownLines(const counting::History &h, bool categories);
Lines historyCsvLines(const counting::History &h, bool categories);
json::Object historyJson(const counting::History &h, const std::string &folder, bool categories);

// The first top members (0: all) of the hotspots.
Lines hotspotTextLines(const counting::Hotspots &h, const std::string &folder, std::size_t top);
Lines hotspotMarkdownLines(const counting::Hotspots &h, std::size_t top);
Lines hotspotCsvLines(const counting::Hotspots &h, std::size_t top);
json::Object hotspotJson(const counting::Hotspots &h, const std::string &folder, std::size_t top);

} // namespace report
