// A child for the process tests, plain C++ on every system:
//   process_child echo        copies standard input to standard output,
//                             writes "child says no" to standard error, exits 3
//   process_child hang FILE   writes its process id to FILE, then waits for ever
//   process_child spawn FILE  starts "process_child hang FILE" and waits for it

#include "core/history/Process.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

long processId()
{
#if defined(_WIN32)
    return long(::GetCurrentProcessId());
#else
    return long(::getpid());
#endif
}

std::string thisProgram()
{
#if defined(_WIN32)
    wchar_t buffer[32768];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, 32768);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), s.data(), size, nullptr, nullptr);
    return s;
#else
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
#endif
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo") {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            std::fwrite(buffer, 1, n, stdout);
        std::fflush(stdout);
        std::fputs("child says no", stderr);
        return 3;
    }
    if (mode == "hang" && argc > 2) {
        {
            std::ofstream(argv[2]) << processId() << "\n";
        }
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "spawn" && argc > 2) {
#if defined(_WIN32)
        // A job of its own nests in the parent's: ending that ends this too.
        counting::ProcessRequest r;
        r.program = thisProgram();
        r.args = {"hang", argv[2]};
        r.output = [](std::string_view) { return true; };
        counting::runProcess(r);
#else
        // As git starts its helpers: in its own process group.
        const std::string self = thisProgram();
        if (::fork() == 0) {
            ::execl(self.c_str(), self.c_str(), "hang", argv[2], static_cast<char *>(nullptr));
            ::_exit(127);
        }
        for (;;)
            ::pause();
#endif
        return 0;
    }
    return 64;
}
