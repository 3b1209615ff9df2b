#include "ui/WinMain.h"

#include "ui/QtText.h"

#include "ui/App.h"
#include "core/run/FileCounter.h"
#include "core/run/ProjectRun.h"
#include "ui/FileTypes.h"
#include "output/ReportFile.h"
#include "ui/WindowTexts.h"
#include "ui/Announce.h"
#include "ui/Appearance.h"
#include "ui/DialogService.h"
#include "ui/MainMenuBar.h"
#include "ui/ReadCommandLine.h"
#include "ui/ResultsModel.h"
#include "ui/UiPacer.h"
#include "ui/WinAbout.h"
#include "core/run/ParallelCount.h"
#include "ui/WinHistory.h"
#include "ui/WinInsights.h"
#include "ui/WinLicense.h"
#include "ui/WinOtherFormats.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QThread>

using counting::FileOutcome;
using counting::ProjectFile;
using counting::ScanResult;

namespace {

// Keeps the note about other formats at the foot of the list as it resizes.
class NoticePlacer final : public QObject {
public:
    NoticePlacer(QObject *parent, std::function<void()> place) : QObject(parent), m_place(std::move(place)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_place();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_place;
};

constexpr QSize kMainSize(800, 600);
constexpr QSize kMinimumContent(500, 400);

void applyCommonDesign(QWidget *control, bool bold)
{
    control->setFont(designFont(12, bold));
    control->setToolTip(QString());
    // Not a tab stop: Tab skips the control, a click still focuses it.
    control->setFocusPolicy(Qt::ClickFocus);
}

QPushButton *makeButton(const QString &caption, bool isDefault, bool enabled)
{
    auto *button = new QPushButton(caption);
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    button->setEnabled(enabled);
    applyCommonDesign(button, true);
    return button;
}

QPointer<WinMain> g_winMain;

} // namespace

void RealProgressBar::setRealValue(double value)
{
    setValue(static_cast<int>(value));
    Q_EMIT realValueChanged(value);
}

WinMain::WinMain(const Flavor &flavor, QWidget *parent) : DesignWindow(kMainSize, parent), m_flavor(flavor)
{
    Layout();
    AddMenuHandlers();
    CreateControls();
    AddKeyboardShortcuts();
    DescribeControls();
    Event_Opening();
}

WinMain::~WinMain()
{
    if (m_pacer)
        m_pacer->stop();
    if (m_structureStop)
        m_structureStop->store(true);
    if (m_structureThread)
        m_structureThread->wait(); // stopped, it ends at its next file
    // The shared menu bar outlives the window that shows it.
    if (QMenuBar *bar = currentMenuBar(); bar && bar == mainMenuBar())
        bar->setParent(nullptr);
}

void WinMain::Layout()
{
    setWindowTitle(QStringLiteral("Tallywick - Code Line Counter"));
    setContentMinimumSize(kMinimumContent);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    // The menu bar first: inside the frame it takes height from the window,
    // and the content area below it keeps the design size.
    setMenuBar(mainMenuBar());
    resizeContent(kMainSize);
}

void WinMain::CreateControls()
{
    m_btnSelectFolder = addControl(makeButton(QStringLiteral("Select Project Folder"), false, true), "btnSelectFolder",
                                   QRect(20, 20, 150, 30), AnchorLeft | AnchorTop);
    connect(m_btnSelectFolder, &QPushButton::clicked, this, [this] { btnSelectFolder_Pressed(); });

    auto *path = new QLineEdit;
    {
        QPalette pal = path->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        pal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        pal.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
        path->setPalette(pal);
    }
    m_txtSelectedPath = addControl(path, "txtSelectedPath", QRect(190, 20, 590, 30),
                                   AnchorLeft | AnchorTop | AnchorRight);
    path->setPlaceholderText(m_flavor.pathHint);
    path->setReadOnly(true);
    path->setEnabled(false);
    path->setFrame(true);
    path->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    path->setMaxLength(32767);
    applyCommonDesign(path, true);

    m_btnAnalyze = addControl(makeButton(QStringLiteral("Analyze Code"), true, false), "btnAnalyze",
                              QRect(20, 70, 120, 30), AnchorLeft | AnchorTop);
    connect(m_btnAnalyze, &QPushButton::clicked, this, [this] { btnAnalyze_Pressed(); });

    m_btnSaveResults = addControl(makeButton(QStringLiteral("Save Results"), false, false), "btnSaveResults",
                                  QRect(160, 70, 120, 30), AnchorLeft | AnchorTop);
    connect(m_btnSaveResults, &QPushButton::clicked, this, [this] { btnSaveResults_Pressed(); });

    m_progressBar = addControl(new RealProgressBar, "progressBar", QRect(300, 75, 480, 20),
                               AnchorLeft | AnchorTop | AnchorRight);
    m_progressBar->setRange(0, 100);
    m_progressBar->setRealValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setEnabled(true);
    applyCommonDesign(m_progressBar, true);
    m_progressBar->hide();

    auto *list = new QTableView;
    m_results = new ResultsModel(list);
    list->setModel(m_results);
    m_lstResults = addControl(list, "lstResults", QRect(20, 120, 760, 350),
                              AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    applyCommonDesign(list, false);
    list->setShowGrid(m_flavor.gridLines);
    list->setGridStyle(Qt::SolidLine);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows as tall as a list row of the platform: the text plus a small margin.
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    list->horizontalHeader()->setStretchLastSection(false);
    list->horizontalHeader()->setSectionsMovable(false);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    list->horizontalHeader()->setFont(designFont(12, false));
    const int widths[] = {200, 100, 100, 100};
    for (int c = 0; c < 4; ++c)
        list->setColumnWidth(c, widths[c]);
    list->setSortingEnabled(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragEnabled(false);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setWordWrap(false);
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setFrameShape(QFrame::StyledPanel);
    list->setAlternatingRowColors(false);
    // Double-click on a row (or Ctrl+I, below): where that file's lines sit.
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { openInsights(index.row()); });
    // A right click (or the menu key) offers the same, and the file's path.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
        const QModelIndex index = list->indexAt(at);
        const int row = index.isValid() ? index.row() : list->currentIndex().row();
        if (QMenu *menu = rowMenu(row))
            menu->popup(list->viewport()->mapToGlobal(at));
    });
    // A note at the foot of the list (over it, so that no designed control
    // moves) when the folder holds projects in XML or binary format.
    m_otherNotice = new QLabel(list->viewport());
    m_otherNotice->setObjectName(QStringLiteral("otherFormatsNotice"));
    m_otherNotice->setWordWrap(true);
    m_otherNotice->setTextFormat(Qt::RichText);
    m_otherNotice->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_otherNotice->setAutoFillBackground(true);
    m_otherNotice->setBackgroundRole(QPalette::ToolTipBase);
    m_otherNotice->setForegroundRole(QPalette::ToolTipText);
    m_otherNotice->setFrameShape(QFrame::Box);
    m_otherNotice->setMargin(6);
    m_otherNotice->setFocusPolicy(Qt::NoFocus);
    m_otherNotice->hide();
    connect(m_otherNotice, &QLabel::linkActivated, this, [this] { openOtherFormats(); });
    list->viewport()->installEventFilter(new NoticePlacer(this, [this] { placeOtherFormatsNotice(); }));

    auto *summary = new QLabel;
    // Black as designed; the palette's text colour on a dark window.
    Appearance::keepReadable(summary, Qt::black);
    m_lblSummary = addControl(summary, "lblSummary", QRect(20, 490, 760, 80), AnchorLeft | AnchorRight | AnchorBottom);
    summary->setText(counting::kReadySummary);
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText);
    summary->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    summary->setTextInteractionFlags(Qt::NoTextInteraction);
    applyCommonDesign(summary, true);
    summary->setFocusPolicy(Qt::NoFocus);
}

void WinMain::AddKeyboardShortcuts()
{
    // Every control is a click-focus control by design, so the window's
    // own keys are the keyboard's way in.
    // The default button: Return and Enter press it while it is enabled.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter})
        addButtonShortcut(QKeySequence(key), m_btnAnalyze);
    addButtonShortcut(MainMenuBar::keySequenceFor(m_flavor.commandShortcut(QLatin1Char('O'))), m_btnSelectFolder);
    addButtonShortcut(MainMenuBar::keySequenceFor(m_flavor.commandShortcut(QLatin1Char('S'))), m_btnSaveResults);
    addWindowShortcut(QKeySequence(Qt::Key_Escape), [this] { stopAnalysis(); });
    addWindowShortcut(MainMenuBar::keySequenceFor(m_flavor.commandShortcut(QLatin1Char('I'))), [this] {
        const QModelIndex current = m_lstResults->currentIndex();
        openInsights(current.isValid() ? current.row() : m_results->lastRowIndex());
    });
    addWindowShortcut(historyKeys(), [this] { openHistory(); });
    addWindowShortcut(otherFormatsKeys(), [this] { openOtherFormats(); });
}

void WinMain::DescribeControls()
{
    const QString open = m_flavor.commandShortcut(QLatin1Char('O'));
    const QString save = m_flavor.commandShortcut(QLatin1Char('S'));
    m_btnSelectFolder->setAccessibleDescription(
        QStringLiteral("Choose the project folder to count. Shortcut: %1").arg(open));
    m_txtSelectedPath->setAccessibleName(QStringLiteral("Project folder"));
    m_txtSelectedPath->setAccessibleDescription(QStringLiteral("The folder chosen for counting. Choose it with %1").arg(open));
    m_btnAnalyze->setAccessibleDescription(QStringLiteral(
        "Count the lines of every project file in the chosen folder. Shortcut: Return; Esc stops a running analysis"));
    m_btnSaveResults->setAccessibleDescription(QStringLiteral("Save the results as a text report. Shortcut: %1").arg(save));
    m_progressBar->setAccessibleName(QStringLiteral("Analysis progress"));
    m_progressBar->setAccessibleDescription(QStringLiteral("Share of the project files counted. Esc stops the analysis"));
    m_lstResults->setAccessibleName(QStringLiteral("Results"));
    m_lstResults->setAccessibleDescription(QStringLiteral(
        "Code, comment and total lines of each project file, then the TOTAL row. Each file row describes its path "
        "in the folder"));
    // The summary's name stays its text, so a change of text is announced.
    m_lblSummary->setAccessibleDescription(QStringLiteral("Summary of the analysis"));
}

void WinMain::Event_Opening()
{
    m_results->removeAllRows();
    // The Edit menu stays hidden from here on; its items still exist.
    if (QMenu *edit = EditMenu())
        edit->menuAction()->setVisible(false);
}

QMenuBar *WinMain::currentMenuBar() const
{
    // menuWidget(), unlike menuBar(), never creates a bar.
    return qobject_cast<QMenuBar *>(menuWidget());
}

QMenu *WinMain::menuNamed(const char *name) const
{
    QMenuBar *bar = currentMenuBar();
    return bar ? bar->findChild<QMenu *>(QString::fromLatin1(name)) : nullptr;
}

QAction *WinMain::itemNamed(const char *name) const
{
    QMenuBar *bar = currentMenuBar();
    return bar ? bar->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
}

QMenu *WinMain::FileMenu() const { return menuNamed("FileMenu"); }
QAction *WinMain::FileQuit() const
{
    QAction *item = itemNamed("FileQuit");
    return item && item->menuRole() == QAction::QuitRole ? item : nullptr;
}
QMenu *WinMain::EditMenu() const { return menuNamed("EditMenu"); }
QAction *WinMain::EditUndo() const { return itemNamed("EditUndo"); }
QAction *WinMain::EditSeparator1() const { return itemNamed("EditSeparator1"); }
QAction *WinMain::EditCut() const { return itemNamed("EditCut"); }
QAction *WinMain::EditCopy() const { return itemNamed("EditCopy"); }
QAction *WinMain::EditPaste() const { return itemNamed("EditPaste"); }
QAction *WinMain::EditClear() const { return itemNamed("EditClear"); }
QAction *WinMain::EditSeparator2() const { return itemNamed("EditSeparator2"); }
QAction *WinMain::EditSelectAll() const { return itemNamed("EditSelectAll"); }
QMenu *WinMain::HelpMenu() const { return menuNamed("HelpMenu"); }
QAction *WinMain::HelpAbout() const { return itemNamed("HelpAbout"); }
QAction *WinMain::HelpLicenseAgreement() const { return itemNamed("HelpLicenseAgreement"); }

void WinMain::AddMenuHandlers()
{
    addMenuHandler(QStringLiteral("HelpAbout"), [this] { return _HelpAbout_Action(); });
    addMenuHandler(QStringLiteral("HelpLicenseAgreement"), [this] { return _HelpLicenseAgreement_Action(); });
}

namespace {
// Shows a window as an ordinary window in front of the others.
void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

bool WinMain::_HelpAbout_Action()
{
    bringForward(winAbout());
    return true;
}

bool WinMain::_HelpLicenseAgreement_Action()
{
    bringForward(winLicense());
    return true;
}

void WinMain::Event_Closing()
{
    if (m_pacer)
        m_pacer->stop();
    QCoreApplication::quit();
}

void WinMain::closeEvent(QCloseEvent *event)
{
    Event_Closing();
    event->accept();
}

void WinMain::btnSelectFolder_Pressed()
{
    const QString chosen = dialogs().chooseFolder(QStringLiteral("Select XOJO Project Directory"),
                                                  QStringLiteral("Choose the folder containing your XOJO project files:"));
    // The dialog had no parent; hand the keyboard back to this window so
    // Return goes straight to "Analyze Code".
    activateWindow();
    if (chosen.isEmpty()) {
        m_selectedFolder.reset();
        return;
    }
    m_selectedFolder = counting::pathFromDisplay(QFileInfo(chosen).absoluteFilePath());
    m_txtSelectedPath->setText(counting::nativePath(*m_selectedFolder));
    m_btnAnalyze->setEnabled(true);
    m_lblSummary->setText(counting::kFolderChosenSummary);
}

void WinMain::stopAnalysis()
{
    if (!m_running || !m_pacer)
        return;
    m_stopRequested = true;
    m_pacer->stop();
}

void WinMain::btnAnalyze_Pressed()
{
    AnalyzeProject();
}

void WinMain::btnSaveResults_Pressed()
{
    SaveResultsToFile();
    // The dialog and message box had no parent; the keyboard comes back here.
    activateWindow();
}

QString WinMain::PadRight(const QString &text, qint64 width) const
{
    return report::qtext(report::PadRight(counting::bytesOf(text), width));
}

QString WinMain::RepeatChar(const QString &text, qint64 count) const
{
    return report::qtext(report::RepeatChar(counting::bytesOf(text), count));
}

void WinMain::SaveResultsToFile()
{
    if (m_results->lastRowIndex() < 0) {
        dialogs().showMessage(report::kNoResultsMessage);
        return;
    }
    const QString chosen = dialogs().chooseSaveFile(report::kSaveDialogTitle, report::kSuggestedFileName,
                                                    FileTypeGroup1::Text().toText());
    if (chosen.isEmpty())
        return;

    // The report shows the rows with the folder and summary of the run that
    // made them; choosing another folder since changes neither. They are
    // taken now: the event loop runs while the file is written, and nothing
    // done meanwhile (a new analysis, say) can change what goes into it.
    report::ReportInput input;
    const qsizetype rowCount = m_results->totalRows();
    input.rows.reserve(static_cast<std::size_t>(rowCount));
    for (qsizetype i = 0; i < rowCount; ++i)
        input.rows.push_back(m_results->row(i));
    input.summary = counting::bytesOf(m_reportSummary);
    input.projectFolder = m_reportFolder;
    input.generated = report::generatedText(QDateTime::currentDateTime()).toStdString();
    input.lineTerminator = m_flavor.lineTerminator.toStdString();

    QPointer<WinMain> self(this);
    UiPacer pacer([self] {
        if (self)
            self->m_results->flush();
    });
    const std::filesystem::path target = counting::pathFromDisplay(chosen);
    const report::SaveOutcome outcome = report::saveReport(target, input, &pacer);
    switch (outcome.status) {
    case report::SaveOutcome::Status::Saved:
        dialogs().showMessage(
            report::savedMessage(counting::visibleText(counting::nativePath(target)), m_flavor.lineTerminator));
        return;
    case report::SaveOutcome::Status::Failed:
        dialogs().showMessage(
            report::saveErrorMessage(report::qtext(outcome.error), counting::visibleText(counting::nativePath(target)),
                                     m_flavor.lineTerminator));
        return;
    case report::SaveOutcome::Status::Cancelled:
        return;
    }
}

counting::ScanResult WinMain::GetXOJOFiles(const std::filesystem::path &folder)
{
    // During a run the files found are counted at once, while the walk goes on.
    if (m_counter)
        return m_counter->addFolder(folder, m_pacer);
    return counting::findProjectFiles(folder, m_pacer);
}

bool WinMain::AnalyzeFile(const ProjectFile &file, std::int64_t &codeTotal, std::int64_t &commentTotal,
                          std::int64_t &lineTotal)
{
    const std::size_t index = m_nextFile++; // files come in list order, each once
    // Files are read ahead on worker threads; outcomes arrive in list order.
    const FileOutcome outcome = m_counter ? m_counter->next(m_pacer) : counting::countEntry(file, m_pacer);
    switch (outcome.status) {
    case FileOutcome::Status::Cancelled:
        return false;
    case FileOutcome::Status::Vanished:
        return true;
    case FileOutcome::Status::Failed:
        m_results->appendRow(counting::errorRow(file.name, file.relativePath));
        break;
    case FileOutcome::Status::Counted:
        codeTotal += outcome.counts.code;
        commentTotal += outcome.counts.comment;
        lineTotal += outcome.counts.total();
        m_results->appendRow(
            counting::countRow(file.name, outcome.counts, file.relativePath));
        break;
    }
    if (m_run) {
        // The results as the command line builds them, one file at a time.
        const std::size_t rows = m_run->files.size();
        report::addOutcome(*m_run, 0, file, outcome);
        if (m_run->files.size() > rows)
            m_rowFile.push_back(index);
        if (outcome.manifest)
            m_manifestsMet.push_back({0, file.relativePath, outcome.manifest});
    }
    return true;
}

std::shared_ptr<const report::RunResults> WinMain::lastRun() const
{
    return m_running ? nullptr : m_run;
}

WinInsights *WinMain::openInsights(int row)
{
    const auto run = lastRun();
    if (!run || row < 0 || row > m_results->lastRowIndex())
        return nullptr;
    std::optional<std::size_t> file;
    if (std::size_t(row) < run->files.size())
        file = std::size_t(row);
    else if (row != m_results->lastRowIndex() || run->files.size() + 2 != std::size_t(m_results->totalRows()))
        return nullptr; // the separator row
    // The structure is read the first time Insights is asked for; a window
    // opened meanwhile shows it once it is read.
    auto *window = m_structuredRun
        ? new WinInsights(InsightsData{m_structuredRun, m_structuredCopies, m_structuredOwners, {}}, file, this)
        : new WinInsights(InsightsData{run, nullptr, nullptr, {}}, file, this, true);
    if (!m_structuredRun) {
        m_waitingInsights.emplace_back(window);
        readStructure();
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void WinMain::readStructure()
{
    if (m_structureStop || !m_run)
        return; // being read already
    m_structureStop = std::make_shared<std::atomic<bool>>(false);
    // The job owns copies of what it reads; the results reach this window
    // on its own thread, and only while it lives and wants them.
    QPointer<WinMain> self(this);
    auto job = [self, stop = m_structureStop, run = std::shared_ptr<const report::RunResults>(m_run),
                files = m_runFiles, rows = m_rowFile, manifests = m_manifestsMet] {
        InsightsData structured;
        try {
            struct StopPacer final : Pacer {
                const std::atomic<bool> *stop;
                bool tick() override { return !stop->load(); }
            } pacer;
            pacer.stop = stop.get();
            counting::OrderedCounter counter(files, 0, counting::CountDetail{counting::StructureDetail::Copies, false});
            std::vector<counting::FileOutcome> outcomes;
            outcomes.reserve(files.size());
            for (std::size_t i = 0; i < files.size() && !stop->load(); ++i)
                outcomes.push_back(counter.next(&pacer));
            if (stop->load())
                return;
            auto copy = std::make_shared<report::RunResults>(*run);
            for (std::size_t r = 0; r < copy->files.size() && r < rows.size(); ++r) {
                const std::size_t at = rows[r];
                if (at < outcomes.size() && outcomes[at].status == counting::FileOutcome::Status::Counted)
                    copy->files[r].structure = outcomes[at].structure;
            }
            report::qualifyOwners(*copy, manifests);
            // The copies and the owners too: all that could hold up the window.
            auto copies = std::make_shared<const report::Duplicates>(report::findDuplicates(*copy));
            structured.owners =
                std::make_shared<const std::vector<report::OwnerEntry>>(report::ownerTable(*copy, copies.get()));
            structured.copies = std::move(copies);
            structured.results = std::move(copy);
        } catch (const std::bad_alloc &) {
            structured = InsightsData{{}, {}, {}, QStringLiteral("not enough memory")};
        } catch (const std::exception &e) {
            structured = InsightsData{{}, {}, {}, QString::fromUtf8(e.what())};
        } catch (...) {
            structured = InsightsData{{}, {}, {}, QStringLiteral("an unexpected failure")};
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, stop, structured]() mutable {
                if (!self)
                    return;
                // Without it, Insights shows the lines and says why.
                if (!structured.results)
                    structured.results = self->m_run;
                self->structureRead(stop, std::move(structured));
            },
            Qt::QueuedConnection);
    };
    m_structureThread = QThread::create(std::move(job));
    connect(m_structureThread, &QThread::finished, m_structureThread, &QObject::deleteLater);
    m_structureThread->start();
}

void WinMain::structureRead(const std::shared_ptr<std::atomic<bool>> &stop, InsightsData structured)
{
    if (stop != m_structureStop || stop->load())
        return; // a reading of an earlier run
    m_structuredRun = structured.results;
    m_structuredCopies = structured.copies;
    m_structuredOwners = structured.owners;
    for (const QPointer<WinInsights> &w : m_waitingInsights) {
        if (w)
            w->setResults(structured);
    }
    m_waitingInsights.clear();
}

QKeySequence WinMain::historyKeys()
{
#if defined(Q_OS_MACOS)
    return QKeySequence(Qt::META | Qt::Key_H);
#else
    return QKeySequence(Qt::CTRL | Qt::Key_H);
#endif
}

WinHistory *WinMain::openHistory()
{
    const std::optional<std::filesystem::path> folder =
        m_reportFolder ? m_reportFolder : m_selectedFolder;
    if (!folder) {
        dialogs().showMessage(QStringLiteral("Select a project folder first: its history is read from the git "
                                             "repository it lies in."));
        return nullptr;
    }
    // Whether the folder is in a repository at all is found out by the
    // window's reader: this thread never waits on git.
    auto *window = new WinHistory(*folder, this);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QKeySequence WinMain::otherFormatsKeys()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
}

WinOtherFormats *WinMain::openOtherFormats()
{
    if (m_running || m_otherFormatFiles.empty() || !m_reportFolder)
        return nullptr;
    auto *window = new WinOtherFormats(*m_reportFolder, m_otherFormatFiles, this);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void WinMain::showOtherFormatsNotice(const counting::OtherFormatTally &tally, bool listEmpty)
{
    m_otherFormatFiles = tally.leftOut;
    if (m_otherFormatFiles.empty()) {
        m_otherNotice->hide();
        return;
    }
    const std::size_t n = tally.files();
    const QString kinds = tally.xmlFiles && tally.binaryFiles ? QStringLiteral("XML and binary formats")
                          : tally.xmlFiles                    ? QStringLiteral("XML format")
                                                              : QStringLiteral("binary format");
    const QString files = n == 1 ? QStringLiteral("a project file") : QStringLiteral("%1 project files").arg(n);
    const QString keys = otherFormatsKeys().toString(QKeySequence::NativeText);
    const QString text = listEmpty
        ? QStringLiteral("This folder has no files in Xojo's text format, but it holds %1 in %2.").arg(files, kinds)
        : QStringLiteral("This folder also holds %1 in %2, not in this list.").arg(files, kinds);
    m_otherNotice->setText(QStringLiteral("%1 <a href=\"#other\">Show Other Formats…</a> (%2)")
                               .arg(text.toHtmlEscaped(), keys.toHtmlEscaped()));
    m_otherNotice->setAccessibleName(QStringLiteral("%1 Show them with %2.").arg(text, keys));
    placeOtherFormatsNotice();
    m_otherNotice->show();
    m_otherNotice->raise();
    Announce::nameChanged(m_otherNotice);
}

void WinMain::placeOtherFormatsNotice()
{
    if (!m_otherNotice)
        return;
    const QWidget *area = m_otherNotice->parentWidget();
    const int width = std::max(120, area->width() - 16);
    const int height = m_otherNotice->heightForWidth(width);
    m_otherNotice->setGeometry(8, std::max(0, area->height() - height - 8), width,
                               height > 0 ? height : m_otherNotice->sizeHint().height());
}

QMenu *WinMain::rowMenu(int row)
{
    const auto run = lastRun();
    const bool others = !m_running && !m_otherFormatFiles.empty();
    const auto menuOf = [this] {
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("rowMenu"));
        return menu;
    };
    const auto addOthers = [this, others](QMenu *menu) {
        if (!others)
            return;
        QAction *action = menu->addAction(QStringLiteral("Show Other Formats…"), this, [this] { openOtherFormats(); });
        action->setShortcut(otherFormatsKeys());
    };
    if (!run || row < 0 || row > m_results->lastRowIndex()) {
        // No row: the other formats, when the folder holds any.
        if (!others)
            return nullptr;
        QMenu *menu = menuOf();
        addOthers(menu);
        return menu;
    }
    const bool file = std::size_t(row) < run->files.size();
    const bool total = row == m_results->lastRowIndex() && run->files.size() + 2 == std::size_t(m_results->totalRows());
    if (!file && !total)
        return nullptr; // the separator row
    QMenu *menu = menuOf();
    QAction *insights = menu->addAction(QStringLiteral("Show Insights…"), this, [this, row] { openInsights(row); });
    insights->setShortcut(MainMenuBar::keySequenceFor(m_flavor.commandShortcut(QLatin1Char('I'))));
    QAction *history = menu->addAction(QStringLiteral("Show History…"), this, [this] { openHistory(); });
    history->setShortcut(historyKeys());
    addOthers(menu);
    if (file) {
        const report::FileEntry &f = run->files[std::size_t(row)];
        const std::filesystem::path path =
            std::filesystem::path(m_reportFolder.value_or(m_runFolder)) / counting::pathFromName(f.relativePath);
        const QString shown = counting::nativePath(path);
        menu->addAction(QStringLiteral("Copy Path"), this, [shown] { QGuiApplication::clipboard()->setText(shown); });
    }
    return menu;
}

void WinMain::AnalyzeProject()
{
    if (!m_selectedFolder || m_running)
        return;
    m_running = true;
    m_stopRequested = false;
    m_runFolder = *m_selectedFolder;
    UiPacer pacer([this] { m_results->flush(); }, m_pumpIntervalMs);
    m_pacer = &pacer;
    // Everything below may let the event loop run; the window may be closed
    // meanwhile, which stops the pacer and ends the run early, or Esc may
    // stop the run, which then ends with what it has counted.
    QPointer<WinMain> self(this);

    ReadCommandLine::DisableAllControls(this);
    if (!self)
        return;
    m_progressBar->show();
    m_progressBar->setRealValue(0);
    m_results->removeAllRows();
    m_run = std::make_shared<report::RunResults>();
    m_manifestsMet.clear();
    m_runFiles.clear();
    m_rowFile.clear();
    m_nextFile = 0;
    m_structuredRun.reset();
    m_structuredCopies.reset();
    m_structuredOwners.reset();
    m_otherFormatFiles.clear();
    m_otherNotice->hide();
    if (m_structureStop)
        m_structureStop->store(true); // a reading of the last run's structure is of no use now
    m_structureStop.reset();
    const std::string runFolder = counting::nameOfPath(std::filesystem::path(m_runFolder).make_preferred());
    m_run->folder = runFolder;

    // Lines only, as the command line counts them; manifests name the
    // module or class each file lies in, for Insights, which reads the rest
    // of the structure when it is first asked for.
    counting::ProjectRun projectRun(counting::CountDetail{std::nullopt, true});
    // The list holds the text format's files, as it always has; projects
    // in XML or binary format are only tallied here.
    projectRun.setOtherFormats(counting::ProjectRun::OtherFormats::Leave);
    m_counter = &projectRun;
    const ScanResult scan = GetXOJOFiles(m_runFolder);
    if (!self)
        return;
    projectRun.close();
    const std::vector<ProjectFile> &found = projectRun.files();
    if (scan.status == ScanResult::Status::Cancelled) {
        if (m_stopRequested)
            endRun(0, {}, true);
        else
            finishRun();
        return;
    }
    if (scan.status == ScanResult::Status::FolderError) {
        m_lblSummary->setText(report::qtext(counting::folderErrorSummary(scan.failedFolder, scan.reason)));
        ReadCommandLine::EnableAllControls(this);
        m_progressBar->hide();
        finishRun();
        dialogs().showMessage(report::qtext(
            counting::folderErrorMessage(scan.failedFolder, scan.reason, m_flavor.lineTerminator.toStdString())));
        return;
    }
    // The walk went through: the files in other formats it found are told of.
    showOtherFormatsNotice(projectRun.otherFormats(), found.empty());
    if (found.empty()) {
        m_lblSummary->setText(report::qtext(counting::kNoFilesSummary));
        ReadCommandLine::EnableAllControls(this);
        m_progressBar->hide();
        finishRun();
        return;
    }

    report::beginInput(*m_run, report::RunInput{runFolder, runFolder, false}, static_cast<std::int64_t>(found.size()));
    m_runFiles = found;
    counting::RunTotals totals;
    qint64 processed = 0;
    const auto fileCount = static_cast<double>(found.size());
    for (const ProjectFile &file : found) {
        if (pacer.stopped())
            break;
        const bool taken = AnalyzeFile(file, totals.code, totals.comment, totals.lines);
        if (!self)
            return;
        if (!taken)
            break;
        ++processed;
        m_progressBar->setRealValue(static_cast<double>(processed) / fileCount * 100.0);
        pacer.tick();
    }
    m_counter = nullptr;
    if (pacer.stopped() && !m_stopRequested) {
        // The window is closing.
        finishRun();
        return;
    }
    endRun(processed, totals, processed < static_cast<qint64>(found.size()));
}

void WinMain::endRun(qint64 processed, const counting::RunTotals &totals, bool stopped)
{
    // A stopped run keeps the rows it made; one stopped before its first
    // row leaves the list empty, with nothing to total.
    if (!stopped || m_results->totalRows() > 0) {
        m_results->appendRow(counting::separatorRow());
        m_results->appendRow(counting::totalRow(totals));
        if (m_run)
            m_run->totals = totals;
        m_results->flush();
        const int last = m_results->lastRowIndex();
        m_lstResults->selectRow(last);
        m_lstResults->scrollTo(m_results->index(last, 0));
    }
    const std::string eol = m_flavor.lineTerminator.toStdString();
    m_lblSummary->setText(report::qtext(stopped ? counting::stoppedSummary(processed, totals, eol)
                                                : counting::completedSummary(processed, totals, eol)));
    QPointer<WinMain> self(this);
    ReadCommandLine::EnableAllControls(this);
    if (!self)
        return;
    m_progressBar->hide();
    m_btnSaveResults->setEnabled(true);
    finishRun();
}

void WinMain::finishRun()
{
    m_results->flush();
    m_reportFolder = m_runFolder;
    m_reportSummary = m_lblSummary->text();
    // The summary's name is its text: screen readers hear how the run ended.
    Announce::nameChanged(m_lblSummary);
    m_pacer = nullptr;
    m_counter = nullptr;
    m_running = false;
    m_stopRequested = false;
    Q_EMIT analysisFinished();
}

WinMain *winMain()
{
    if (!g_winMain) {
        g_winMain = new WinMain();
        g_winMain->setAttribute(Qt::WA_DeleteOnClose, false);
        g_winMain->show();
        g_winMain->centreOnScreen();
    }
    return g_winMain;
}
