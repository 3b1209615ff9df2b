#pragma once
// Counts many files on several threads while the caller takes the outcomes
// one by one, in the order of the list. The outcomes are exactly those of
// counting one file after the other; only the wall time differs.

#include "core/run/FileCounter.h"
#include "core/walk/ProjectScanner.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class Pacer;

namespace counting {

// Counts one discovered entry; an entry that discovery could not examine
// fails with the reason found then.
FileOutcome countEntry(const ProjectFile &entry, Pacer *pacer = nullptr, LineSink *sink = nullptr);

// What a run gathers from each file besides its counts, in the same pass.
struct CountDetail {
    std::optional<StructureDetail> structure; // the structure pass, in this detail
    bool manifests = false;                   // what each .xojo_project lists
};
// countEntry with what detail asks for.
FileOutcome countEntryWith(const ProjectFile &entry, const CountDetail &detail, Pacer *pacer = nullptr);

class OrderedCounter {
public:
    // Starts counting files at once on threads workers (0: one per
    // processor core). The list must outlive the counter. structure, if
    // given, runs the structure pass on each file as well, in that detail.
    explicit OrderedCounter(const std::vector<ProjectFile> &files, unsigned threads = 0,
                            std::optional<StructureDetail> structure = {});
    OrderedCounter(const std::vector<ProjectFile> &files, unsigned threads, CountDetail detail);
    // Starts workers for a list handed over file by file while it is being
    // found: add() each file in list order, then close(). Workers wait for
    // files as they need them.
    explicit OrderedCounter(unsigned threads, std::optional<StructureDetail> structure = {});
    OrderedCounter(unsigned threads, CountDetail detail);
    // Stops the workers; a file being read is abandoned at its next slice.
    ~OrderedCounter();
    OrderedCounter(const OrderedCounter &) = delete;
    OrderedCounter &operator=(const OrderedCounter &) = delete;

    // The next file of a list handed over file by file (a copy is kept).
    void add(const ProjectFile &file);
    // The list is complete: no more add().
    void close();

    // The outcome of the next file in list order, waiting for it if need be.
    // While it waits, the pacer is told every few milliseconds; when the pacer
    // asks to stop, the outcome is Cancelled.
    FileOutcome next(Pacer *pacer = nullptr);
    // Files whose outcome is known, taken or not.
    std::size_t done() const;
    // Files in the list (so far, while files are still being added).
    std::size_t size() const;
    // Waits until the list is complete and every file's outcome is known,
    // telling the pacer every few milliseconds; next() then returns at
    // once. Cheaper than waiting file by file when the outcomes are wanted
    // only all together.
    void waitUntilDone(Pacer *pacer);

private:
    void start(unsigned threads);
    void work();

    // The files in list order: into the caller's list, or into m_added.
    std::deque<const ProjectFile *> m_files;
    std::deque<ProjectFile> m_added;
    bool m_closed = true;
    std::deque<FileOutcome> m_outcomes;
    std::deque<char> m_ready;
    std::size_t m_nextToCount = 0;
    std::size_t m_nextToTake = 0;
    std::size_t m_done = 0;
    bool m_stopping = false;
    CountDetail m_detail;
    mutable std::mutex m_mutex;
    std::condition_variable m_readyChanged;
    std::condition_variable m_allDone;
    std::condition_variable m_filesAdded;
    std::vector<std::thread> m_workers;
};

// Counts every file and returns the outcomes in list order. onProgress, if
// given, is called from time to time (and at the end) with the number of
// files done so far.
std::vector<FileOutcome> countFiles(const std::vector<ProjectFile> &files, unsigned threads = 0,
                                    const std::function<void(std::size_t done)> &onProgress = {},
                                    std::optional<StructureDetail> structure = {});

// Closes the list of a counter whose files were handed over one by one
// (counting began while they were still being found) and returns every
// outcome in list order, telling onProgress as countFiles does.
std::vector<FileOutcome> takeOutcomes(OrderedCounter &counter,
                                      const std::function<void(std::size_t done)> &onProgress = {});

} // namespace counting
