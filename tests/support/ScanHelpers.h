#pragma once
// Small helpers for tests that look at the result of a project walk.

#include "core/walk/ProjectScanner.h"

#include <QStringList>

// The relative paths of the files a walk found, in walk order.
inline QStringList relativePaths(const counting::ScanResult &result)
{
    QStringList out;
    for (const auto &f : result.files)
        out << f.relativePath;
    return out;
}
