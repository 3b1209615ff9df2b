#pragma once
// A throw-away folder for one test, with helpers to lay out files in it.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>

class TempTree {
public:
    TempTree();

    bool isValid() const { return m_dir.isValid(); }
    std::filesystem::path root() const;
    QString rootPath() const { return m_dir.path(); }
    std::filesystem::path path(const QString &relative) const;

    // Writes bytes to a file, creating its folders; returns its path.
    std::filesystem::path write(const QString &relative, const QByteArray &bytes) const;
    std::filesystem::path mkdir(const QString &relative) const;
    // A symbolic link at relative pointing to target (taken as given).
    bool link(const QString &target, const QString &relative) const;

private:
    QTemporaryDir m_dir;
};
