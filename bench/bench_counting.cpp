// Counting benchmarks. Prints figures; asserts nothing.
//
//   tallywick_bench [--window-only] [--save-report OUT.txt] FOLDER
//
// 1. Throughput of the pure counting function over the folder's bytes held
//    in memory (best of several passes), and file by file without and with
//    the structure pass.
// 2. Core run: discovery plus reading and counting every file (warm cache).
// 3. Window run: the real main window on the current Qt platform, from the
//    press of "Analyze Code" to the end of the run. A 2 ms timer measures the
//    longest time the event loop went without handling it: the longest the
//    window could have looked frozen.
// 4. With --save-report: after the window run, "Save Results" is pressed and
//    the save dialog answers OUT.txt; the save's time and the longest time
//    without handling events during it are measured the same way.

#include "ui/QtText.h"
#include "ui/App.h"
#include "core/run/FileCounter.h"
#include "core/xojo/LineCounter.h"
#include "core/walk/ProjectScanner.h"
#include "core/xojo/Structure.h"
#include "bench/AutoDialogs.h"
#include "ui/ResultsModel.h"
#include "ui/WinMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double seconds(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Measures how long the event loop goes without serving a short timer.
class LatencyProbe {
public:
    LatencyProbe()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_timer.start();
    }
    double stopMs()
    {
        sample();
        m_timer.stop();
        return static_cast<double>(m_longestNs) / 1e6;
    }

private:
    void sample()
    {
        m_longestNs = std::max(m_longestNs, m_clock.nsecsElapsed());
        m_clock.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestNs = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    AppObject app(argc, argv);
    bool windowOnly = false;
    QString saveReport;
    QString folder;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--window-only") == 0)
            windowOnly = true;
        else if (qstrcmp(argv[i], "--save-report") == 0 && i + 1 < argc)
            saveReport = QString::fromLocal8Bit(argv[++i]);
        else if (argv[i][0] != '-' && folder.isEmpty())
            folder = QString::fromLocal8Bit(argv[i]);
        else
            usage = true;
    }
    if (usage || folder.isEmpty()) {
        std::fprintf(stderr, "usage: %s [--window-only] [--save-report OUT.txt] FOLDER\n", argv[0]);
        return 2;
    }
    const auto root = counting::pathFromDisplay(folder);
    if (!windowOnly) {

    // 1. Pure counting throughput.
    const auto scan = counting::findProjectFiles(root);
    std::string all;
    std::vector<std::size_t> starts;
    for (const auto &f : scan.files) {
        QFile file(counting::nativePath(f.path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray b = file.readAll();
            starts.push_back(all.size());
            all.append(b.constData(), static_cast<std::size_t>(b.size()));
        }
    }
    starts.push_back(all.size());
    double best = 1e9;
    counting::LineCounts counts;
    for (int pass = 0; pass < 5; ++pass) {
        QElapsedTimer t;
        t.start();
        counts = counting::countText(all);
        best = std::min(best, seconds(t));
    }
    const double mb = static_cast<double>(all.size()) / 1e6;
    std::printf("files: %zu, bytes: %.1f MB, lines: %lld (code %lld, comment %lld)\n", scan.files.size(), mb,
                static_cast<long long>(counts.lines()), static_cast<long long>(counts.code),
                static_cast<long long>(counts.comment));
    std::printf("pure counting: %.1f MB/s (%.1f ms for the whole text)\n", mb / best, best * 1e3);

    // File by file, as the runs count, without and with the structure pass.
    double plainBest = 1e9;
    double structureBest = 1e9;
    std::size_t members = 0;
    for (int pass = 0; pass < 5; ++pass) {
        for (const bool structure : {false, true}) {
            QElapsedTimer t;
            t.start();
            std::size_t found = 0;
            for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
                const std::string_view text(all.data() + starts[i], starts[i + 1] - starts[i]);
                if (!structure) {
                    counting::countText(text);
                    continue;
                }
                counting::StructureScanner scanner;
                counting::countLineRange(text.substr(counting::byteOrderMarkLength(text)), true, &scanner);
                found += scanner.finish().members.size();
            }
            (structure ? structureBest : plainBest) = std::min(structure ? structureBest : plainBest, seconds(t));
            members = std::max(members, found);
        }
    }
    std::printf("file by file: %.1f ms plain, %.1f ms with the structure pass (%.2fx, %zu members)\n",
                plainBest * 1e3, structureBest * 1e3, structureBest / plainBest, members);

    // 2. Core run, warm cache.
    double coreBest = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer t;
        t.start();
        const auto s = counting::findProjectFiles(root);
        counting::LineCounts sum;
        for (const auto &f : s.files)
            sum += counting::countFile(f.path).counts;
        coreBest = std::min(coreBest, seconds(t));
    }
    std::printf("core run (discover + read + count): %.1f ms\n", coreBest * 1e3);
    }

    // 3. The real window.
    AutoDialogs dialogs;
    dialogs.folder = folder;
    dialogs.saveFile = saveReport;
    std::vector<double> windowTimes;
    double worstFreeze = 0;
    QString summary;
    int rows = 0;
    LatencyProbe probe;
    // A fresh window each pass; the median is what the command-line figures
    // are compared with.
    const int passes = 5;
    for (int pass = 0; pass < passes; ++pass) {
        WinMain w;
        w.show();
        w.btnSelectFolder()->click();
        QElapsedTimer t;
        t.start();
        probe.start();
        w.btnAnalyze()->click();
        const double s = seconds(t);
        worstFreeze = std::max(worstFreeze, probe.stopMs());
        windowTimes.push_back(s);
        summary = w.lblSummary()->text();
        rows = w.results()->rowCount();
        if (pass + 1 < passes || saveReport.isEmpty())
            continue;

        // 4. Save Results on the same window.
        QFile::remove(saveReport);
        t.restart();
        probe.start();
        w.btnSaveResults()->click();
        const double saveSeconds = seconds(t);
        const double saveFreeze = probe.stopMs();
        std::printf("save report: %.1f ms, %lld bytes, longest time without handling events %.1f ms\n",
                    saveSeconds * 1e3, static_cast<long long>(QFileInfo(saveReport).size()), saveFreeze);
    }
    std::sort(windowTimes.begin(), windowTimes.end());
    std::printf("window run (%s): %.1f ms median, best %.1f ms, %d rows, longest time without handling events %.1f ms\n",
                qPrintable(QGuiApplication::platformName()), windowTimes[windowTimes.size() / 2] * 1e3,
                windowTimes.front() * 1e3, rows, worstFreeze);
    std::printf("summary: %s\n", qPrintable(summary.replace(QLatin1Char('\n'), QLatin1String(" | "))));
    return 0;
}
