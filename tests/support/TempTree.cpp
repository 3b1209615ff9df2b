/*
 * Lays out files, folders and symbolic links under a temporary folder that goes away with the
 * object. Each path is joined onto the root, and parent folders are made as needed.
 */
#include "support/TempTree.h"

#include <QFile>

#include <fstream>

namespace fs = std::filesystem;

TempTree::TempTree() : m_dir(QDir::tempPath() + QStringLiteral("/tallywick-test-XXXXXX")) {}

fs::path TempTree::root() const
{
    return fs::path(m_dir.path().toStdString());
}

fs::path TempTree::path(const QString &relative) const
{
    // relative must be relative: an absolute path would replace the root under fs::path's
    // operator/.
    return root() / fs::path(relative.toStdString());
}

fs::path TempTree::write(const QString &relative, const QByteArray &bytes) const
{
    const fs::path p = path(relative);
    fs::create_directories(p.parent_path());
    // trunc replaces an existing file's contents, and binary writes the bytes unchanged on every
    // platform.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return p;
}

fs::path TempTree::mkdir(const QString &relative) const
{
    const fs::path p = path(relative);
    fs::create_directories(p);
    return p;
}

bool TempTree::link(const QString &target, const QString &relative) const
{
    // Error codes rather than exceptions, so a failed link yields false instead of throwing.
    std::error_code ec;
    const fs::path p = path(relative);
    fs::create_directories(p.parent_path(), ec);
    fs::create_symlink(fs::path(target.toStdString()), p, ec);
    return !ec;
}
