#pragma once
// The History window: how a project's lines grew, commit by commit, as a
// chart of method code and the other lines, and its hotspots (members by
// changes times complexity) in a sortable table. Both are read from the
// project's git repository on a worker thread, the history first: the
// window shows each as soon as it is read, with the reading's progress.
// Esc while reading stops it and keeps what is read; Esc after closes the
// window.

#include "core/history/History.h"
#include "core/history/Hotspots.h"

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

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
    // True while the repository is being read.
    bool reading() const { return m_reading; }

    // Whether the folder lies in a git work tree: the window is worth opening.
    static bool inWorkTree(const std::filesystem::path &folder, QString &why);

Q_SIGNALS:
    void readingFinished();

private:
    void showHistory(const counting::History &history);
    void showHotspots(const counting::Hotspots &hotspots);
    void stopOrClose();

    HistoryChart *m_chart = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_picked = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_close = nullptr;
    bool m_reading = true;
    bool m_historyShown = false;
    QString m_summary; // what the status says of the history once it is shown
    std::shared_ptr<std::atomic<bool>> m_stop; // set when the window closes: git is stopped
    std::thread m_reader;
};
