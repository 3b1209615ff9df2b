/*
 * Feeds one streaming OrderedCounter from folder walks and single files, appending to m_files in
 * the same order as files are handed to the counter, so outcome i belongs to files()[i]. A file in
 * another project format is replaced by its item rows, or in Leave mode only tallied and dropped.
 * The counter is closed once and freed after its outcomes are taken.
 */
#include "core/run/ProjectRun.h"

#include "core/xojo/ProjectFiles.h"

#include <iterator>

namespace counting {

ProjectRun::ProjectRun(CountDetail detail, unsigned threads)
{
    // The counter starts open, so add() may follow until close().
    m_counter.emplace(threads, detail);
}

std::vector<ProjectFile> ProjectRun::rowsOf(const ProjectFile &file)
{
    if (m_otherFormats == OtherFormats::Leave) {
        // Tallied only: no rows, so the file gets neither a list entry nor an outcome.
        noteOtherFormat(file, m_tally);
        return {};
    }
    return otherFormatItems(file, m_tally);
}

ScanResult ProjectRun::addFolder(const std::filesystem::path &folder, Pacer *pacer, const WalkFilter &leaveOut,
                                 WalkMemory *memory)
{
    // A project in another format stands for its items, which take its
    // place in the list; they are counted as they are found, like files.
    std::vector<std::pair<std::size_t, std::vector<ProjectFile>>> replaced;
    std::size_t index = 0;
    ScanResult scan = findProjectFiles(
        folder, pacer, leaveOut,
        [&](const ProjectFile &file) {
            // at counts every file in callback order; the merge below relies on it matching the
            // file's position in scan.files.
            const std::size_t at = index++;
            if (file.folder || !file.error.empty() || !isOtherFormatFileName(file.name)) {
                m_counter->add(file);
                return;
            }
            std::vector<ProjectFile> rows = rowsOf(file);
            for (const ProjectFile &r : rows)
                m_counter->add(r);
            replaced.emplace_back(at, std::move(rows));
        },
        memory, true);
    std::size_t next = 0;
    for (std::size_t i = 0; i < scan.files.size(); ++i) {
        // A replaced file's rows take its place, keeping m_files in step with what the counter
        // received.
        if (next < replaced.size() && replaced[next].first == i) {
            std::move(replaced[next].second.begin(), replaced[next].second.end(), std::back_inserter(m_files));
            ++next;
            continue;
        }
        m_files.push_back(std::move(scan.files[i]));
    }
    scan.files.clear();
    return scan;
}

void ProjectRun::addFile(ProjectFile file)
{
    if (file.error.empty() && isOtherFormatFileName(file.name)) {
        for (ProjectFile &r : rowsOf(file)) {
            m_counter->add(r);
            m_files.push_back(std::move(r));
        }
        return;
    }
    m_counter->add(file);
    m_files.push_back(std::move(file));
}

void ProjectRun::close()
{
    m_counter->close();
}

FileOutcome ProjectRun::next(Pacer *pacer)
{
    return m_counter->next(pacer);
}

std::vector<FileOutcome> ProjectRun::takeOutcomes(const std::function<void(std::size_t done)> &onProgress)
{
    std::vector<FileOutcome> outcomes = counting::takeOutcomes(*m_counter, onProgress);
    m_counter.reset(); // its copy of the list goes before the results are made
    return outcomes;
}

} // namespace counting
