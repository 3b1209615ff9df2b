#pragma once
// Tallywick's main window.
//
// The window owns seven controls at fixed design positions and the folder the
// user chose. It only wires them to the core: the run (ProjectRun: the walk,
// and counting while it goes on) comes from core/run/, the report's layout
// and file from output/; neither knows anything of widgets.
// An analysis runs on the GUI thread; a UiPacer lets the event loop run every
// few milliseconds, so the window repaints, the list grows and input is
// handled while files are counted, and all controls stay disabled meanwhile.
// Worker threads read and count the files ahead of the run (ProjectRun);
// the run takes their outcomes in list order, so rows, totals and progress
// are those of counting one file after the other.
//
// winMain() is the one shared main window, created on first use.

#include "ui/Flavor.h"
#include "core/walk/ProjectScanner.h"
#include "output/Summary.h"
#include "core/run/OtherFormats.h"
#include "output/ResultFormats.h"
#include "ui/DesignWindow.h"
#include "ui/UiPacer.h"
#include "ui/WinInsights.h"

#include <QPointer>
#include <QProgressBar>

#include <filesystem>
#include <atomic>
#include <memory>
#include <optional>

class QAction;
namespace counting {
class ProjectRun;
}

class QLabel;
class QThread;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableView;
class ResultsModel;
class WinHistory;
class WinInsights;
class WinOtherFormats;

// A progress bar that also tells its value as a real number.
class RealProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
    void setRealValue(double value);
Q_SIGNALS:
    void realValueChanged(double value);
};

class WinMain final : public DesignWindow {
    Q_OBJECT
public:
    explicit WinMain(const Flavor &flavor = Flavor::current(), QWidget *parent = nullptr);
    ~WinMain() override;

    const Flavor &flavor() const { return m_flavor; }

    // Controls, in creation order.
    QPushButton *btnSelectFolder() const { return m_btnSelectFolder; }
    QLineEdit *txtSelectedPath() const { return m_txtSelectedPath; }
    QPushButton *btnAnalyze() const { return m_btnAnalyze; }
    QPushButton *btnSaveResults() const { return m_btnSaveResults; }
    RealProgressBar *progressBar() const { return m_progressBar; }
    QTableView *lstResults() const { return m_lstResults; }
    QLabel *lblSummary() const { return m_lblSummary; }
    ResultsModel *results() const { return m_results; }

    // The folder the user chose, if any.
    const std::optional<std::filesystem::path> &selectedFolder() const { return m_selectedFolder; }
    bool isAnalyzing() const { return m_running; }
    // Stops a running analysis (the Esc key): the rows counted so far stay,
    // with a TOTAL row and a summary that say the run was stopped.
    void stopAnalysis();
    // Longest stretch without an event-loop pump in the last run, in ms.
    // Time between event-loop pumps during a run.
    void setPumpInterval(qint64 ms) { m_pumpIntervalMs = ms; }

    void btnSelectFolder_Pressed();
    void btnAnalyze_Pressed();
    void btnSaveResults_Pressed();

    void AnalyzeProject();
    counting::ScanResult GetXOJOFiles(const std::filesystem::path &folder);
    // Counts the next file into the list and the totals. False when the run
    // was stopped before the file's outcome came in.
    bool AnalyzeFile(const counting::ProjectFile &file, std::int64_t &codeTotal, std::int64_t &commentTotal,
                     std::int64_t &lineTotal);

    // Opens the Insights window for a row of the list: a file's row shows
    // that file, the TOTAL row the whole run. Nothing (nullptr) for the
    // separator, while a run goes on, or before any run.
    WinInsights *openInsights(int row);
    // The History window of the analysed (or chosen) folder; when the folder
    // lies in no git work tree the window's status says why.
    WinHistory *openHistory();
    // Ctrl+H (on macOS the Control key too: Command+H hides the program).
    static QKeySequence historyKeys();
    // The Other Formats window: the last run's projects and items kept in
    // XML or binary format, which the list leaves out. Null when it found none.
    WinOtherFormats *openOtherFormats();
    static QKeySequence otherFormatsKeys();
    // The note over the list that says the folder holds such files (hidden
    // when it holds none).
    QLabel *otherFormatsNotice() const { return m_otherNotice; }
    // The results list's menu for a row: "Show Insights…", and for a file
    // row "Copy Path" (its full path). Null for a row it has nothing for.
    // The window shows it at the pointer on a right click or the menu key.
    QMenu *rowMenu(int row);
    // The finished run's results with each file's structure, if any.
    std::shared_ptr<const report::RunResults> lastRun() const;

    // Writes the rows of the list, with the folder and summary of the run
    // that made them, to a report file the user names, and tells the outcome
    // in a message box.
    void SaveResultsToFile();
    // Column helpers of the report (see report/ReportLayout.h).
    QString PadRight(const QString &text, qint64 width) const;
    QString RepeatChar(const QString &text, qint64 count) const;

    void Event_Opening();
    void Event_Closing();

    // Items of the window's current menu bar, looked up by name; nullptr
    // when the bar has no such item.
    QMenu *FileMenu() const;
    QAction *FileQuit() const;
    QMenu *EditMenu() const;
    QAction *EditUndo() const;
    QAction *EditSeparator1() const;
    QAction *EditCut() const;
    QAction *EditCopy() const;
    QAction *EditPaste() const;
    QAction *EditClear() const;
    QAction *EditSeparator2() const;
    QAction *EditSelectAll() const;
    QMenu *HelpMenu() const;
    QAction *HelpAbout() const;
    QAction *HelpLicenseAgreement() const;

    // Registers the window's menu handlers: HelpAbout, HelpLicenseAgreement.
    void AddMenuHandlers();
    bool _HelpAbout_Action();
    bool _HelpLicenseAgreement_Action();

Q_SIGNALS:
    // Emitted when an analysis run has ended, however it ended.
    void analysisFinished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    void CreateControls();
    void AddKeyboardShortcuts();
    void DescribeControls();
    // Separator and TOTAL rows, summary, controls back on: the end of a run
    // that counted files, to its end or until the user stopped it.
    void endRun(qint64 processed, const counting::RunTotals &totals, bool stopped);
    void finishRun();
    QMenuBar *currentMenuBar() const;
    QMenu *menuNamed(const char *name) const;
    QAction *itemNamed(const char *name) const;

    Flavor m_flavor;
    QPushButton *m_btnSelectFolder = nullptr;
    QLineEdit *m_txtSelectedPath = nullptr;
    QPushButton *m_btnAnalyze = nullptr;
    QPushButton *m_btnSaveResults = nullptr;
    RealProgressBar *m_progressBar = nullptr;
    QTableView *m_lstResults = nullptr;
    QLabel *m_lblSummary = nullptr;
    ResultsModel *m_results = nullptr;

    std::optional<std::filesystem::path> m_selectedFolder;
    // The folder of the run under way, and the folder and summary of the
    // last run that ended: the report pairs those with the run's rows, even
    // after another folder has been chosen.
    std::filesystem::path m_runFolder;
    std::optional<std::filesystem::path> m_reportFolder;
    QString m_reportSummary;
    bool m_running = false;
    bool m_stopRequested = false;
    UiPacer *m_pacer = nullptr;
    counting::ProjectRun *m_counter = nullptr;
    // Every counted file of the current or last run, in row order.
    std::shared_ptr<report::RunResults> m_run;
    std::vector<report::ManifestMet> m_manifestsMet; // met by the run
    // The run counts lines only. Where they sit (and the members, and the
    // copies) is read when Insights first asks for it, off this thread:
    // the files found, which of them each row is, and the results with
    // their structure once read.
    std::vector<counting::ProjectFile> m_runFiles;
    std::vector<std::size_t> m_rowFile;
    std::size_t m_nextFile = 0; // the index in m_runFiles of the next file counted
    std::shared_ptr<const report::RunResults> m_structuredRun;
    std::shared_ptr<const report::Duplicates> m_structuredCopies;                // found with it
    std::shared_ptr<const std::vector<report::OwnerEntry>> m_structuredOwners; // found with it
    std::shared_ptr<std::atomic<bool>> m_structureStop; // set: the reading stops
    QPointer<QThread> m_structureThread;
    std::vector<QPointer<WinInsights>> m_waitingInsights;
    void readStructure();
    void structureRead(const std::shared_ptr<std::atomic<bool>> &stop, InsightsData structured);
    qint64 m_pumpIntervalMs = UiPacer::kDefaultIntervalMs;
    // The files in XML or binary format the last run found (by their paths
    // from its folder), and the note that tells of them.
    std::vector<std::string> m_otherFormatFiles;
    QLabel *m_otherNotice = nullptr;
    void showOtherFormatsNotice(const counting::OtherFormatTally &tally, bool listEmpty);
    void placeOtherFormatsNotice();
};

// The shared main window; the first call creates and shows it.
WinMain *winMain();
