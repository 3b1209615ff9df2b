/*
 * Writes the command line's messages to standard error, passing every text through shown so a name
 * cannot split a message or send escape sequences. It also redraws a single progress line in
 * place, and at start fills any closed standard stream with /dev/null so a later file cannot take
 * its number.
 */
#include "cli/Terminal.h"

#include "output/Text.h"

#include <cstdio>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace cli {

std::string shown(std::string_view text)
{
    return report::readable(report::visibleText(text));
}

int usageError(const std::string &message)
{
    // The message goes to standard error; the caller returns the kExitUsage this gives as the exit
    // status.
    std::fprintf(stderr, "tallywick-cli: %s\nTry 'tallywick-cli --help' for more information.\n",
                 shown(message).c_str());
    return kExitUsage;
}

bool stderrIsTerminal()
{
#if !defined(_WIN32)
    return ::isatty(2) == 1;
#elif defined(_WIN32)
    return ::_isatty(2) != 0;
#else
    return false;
#endif
}

void Progress::show(const std::string &text)
{
    if (!m_enabled)
        return;
    // \r goes back to the line's start and \033[K erases to its end, so a shorter text leaves no
    // tail of the one before it.
    std::fprintf(stderr, "\r\033[K%s", shown(text).c_str());
    std::fflush(stderr);
    m_shown = true;
}

void Progress::clear()
{
    // Erases only after something was drawn, so clear on a disabled or unused progress line writes
    // nothing.
    if (m_shown)
        std::fputs("\r\033[K", stderr);
    m_shown = false;
}

ClosedStreams reserveClosedStreams()
{
    ClosedStreams closed;
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails only for a number that is not open; an open stream is left alone. A closed
        // standard input is not recorded, since only output and error are reported.
        if (::fcntl(fd, F_GETFD) != -1)
            continue;
        (fd == 1 ? closed.output : closed.error) = (fd != 0);
        // open returns the lowest free number, so with the lower streams already open it normally
        // gets fd itself; otherwise the descriptor is copied onto fd and the spare is closed.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
#endif
    return closed;
}

} // namespace cli
