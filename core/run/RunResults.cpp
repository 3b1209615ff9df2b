/*
 * Turns discovered files and their counting outcomes into report entries, input by input, with
 * running totals. beginInput registers an input and its found count; entries then come one at a
 * time through addOutcome or all at once through appendInput. addEntry is the step both share and
 * decides what each outcome status yields. qualifyOwners runs afterwards over the finished
 * entries, prefixing structure owners with the qualifier a manifest gives their file.
 */
#include "core/run/RunResults.h"

#include "core/xojo/ProjectManifest.h"

#include <map>
#include <type_traits>
#include <utility>

namespace report {

RunResults collectResults(const std::string &folder, const std::vector<counting::ProjectFile> &files,
                          const std::vector<counting::FileOutcome> &outcomes)
{
    RunResults results;
    // The folder serves as both path and label of the only input.
    appendInput(results, RunInput{folder, folder, false}, files, outcomes);
    return results;
}

namespace {

// The entry of one file's outcome, if it gets one (a file that vanished or
// was not counted does not); its names taken over when take is set.
template <typename File>
void addEntry(RunResults &results, int input, File &file, const counting::FileOutcome &out, bool take)
{
    // Such files were still counted in filesProcessed by beginInput, but get no entry and add
    // nothing to the totals.
    if (out.status == counting::FileOutcome::Status::Vanished || out.status == counting::FileOutcome::Status::Cancelled)
        return;
    FileEntry entry;
    // Names are moved only for changeable files; a const file, or take unset, falls through to the
    // copy below.
    if constexpr (!std::is_const_v<File>) {
        if (take) {
            entry.name = std::move(file.name);
            entry.relativePath = std::move(file.relativePath);
        }
    }
    if (!take) {
        entry.name = file.name;
        entry.relativePath = file.relativePath;
    }
    entry.input = input;
    entry.estimated = file.estimated;
    // An error entry keeps the folder flag and the reason, with zero counts and no structure, and
    // adds nothing to the totals.
    if (out.status == counting::FileOutcome::Status::Failed) {
        entry.error = true;
        entry.folder = file.folder;
        entry.reason = out.error;
    } else {
        entry.counts = out.counts;
        entry.structure = out.structure;
        results.totals.add(out.counts);
    }
    results.files.push_back(std::move(entry));
}

// Takes the names from the files (a copy, or what they hold when they may
// give it up) and the counts and structure from the outcomes.
template <typename File, typename Outcome>
void append(RunResults &results, const RunInput &input, std::span<File> files, std::span<Outcome> outcomes)
{
    constexpr bool take = !std::is_const_v<File>;
    const int index = beginInput(results, input, static_cast<std::int64_t>(files.size()));
    results.files.reserve(results.files.size() + files.size());
    // Pairs stop at the shorter span, so extra files or extra outcomes are ignored.
    for (std::size_t i = 0; i < files.size() && i < outcomes.size(); ++i)
        addEntry(results, index, files[i], outcomes[i], take);
}

} // namespace

int beginInput(RunResults &results, const RunInput &input, std::int64_t filesFound)
{
    // Only the first input names the results' folder.
    if (results.inputs.empty())
        results.folder = input.path;
    results.inputs.push_back(input);
    results.filesProcessed += filesFound;
    return static_cast<int>(results.inputs.size()) - 1;
}

void addOutcome(RunResults &results, int input, const counting::ProjectFile &file, const counting::FileOutcome &outcome)
{
    addEntry(results, input, file, outcome, false);
}

void appendInput(RunResults &results, const RunInput &input, std::span<const counting::ProjectFile> files,
                 std::span<const counting::FileOutcome> outcomes)
{
    append(results, input, files, outcomes);
}

void appendInput(RunResults &results, const RunInput &input, std::span<counting::ProjectFile> files,
                 std::span<const counting::FileOutcome> outcomes)
{
    append(results, input, files, outcomes);
}

std::string displayPath(const RunResults &results, const FileEntry &file)
{
    // With one input the relative path is already unique.
    if (results.inputs.size() < 2)
        return file.relativePath;
    // at() throws if the entry's input index is outside inputs.
    const RunInput &input = results.inputs.at(static_cast<std::size_t>(file.input));
    if (input.singleFile)
        return input.label;
    return input.label + '/' + file.relativePath;
}

void qualifyOwners(RunResults &results, std::span<const ManifestMet> manifests)
{
    std::map<std::pair<int, std::string>, std::shared_ptr<const std::string>> qualifierOf;
    for (const ManifestMet &manifest : manifests) {
        if (!manifest.listing)
            continue;
        for (auto &[path, qualifier] : counting::ownerQualifiers(manifest.listing->items)) {
            std::string resolved = counting::resolveMember(manifest.relativePath, path);
            // A member path that cannot be resolved against the manifest's own path is skipped.
            if (!resolved.empty())
                qualifierOf.try_emplace({manifest.input, std::move(resolved)}, std::move(qualifier));
        }
    }
    if (qualifierOf.empty())
        return;
    for (FileEntry &file : results.files) {
        if (!file.structure || file.structure->owners.empty())
            continue;
        const auto it = qualifierOf.find({file.input, file.relativePath});
        if (it == qualifierOf.end())
            continue;
        // Copied rather than edited, because the structure is shared and const.
        auto qualified = std::make_shared<counting::FileStructure>(*file.structure);
        const std::string prefix = *it->second + '.';
        for (std::string &owner : qualified->owners) {
            // With qualifier "Tools", owner "Helper" becomes "Tools.Helper", while "Tools.Helper"
            // and an empty owner stay as they are.
            if (!owner.empty() && !owner.starts_with(prefix))
                owner.insert(0, prefix);
        }
        file.structure = std::move(qualified);
    }
}

} // namespace report
