/*
 * Gives the program its arguments and console in UTF-8. On Windows it re-reads the wide command
 * line and converts each argument, and switches the console's output code page to UTF-8, putting
 * the earlier page back at exit. On other systems argv is taken as it is and the console is left
 * alone.
 */
#include "cli/Console.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace cli {

std::vector<std::string> systemArguments(int argc, char **argv)
{
#if defined(_WIN32)
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    int count = 0;
    LPWSTR *wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return args;
    for (int i = 1; i < count; ++i) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // n counts the terminating null, so the string is sized n - 1. A failed conversion (n of
        // 0) keeps an empty argument in its place.
        std::string arg(n > 0 ? std::size_t(n - 1) : 0, '\0');
        if (n > 1)
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    ::LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
#endif
}

#if defined(_WIN32)
namespace {
UINT g_earlierCodePage = 0;
void restoreConsole()
{
    if (g_earlierCodePage != 0)
        ::SetConsoleOutputCP(g_earlierCodePage);
}
} // namespace
#endif

void useUtf8Console()
{
#if defined(_WIN32)
    // The console is the user's: its code page is given back at the end.
    g_earlierCodePage = ::GetConsoleOutputCP();
    // The restore is registered only when the page was actually changed. A page of 0 or one
    // already UTF-8 leaves the console as it was.
    if (g_earlierCodePage != 0 && g_earlierCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
        std::atexit(restoreConsole);
#endif
}

} // namespace cli
