#pragma once
// One run over a project, as the window and the command line both make it:
// each folder is walked (leaving out what a filter names) and every project
// file found is counted at once on all processor cores while the walk goes
// on; single project files may be added between the walks. The outcomes
// come back in the order the files were found, one by one (the window
// shows each as it comes) or all together (the command line).

#include "core/run/OtherFormats.h"
#include "core/run/ParallelCount.h"
#include "core/walk/ProjectScanner.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace counting {

class ProjectRun {
public:
    // threads 0: one per processor core.
    explicit ProjectRun(CountDetail detail, unsigned threads = 0);

    // Walks the folder and counts what it finds. The pacer is told as the
    // walk goes (it may stop it); leaveOut and memory are as for
    // findProjectFiles. The files found are added to files(); the result
    // says how the walk ended (its list of files is moved to files()).
    ScanResult addFolder(const std::filesystem::path &folder, Pacer *pacer = nullptr,
                         const WalkFilter &leaveOut = {}, WalkMemory *memory = nullptr);
    // A single project file, counted like the ones a walk finds.
    void addFile(ProjectFile file);

    // Projects and items in XML or binary format: counted as their items
    // (the default), or left out and only tallied.
    enum class OtherFormats : std::uint8_t { Count, Leave };
    void setOtherFormats(OtherFormats mode) { m_otherFormats = mode; }
    const OtherFormatTally &otherFormats() const { return m_tally; }
    // No more inputs: the counting finishes with the files added.
    void close();

    // Every file added, in order.
    const std::vector<ProjectFile> &files() const { return m_files; }
    // The outcome of the next file in order, waiting for it (telling the
    // pacer, which may stop the wait: the outcome is then Cancelled).
    FileOutcome next(Pacer *pacer = nullptr);
    // Every outcome in order, once all are known; onProgress is told the
    // number of files counted from time to time. Frees the counter.
    std::vector<FileOutcome> takeOutcomes(const std::function<void(std::size_t done)> &onProgress = {});
    // The list of files, for the results to take the names over from.
    std::vector<ProjectFile> takeFiles() { return std::move(m_files); }

private:
    // The rows a file found stands for: itself, or a project's items.
    std::vector<ProjectFile> rowsOf(const ProjectFile &file);

    std::vector<ProjectFile> m_files;
    OtherFormats m_otherFormats = OtherFormats::Count;
    OtherFormatTally m_tally;
    std::optional<OrderedCounter> m_counter;
};

} // namespace counting
