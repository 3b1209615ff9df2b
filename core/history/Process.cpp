#include "core/history/Process.h"

#include "core/walk/NativeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace counting {

namespace {

constexpr std::size_t kKeptErrorBytes = 64 * 1024;

} // namespace

#if !defined(_WIN32)

ProcessResult runProcess(const std::string &program, const std::vector<std::string> &args,
                         const std::optional<std::filesystem::path> &input,
                         const std::function<bool(std::string_view)> &output)
{
    ProcessResult result;
    int out[2];
    if (::pipe(out) != 0) {
        result.error = systemMessage(errno);
        return result;
    }
    char errorName[] = "/tmp/tallywick-stderr-XXXXXX";
    const int errorFd = ::mkstemp(errorName);
    if (errorFd >= 0)
        ::unlink(errorName);
    const int inFd = ::open(input ? input->c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
    if (inFd < 0) {
        result.error = systemMessage(errno);
        ::close(out[0]);
        ::close(out[1]);
        if (errorFd >= 0)
            ::close(errorFd);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(inFd);
    if (spawned != 0) {
        result.error = systemMessage(spawned);
        ::close(out[0]);
        if (errorFd >= 0)
            ::close(errorFd);
        return result;
    }
    result.started = true;
    std::vector<char> buffer(1 << 16);
    bool wanted = true;
    for (;;) {
        const ssize_t n = ::read(out[0], buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (wanted && !output(std::string_view(buffer.data(), std::size_t(n)))) {
            wanted = false;
            ::kill(pid, SIGTERM);
        }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (errorFd >= 0) {
        ::lseek(errorFd, 0, SEEK_SET);
        result.errorText.resize(kKeptErrorBytes);
        const ssize_t n = ::read(errorFd, result.errorText.data(), kKeptErrorBytes);
        result.errorText.resize(n > 0 ? std::size_t(n) : 0);
        ::close(errorFd);
    }
    return result;
}

#else

namespace {

std::wstring wide(const std::string &utf8)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

// One argument as CommandLineToArgvW reads it back.
void appendQuoted(std::wstring &line, const std::wstring &arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (std::size_t i = 0;; ++i) {
        std::size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++i;
            ++slashes;
        }
        if (i == arg.size()) {
            line.append(slashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"')
            line.append(slashes * 2 + 1, L'\\');
        else
            line.append(slashes, L'\\');
        line += arg[i];
    }
    line += L'"';
}

} // namespace

ProcessResult runProcess(const std::string &program, const std::vector<std::string> &args,
                         const std::optional<std::filesystem::path> &input,
                         const std::function<bool(std::string_view)> &output)
{
    ProcessResult result;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readOut = nullptr;
    HANDLE writeOut = nullptr;
    if (!::CreatePipe(&readOut, &writeOut, &inherit, 0)) {
        result.error = windowsMessage(::GetLastError());
        return result;
    }
    ::SetHandleInformation(readOut, HANDLE_FLAG_INHERIT, 0);
    HANDLE in = ::CreateFileW(input ? input->c_str() : L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    wchar_t tempFolder[MAX_PATH + 1];
    wchar_t errorName[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH, tempFolder);
    ::GetTempFileNameW(tempFolder, L"twe", 0, errorName);
    HANDLE err = ::CreateFileW(errorName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    std::wstring line;
    appendQuoted(line, wide(program));
    for (const std::string &a : args) {
        line += L' ';
        appendQuoted(line, wide(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = writeOut;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                          nullptr, &startup, &process);
    const DWORD startError = ::GetLastError();
    ::CloseHandle(writeOut);
    if (in != INVALID_HANDLE_VALUE)
        ::CloseHandle(in);
    if (!started) {
        result.error = windowsMessage(startError);
        ::CloseHandle(readOut);
        if (err != INVALID_HANDLE_VALUE)
            ::CloseHandle(err);
        return result;
    }
    result.started = true;
    std::vector<char> buffer(1 << 16);
    bool wanted = true;
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(readOut, buffer.data(), DWORD(buffer.size()), &n, nullptr) || n == 0)
            break;
        if (wanted && !output(std::string_view(buffer.data(), n))) {
            wanted = false;
            ::TerminateProcess(process.hProcess, 1);
        }
    }
    ::CloseHandle(readOut);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = int(code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    if (err != INVALID_HANDLE_VALUE) {
        ::SetFilePointer(err, 0, nullptr, FILE_BEGIN);
        result.errorText.resize(kKeptErrorBytes);
        DWORD n = 0;
        ::ReadFile(err, result.errorText.data(), DWORD(kKeptErrorBytes), &n, nullptr);
        result.errorText.resize(n);
        ::CloseHandle(err);
    }
    return result;
}

#endif

} // namespace counting
