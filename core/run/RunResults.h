#pragma once
// The results of a whole run: every input, and every file found with its
// counts (and, when asked for, its structure), in the order they were found.

#include "core/run/FileCounter.h"
#include "core/walk/ProjectScanner.h"

#include <cstdint>
#include <string>
#include <memory>
#include <span>
#include <vector>

namespace counting {

// Running sums over the counted files of one run.
struct RunTotals {
    std::int64_t code = 0;
    std::int64_t comment = 0;
    std::int64_t lines = 0;

    void add(const LineCounts &c)
    {
        code += c.code;
        comment += c.comment;
        lines += c.total();
    }
    friend bool operator==(const RunTotals &, const RunTotals &) = default;
};

} // namespace counting

namespace report {

struct FileEntry {
    // The file's name and its path from its own input folder ('/'
    // separators), as the walk gives them: the system's bytes (UTF-8 on
    // Windows).
    std::string name;
    std::string relativePath;
    int input = 0;        // index into RunResults::inputs
    counting::LineCounts counts;
    bool error = false;
    std::string reason; // why the file could not be read
    // Where its lines sit, when the run asked for the structure pass.
    std::shared_ptr<const counting::FileStructure> structure;
    bool folder = false; // an error entry for a folder that could not be listed
    // An item of a project kept in XML or binary format whose layout and
    // metadata lines are estimated (see core/xojo/TextRebuild).
    bool estimated = false;
};

// One folder (or single project file) named on the command line.
struct RunInput {
    std::string path;  // native path of the folder, or of the single file (the system's bytes)
    std::string label; // as the user wrote it, without trailing separators
    bool singleFile = false;
};

struct RunResults {
    std::string folder; // native path of the first input
    std::vector<RunInput> inputs;
    std::vector<FileEntry> files;
    counting::RunTotals totals;
    std::int64_t filesProcessed = 0; // every discovered file, vanished ones included
};

// Starts one more input of results whose files come one by one (addOutcome),
// as the window counts them; filesFound is how many the walk found. Gives
// the input's index.
int beginInput(RunResults &results, const RunInput &input, std::int64_t filesFound);
// One file's outcome, in the order found: an entry as appendInput makes it
// (none for a file that vanished), its counts added to the totals.
void addOutcome(RunResults &results, int input, const counting::ProjectFile &file, const counting::FileOutcome &outcome);

// Builds the results from discovered files and their outcomes (same order).
// A file that vanished gets no entry; one that failed gets an error entry.
RunResults collectResults(const std::string &folder, const std::vector<counting::ProjectFile> &files,
                          const std::vector<counting::FileOutcome> &outcomes);
// Adds one more input's files and outcomes to results. Files given as
// changeable give up their names to the results instead of copying them.
void appendInput(RunResults &results, const RunInput &input, std::span<const counting::ProjectFile> files,
                 std::span<const counting::FileOutcome> outcomes);
void appendInput(RunResults &results, const RunInput &input, std::span<counting::ProjectFile> files,
                 std::span<const counting::FileOutcome> outcomes);

// A project manifest met in a run, with what it lists.
struct ManifestMet {
    int input = 0;            // index into RunResults::inputs
    std::string relativePath; // the manifest's own path in its input
    std::shared_ptr<const counting::ManifestListing> listing;
};
// Names the owners of the members as the manifests place them: the class
// Helper that a project keeps in module Tools becomes "Tools.Helper", as
// Xojo code calls it. Files no manifest places in a module, class or
// interface keep their owners as they are.
void qualifyOwners(RunResults &results, std::span<const ManifestMet> manifests);

// How a file is named where files of several inputs meet: its relative path,
// after the input's label when there is more than one input.
std::string displayPath(const RunResults &results, const FileEntry &file);

} // namespace report
