#pragma once
// Small helpers for tests that look at the result of a project walk.

#include "core/walk/ProjectScanner.h"
#include "ui/QtText.h"

#include <QStringList>

// The relative paths of the files a walk found, in walk order.
inline QStringList relativePaths(const counting::ScanResult &result)
{
    QStringList out;
    for (const auto &f : result.files)
        out << counting::nameFromBytes(f.relativePath);
    return out;
}

// Text from the core (names and messages as the system's bytes or UTF-8),
// for comparing with Qt strings.
inline QString shown(const std::string &text)
{
    return counting::nameFromBytes(text);
}
