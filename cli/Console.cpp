#include "cli/Console.h"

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

void useUtf8Console()
{
#if defined(_WIN32)
    ::SetConsoleOutputCP(CP_UTF8);
#endif
}

} // namespace cli
