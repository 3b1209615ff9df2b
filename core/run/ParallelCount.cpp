/*
 * Counts project files on worker threads and hands the outcomes back strictly in list order.
 * countEntry picks how one entry is read, and countEntryWith adds the structure scanner and the
 * manifest reader as line sinks over that same single read. OrderedCounter shares one mutex
 * between its workers and the taker: workers claim indices in increasing order and store each
 * outcome by its index, while next() waits for the lowest index not yet taken. The list is either
 * fixed at construction or grown with add() and finished with close(); collectOutcomes waits for
 * all of it, then takes each outcome while reporting progress.
 */
#include "core/run/ParallelCount.h"

#include "core/walk/Pacer.h"
#include "core/text/Utf8.h"
#include "core/xojo/ProjectFiles.h"
#include "core/xojo/ProjectManifest.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace counting {

namespace {

// Lets a worker abandon a file when the counter is being stopped.
class StopCheck final : public Pacer {
public:
    // Holds references to the counter's stop flag and mutex, so the counter must outlive every
    // worker using this check; its destructor joins them first.
    explicit StopCheck(const bool &stopping, std::mutex &mutex) : m_stopping(stopping), m_mutex(mutex) {}
    bool tick() override
    {
        std::lock_guard lock(m_mutex);
        // Returning false once the destructor has set the flag makes the count abandon the file at
        // its next slice.
        return !m_stopping;
    }

private:
    const bool &m_stopping;
    std::mutex &m_mutex;
};

// The slice next() waits between pacer calls; waitUntilDone waits four of them, 20 ms.
constexpr auto kWaitStep = std::chrono::milliseconds(5);

} // namespace

FileOutcome countEntry(const ProjectFile &entry, Pacer *pacer, LineSink *sink)
{
    // A discovery error wins, so no read is tried for such an entry; after that, text held in
    // memory is preferred to reading the path.
    if (!entry.error.empty())
        return {FileOutcome::Status::Failed, {}, entry.error, {}, {}};
    if (entry.text)
        return countBytes(*entry.text, pacer, sink);
    return countFile(entry.path, pacer, sink, entry.listed);
}

namespace {

// Hands every line to two sinks.
class BothSinks final : public LineSink {
public:
    BothSinks(LineSink &a, LineSink &b) : m_a(a), m_b(b) {}
    void line(std::string_view bytes, LineClass cls, bool cut) override
    {
        m_a.line(bytes, cls, cut);
        m_b.line(bytes, cls, cut);
    }

private:
    LineSink &m_a;
    LineSink &m_b;
};


} // namespace

// Members of a file that names no owner are the file's (its name without
// the extension).
FileOutcome countEntryWith(const ProjectFile &entry, const CountDetail &detail, Pacer *pacer)
{
    // A manifest is only recognized when the detail asks for manifests; with neither pass wanted,
    // the plain count is used unchanged.
    const bool manifest = detail.manifests && isManifestName(entry.name);
    if (!detail.structure && !manifest)
        return countEntry(entry, pacer);
    // Checked before any scanner is built, so a failed entry costs no setup and carries
    // discovery's reason.
    if (!entry.error.empty())
        return {FileOutcome::Status::Failed, {}, entry.error, {}, {}};
    if (!detail.structure) {
        ManifestReader reader;
        FileOutcome out = countEntry(entry, pacer, &reader);
        // The listing is attached only to a counted file; a failed or cancelled read leaves
        // out.manifest empty.
        if (out.status == FileOutcome::Status::Counted)
            out.manifest = std::make_shared<const ManifestListing>(reader.finish());
        return out;
    }
    std::string_view base = entry.name;
    // Only the last extension is dropped and a leading dot is kept: "a.b.c" gives "a.b", while
    // ".hidden" stays whole.
    if (const auto dot = base.rfind('.'); dot != std::string_view::npos && dot > 0)
        base = base.substr(0, dot);
    const std::string owner = text::replaceInvalid(base);
    // One pass feeds the structure pass and, for a manifest, its reader;
    // the entry is a file or an item held in memory (countEntry reads either).
    StructureScanner scanner(owner, *detail.structure);
    // The BothSinks is declared after the scanner and the reader it refers to, so it is destroyed
    // before them.
    std::optional<ManifestReader> reader;
    std::optional<BothSinks> both;
    if (manifest) {
        reader.emplace();
        both.emplace(scanner, *reader);
    }
    // The cast gives both branches of the conditional the same pointer type.
    FileOutcome out = countEntry(entry, pacer, manifest ? static_cast<LineSink *>(&*both) : &scanner);
    if (out.status == FileOutcome::Status::Counted) {
        // finish() runs only after a full count, so a partial structure is never attached.
        out.structure = std::make_shared<const FileStructure>(scanner.finish());
        if (reader)
            out.manifest = std::make_shared<const ManifestListing>(reader->finish());
    }
    return out;
}

OrderedCounter::OrderedCounter(const std::vector<ProjectFile> &files, unsigned threads,
                               std::optional<StructureDetail> structure)
    : OrderedCounter(files, threads, CountDetail{structure, false})
{
}

OrderedCounter::OrderedCounter(const std::vector<ProjectFile> &files, unsigned threads, CountDetail detail)
    : m_outcomes(files.size()), m_ready(files.size(), 0), m_detail(detail)
{
    // Pointers into the caller's vector, which is why that list must outlive the counter.
    for (const ProjectFile &f : files)
        m_files.push_back(&f);
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // No more workers than files: 8 threads over 3 files start 3, and an empty list starts none.
    start(static_cast<unsigned>(std::min<std::size_t>(threads, files.size())));
}

OrderedCounter::OrderedCounter(unsigned threads, std::optional<StructureDetail> structure)
    : OrderedCounter(threads, CountDetail{structure, false})
{
}

// The list starts open and empty; threads are not capped because the number of files is not yet
// known.
OrderedCounter::OrderedCounter(unsigned threads, CountDetail detail) : m_closed(false), m_detail(detail)
{
    start(threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : threads);
}

void OrderedCounter::start(unsigned threads)
{
    m_workers.reserve(threads);
    // With fewer threads than asked for (or none: the system may refuse
    // them), the files still get counted; next() counts them itself then.
    try {
        // A thread that cannot be created ends the loop with the workers made so far kept; an
        // empty m_workers is what makes next() count inline.
        for (unsigned t = 0; t < threads; ++t)
            m_workers.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
    }
}

OrderedCounter::~OrderedCounter()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so each worker's wait predicate and StopCheck::tick see it; the
        // notify then wakes idle workers so they return.
        m_stopping = true;
    }
    m_filesAdded.notify_all();
    // Each join waits until its worker has finished or abandoned its current file, so no worker
    // touches members after they are gone.
    for (std::thread &t : m_workers)
        t.join();
}

void OrderedCounter::add(const ProjectFile &file)
{
    {
        std::lock_guard lock(m_mutex);
        // A deque keeps earlier elements in place on push_back, so the pointers already in m_files
        // stay valid.
        m_added.push_back(file);
        m_files.push_back(&m_added.back());
        m_outcomes.emplace_back();
        m_ready.push_back(0);
    }
    m_filesAdded.notify_one();
}

void OrderedCounter::close()
{
    {
        std::lock_guard lock(m_mutex);
        // Idle workers learn that nothing more will come; m_allDone covers a last file that
        // finished before the close, when no worker could signal it.
        m_closed = true;
    }
    m_filesAdded.notify_all();
    m_allDone.notify_all();
}

void OrderedCounter::work()
{
    StopCheck stopCheck(m_stopping, m_mutex);
    for (;;) {
        std::size_t index;
        const ProjectFile *file;
        {
            std::unique_lock lock(m_mutex);
            // Wakes on stop, on close, or when an unclaimed file exists; after a close, files left
            // are still claimed.
            m_filesAdded.wait(lock, [&] { return m_stopping || m_closed || m_nextToCount < m_files.size(); });
            if (m_stopping || m_nextToCount >= m_files.size())
                return;
            // Indices are handed out under the lock in increasing order, so each file is counted
            // by exactly one worker.
            index = m_nextToCount++;
            file = m_files[index];
        }
        // countFile turns every failure into an outcome; nothing thrown may
        // end a worker, which would end the process.
        FileOutcome outcome;
        try {
            outcome = countEntryWith(*file, m_detail, &stopCheck);
        } catch (...) {
            // Nothing may leave a worker: it would end the process.
            outcome.status = FileOutcome::Status::Failed;
            outcome.error = "Out of memory";
        }
        std::lock_guard lock(m_mutex);
        // Stored by index; the ready flag, not the order of finishing, tells next() that the slot
        // is filled.
        m_outcomes[index] = std::move(outcome);
        m_ready[index] = 1;
        if (++m_done == m_files.size() && m_closed)
            m_allDone.notify_all();
        m_readyChanged.notify_all();
    }
}

FileOutcome OrderedCounter::next(Pacer *pacer)
{
    std::unique_lock lock(m_mutex);
    // m_nextToTake advances only when an outcome is handed out, so after a Cancelled wait the same
    // file is asked for again.
    const std::size_t index = m_nextToTake;
    // Past the end of the list (or of what has been added so far: the
    // caller hands over the files, so it would wait for itself).
    if (index >= m_files.size())
        return {FileOutcome::Status::Cancelled, {}, {}, {}, {}};
    // With no workers the caller counts the file itself, with its own pacer and the lock released;
    // m_done still advances so done() shows progress.
    if (m_workers.empty()) {
        ++m_nextToTake;
        ++m_done;
        const ProjectFile *file = m_files[index];
        lock.unlock();
        return countEntryWith(*file, m_detail, pacer);
    }
    while (!m_ready[index]) {
        // The wait is bounded so the pacer is told every slice even while no worker finishes.
        m_readyChanged.wait_for(lock, kWaitStep, [&] { return m_ready[index] != 0; });
        if (m_ready[index] || !pacer)
            continue;
        // Released around tick because a pacer may call back into the counter, as ProgressPacer
        // does through done(), which takes the same mutex.
        lock.unlock();
        const bool goOn = pacer->tick();
        lock.lock();
        if (!goOn)
            return {FileOutcome::Status::Cancelled, {}, {}, {}, {}};
    }
    ++m_nextToTake;
    return std::move(m_outcomes[index]);
}

void OrderedCounter::waitUntilDone(Pacer *pacer)
{
    std::unique_lock lock(m_mutex);
    // Needs a closed list too: while the list is open more files may come, so the wait goes on
    // however many are done.
    const auto allDone = [&] { return m_closed && m_done >= m_files.size(); };
    // With no workers nothing counts in the background, so this returns at once and next() does
    // the counting.
    while (!allDone() && !m_workers.empty()) {
        m_allDone.wait_for(lock, 4 * kWaitStep, allDone);
        if (pacer && !allDone()) {
            lock.unlock();
            // The pacer's answer is ignored: this wait can be reported but not cancelled.
            pacer->tick();
            lock.lock();
        }
    }
}

std::size_t OrderedCounter::done() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

std::size_t OrderedCounter::size() const
{
    std::lock_guard lock(m_mutex);
    return m_files.size();
}

namespace {

// Takes every outcome of a counter in list order, reporting progress about
// every 100 ms (and at the end) with the number of files done.
std::vector<FileOutcome> collectOutcomes(OrderedCounter &counter, std::size_t files,
                                         const std::function<void(std::size_t done)> &onProgress)
{
    // Reports done() at most once per 100 ms, first 100 ms after it is made, and never asks to
    // stop.
    class ProgressPacer final : public Pacer {
    public:
        ProgressPacer(const OrderedCounter &counter, const std::function<void(std::size_t)> &report)
            : m_counter(counter), m_report(report)
        {
        }
        bool tick() override
        {
            const auto now = std::chrono::steady_clock::now();
            if (m_report && now - m_last >= std::chrono::milliseconds(100)) {
                m_last = now;
                m_report(m_counter.done());
            }
            return true;
        }

    private:
        const OrderedCounter &m_counter;
        const std::function<void(std::size_t)> &m_report;
        std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
    };

    std::vector<FileOutcome> outcomes;
    outcomes.reserve(files);
    ProgressPacer pacer(counter, onProgress);
    // Waiting for all first makes each next() below return at once, except without workers, where
    // each next() counts its file.
    counter.waitUntilDone(&pacer);
    for (std::size_t i = 0; i < files; ++i) {
        outcomes.push_back(counter.next(&pacer));
        // Ticks between outcomes so progress is also reported while next() counts files inline.
        pacer.tick();
    }
    if (onProgress)
        onProgress(files);
    return outcomes;
}

} // namespace

std::vector<FileOutcome> countFiles(const std::vector<ProjectFile> &files, unsigned threads,
                                    const std::function<void(std::size_t done)> &onProgress,
                                    std::optional<StructureDetail> structure)
{
    // The counter lives only for this call; its destructor joins the workers after every outcome
    // has been taken.
    OrderedCounter counter(files, threads, structure);
    return collectOutcomes(counter, files.size(), onProgress);
}

std::vector<FileOutcome> takeOutcomes(OrderedCounter &counter, const std::function<void(std::size_t done)> &onProgress)
{
    // Closing first is required: waitUntilDone waits for a closed list, and size() read afterwards
    // is the final count.
    counter.close();
    return collectOutcomes(counter, counter.size(), onProgress);
}

} // namespace counting
