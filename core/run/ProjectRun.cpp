#include "core/run/ProjectRun.h"

#include <iterator>

namespace counting {

ProjectRun::ProjectRun(CountDetail detail, unsigned threads)
{
    m_counter.emplace(threads, detail);
}

ScanResult ProjectRun::addFolder(const std::filesystem::path &folder, Pacer *pacer, const WalkFilter &leaveOut,
                                 WalkMemory *memory)
{
    ScanResult scan = findProjectFiles(
        folder, pacer, leaveOut, [this](const ProjectFile &file) { m_counter->add(file); }, memory);
    if (m_files.empty())
        m_files = std::move(scan.files);
    else
        std::move(scan.files.begin(), scan.files.end(), std::back_inserter(m_files));
    scan.files.clear();
    return scan;
}

void ProjectRun::addFile(ProjectFile file)
{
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
