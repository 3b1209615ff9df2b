#pragma once
// Counts many files on several threads. The outcomes come back in the order
// of the input, so the result is exactly that of counting one file after
// the other; only the wall time differs.

#include "counting/FileCounter.h"
#include "counting/ProjectScanner.h"

#include <functional>
#include <vector>

namespace counting {

// threads 0 means one per processor core. onProgress, if given, is called on
// the calling thread from time to time (and once at the end) with the number
// of files done so far.
std::vector<FileOutcome> countFiles(const std::vector<ProjectFile> &files, unsigned threads = 0,
                                    const std::function<void(std::size_t done)> &onProgress = {});

} // namespace counting
