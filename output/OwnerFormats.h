#pragma once
// The run by owner (see core/analysis/Owners) as column-aligned text,
// Markdown, CSV and JSON.

#include "core/analysis/Owners.h"
#include "output/Json.h"
#include "output/Text.h"

namespace report {

Lines ownerTextLines(const RunResults &results, const std::vector<OwnerEntry> &owners);
Lines ownerMarkdownLines(const RunResults &results, const std::vector<OwnerEntry> &owners);
Lines ownerCsvLines(const RunResults &results, const std::vector<OwnerEntry> &owners);
// Adds "owners" to root.
void addOwnersJson(const RunResults &results, const std::vector<OwnerEntry> &owners, json::Object &root);

} // namespace report
