#pragma once
// A project's history (see core/history/History) as column-aligned text,
// Markdown, CSV and JSON: one row per commit, oldest first.

#include "core/history/History.h"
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

} // namespace report
