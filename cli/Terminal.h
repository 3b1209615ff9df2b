#pragma once
// What the command line says on its terminal and how it ends: texts for
// standard error with control characters made visible, usage errors, the
// progress line, the exit codes, and the standard streams it was started
// without.

#include <string>
#include <string_view>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitUnreadableFiles = 1;
inline constexpr int kExitUsage = 2;

// A text for standard error: control characters in names made visible, so
// no name can split a message or reach the terminal as an escape sequence.
// A byte that is not UTF-8 shows as U+FFFD.
std::string shown(std::string_view text);
// Says what is wrong with the command line; gives kExitUsage.
int usageError(const std::string &message);
bool stderrIsTerminal();

// One line of progress on standard error, redrawn in place, when enabled.
class Progress {
public:
    explicit Progress(bool enabled) : m_enabled(enabled) {}
    void show(const std::string &text);
    void clear();

private:
    bool m_enabled;
    bool m_shown = false;
};

// Standard streams the program was started without. Each gets /dev/null so
// that no file opened later takes its number and receives the report.
struct ClosedStreams {
    bool output = false;
    bool error = false;
};
ClosedStreams reserveClosedStreams();

} // namespace cli
