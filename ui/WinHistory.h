#pragma once
// The History window: how a project's lines grew, commit by commit, as a
// chart of method code and the other lines, and its hotspots (members by
// changes times complexity) in a sortable table. Both are read from the
// project's git repository on a worker thread, the history first: the
// window shows each as soon as it is read, with the reading's progress.
// The window's own thread never waits on git: even whether the folder is in
// a repository at all is found out by the worker and said in the status.
// A list names the branches and tags; choosing one reads it instead of HEAD.
// Esc while reading stops it (git is killed at once) and keeps what is
// read; Esc after closes the window.

#include "core/history/History.h"
#include "core/history/Hotspots.h"

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

class QComboBox;
class QLabel;
class QTableWidget;
class QPushButton;

// The chart: stacked areas of method code and the other lines over the
// commits. Hovering or the arrow keys pick a commit; the picked commit's
// figures are its accessible description.
class HistoryChart final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget *parent = nullptr);
    void setPoints(std::vector<counting::HistoryPoint> points);
    const std::vector<counting::HistoryPoint> &points() const { return m_points; }
    int picked() const { return m_picked; }
    void pick(int index);
    // The picked commit's id, date and figures, for people.
    QString pickedText() const;

Q_SIGNALS:
    void pickedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor otherLinesColour() const;
    QRectF plotArea() const;
    std::int64_t maximum() const;

    std::vector<counting::HistoryPoint> m_points;
    int m_picked = -1;
};

class WinHistory final : public QWidget {
    Q_OBJECT
public:
    explicit WinHistory(std::filesystem::path folder, QWidget *parent = nullptr);
    ~WinHistory() override;

    HistoryChart *chart() const { return m_chart; }
    QLabel *status() const { return m_status; }
    QLabel *pickedCommit() const { return m_picked; }
    QTableWidget *hotspots() const { return m_table; }
    QComboBox *revisions() const { return m_revisions; }
    // True while the repository is being read.
    bool reading() const { return m_reading; }
    // Reads the revision (a branch, a tag or HEAD) afresh.
    void read(const QString &revision);

Q_SIGNALS:
    void readingFinished();

private:
    void showHistory(const counting::History &history);
    void showHotspots(const counting::Hotspots &hotspots);
    void showRevisions(const std::vector<std::string> &names);
    void showFailure(const QString &why);
    void stopOrClose();
    void stopReading();

    HistoryChart *m_chart = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_picked = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_close = nullptr;
    QComboBox *m_revisions = nullptr;
    std::filesystem::path m_folder;
    bool m_reading = false;
    bool m_historyShown = false;
    bool m_revisionsShown = false;
    QString m_summary; // what the status says of the history once it is shown
    std::shared_ptr<std::atomic<bool>> m_stop; // the reading's own: set, its git is killed
    std::vector<std::thread> m_readers;        // the current reading last; stopped ones end on their own
};
