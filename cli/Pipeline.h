#pragma once
// One run of tallywick-cli from its inputs to the lines it prints: walks
// every folder (leaving out what the exclusions name), takes single project
// files as they are, counts everything on all cores, and lays the results
// out in the chosen format, with subtotals or a comparison when asked.

#include "cli/PipelineOptions.h"
#include "core/analysis/Comparison.h"
#include "core/analysis/Subtotals.h"
#include "core/run/OtherFormats.h"
#include "output/ComparisonFormats.h"
#include "output/Json.h"
#include "output/ResultFormats.h"
#include "output/SubtotalFormats.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli {

enum class Format { Text, Csv, Json, Markdown };

class Pipeline {
public:
    using ShowProgress = std::function<void(const std::string &)>;

    explicit Pipeline(PipelineOptions options) : m_options(std::move(options)) {}

    // Reads the earlier run to compare with, before anything is counted.
    // Returns false with error set when it cannot be used.
    bool prepare(std::string &error);
    // Walks and counts the inputs. Returns false with error set when an
    // input does not exist, is not a folder or a project file, or a folder
    // cannot be listed. structure, if given, also gathers each file's
    // structure in that detail.
    bool run(const std::vector<std::string> &inputs, const ShowProgress &progress, std::string &error,
             std::optional<counting::StructureDetail> structure = {});

    const report::RunResults &results() const { return m_results; }
    // Where a file of the results is.
    std::filesystem::path pathOf(const report::FileEntry &file) const;
    // The output, one entry a line; a text report's summary may hold line
    // ends of its own.
    report::Lines lines(Format format, std::string_view eol) const;
    // The JSON output as an object, before it is written out, without its
    // list of files (filesJson), which is made as it is written.
    json::Object jsonRoot() const;
    // The list of files of the JSON output, each object made as it is
    // written: the file with its project (--by project) and, with breakdown,
    // its lines by category. The one place a file's JSON is made.
    json::Value filesJson(bool breakdown) const;
    // The subtotals, when the run was asked for them (--by).
    std::optional<report::Subtotals> subtotals() const;
    // The earlier run read by prepare(), when there is one (--compare).
    const report::EarlierRun *earlier() const { return m_earlier ? &*m_earlier : nullptr; }
    // What the run left out and why, for the user (an input that another
    // already holds, a manifest that cannot be read whole).
    const std::vector<std::string> &warnings() const { return m_warnings; }
    // The project manifests the run met, with what they list.
    const std::vector<report::ManifestMet> &manifestsMet() const { return m_manifestsMet; }

private:
    void noteOtherFormats(const counting::OtherFormatTally &tally);
    void takeManifests(std::span<const counting::ProjectFile> files, std::span<const counting::FileOutcome> outcomes,
                       int input);
    report::Lines textLines(std::string_view eol) const;
    json::Value fileJson(const report::FileEntry &file, bool breakdown) const;
    // The project a file belongs to (--by project), or null.
    json::Value projectJson(const report::FileEntry &file) const;

    PipelineOptions m_options;
    std::optional<report::EarlierRun> m_earlier;
    std::vector<std::filesystem::path> m_roots;
    std::vector<report::ProjectManifestEntry> m_manifests;
    report::RunResults m_results;
    std::optional<report::Grouping> m_grouping;
    std::optional<report::Comparison> m_comparison;
    std::vector<std::string> m_warnings;
    std::vector<report::ManifestMet> m_manifestsMet;
};

} // namespace cli
