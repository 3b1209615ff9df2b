#pragma once
// The Other Formats window: the projects and items of the folder kept in
// Xojo's XML or binary format, which the main list (the text format's
// files) leaves out. Each file is read on a worker thread and its items
// counted as the text format would hold them: a row per item with its
// code, comment and total lines and a note (encrypted, estimated layout,
// unreadable), a TOTAL row, and Insights for any row or for them all.

#include "ui/WinInsights.h"

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

class WinOtherFormats final : public QWidget {
    Q_OBJECT
public:
    // files: the files in XML or binary format, by their paths from folder.
    WinOtherFormats(std::filesystem::path folder, std::vector<std::string> files, QWidget *parent = nullptr);
    ~WinOtherFormats() override;

    QLabel *status() const { return m_status; }
    QTableWidget *table() const { return m_table; }
    QPushButton *insightsButton() const { return m_insights; }
    // True while the files are being read.
    bool reading() const { return m_reading; }
    // Insights for a row of the table (the TOTAL row: every item); null
    // while reading or for a row that has none.
    WinInsights *openInsights(int row);

Q_SIGNALS:
    void readingFinished();

private:
    void showRead(InsightsData data, const QString &summary);

    std::filesystem::path m_folder;
    std::vector<std::string> m_files;
    QLabel *m_status = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_insights = nullptr;
    QPushButton *m_close = nullptr;
    InsightsData m_data;
    bool m_reading = true;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::thread m_reader;
};
