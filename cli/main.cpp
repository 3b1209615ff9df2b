// tallywick-cli: the same counting as the Tallywick window, for scripts and CI.
//
//   tallywick-cli [options] FOLDER|FILE...
//
// Finds the project files under each FOLDER exactly as the window does, counts
// them (on all processor cores; the output is that of a one-by-one run) and
// prints the report in the layout of the saved report file, or as CSV, JSON
// or Markdown. This file only dispatches: the command line is read by
// cli/Arguments, a folder run is cli/FolderRun (the run itself, with
// exclusions, subtotals and comparisons, cli/Pipeline; the structure
// insights cli/InsightOptions), the git runs cli/HistoryRuns, a review of a
// change cli/ReviewRun, and the output goes out through cli/Output.
// Exit status: 0 every file counted; 1 some files or sub-folders could not
// be read (listed on standard error); 2 usage error, a folder that does not
// exist or cannot be listed, an earlier report that cannot be read, or
// output that cannot be written.

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/FolderRun.h"
#include "cli/HistoryRuns.h"
#include "cli/ReviewRun.h"
#include "cli/Terminal.h"

#include <cstdio>
#include <exception>
#include <new>

int main(int argc, char **argv)
{
    // The last catch: nothing ends the program without a word. Running out
    // of memory ends the run with a message, and nothing half-written: a
    // report file is replaced only once it is complete.
    try {
        const cli::ClosedStreams closed = cli::reserveClosedStreams();
        cli::useUtf8Console();
        cli::Options opt;
        if (const auto exitCode = cli::readCommandLine(cli::systemArguments(argc, argv), opt))
            return *exitCode;
        if (opt.history)
            return cli::runHistory(opt, closed);
        if (opt.insight.hotspots)
            return cli::runHotspots(opt, closed);
        if (opt.review)
            return cli::runReview(opt, closed);
        return cli::runFolders(opt, closed);
    } catch (const std::bad_alloc &) {
        std::fputs("tallywick-cli: not enough memory\n", stderr);
        return cli::kExitUsage;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tallywick-cli: %s\n", cli::shown(e.what()).c_str());
        return cli::kExitUsage;
    } catch (...) {
        std::fputs("tallywick-cli: an unexpected failure ended the run\n", stderr);
        return cli::kExitUsage;
    }
}
