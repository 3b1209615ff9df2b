/*
 * Runs an external program with arguments and an optional environment, feeds it the request's
 * input on standard input, hands each chunk of its standard output to a callback, and keeps up to
 * 64 KiB of its standard error. On POSIX it is spawned into its own process group and one thread
 * multiplexes the three pipes with poll, checking the stop flag every 15 ms. On Windows it runs
 * inside a job object while three threads move the data and the calling thread waits on the
 * process. On a stop, or when the callback declines more output or throws, the whole group or job
 * is killed and the child is reaped. Only then is any exception from the callback rethrown.
 * findProgram searches PATH, absolute folders only, and currentEnvironment copies the caller's
 * environment as NAME=value strings.
 */
#include "core/history/Process.h"

#include "core/walk/NativeFiles.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace counting {

namespace {

// Cap on the standard error text kept, so a program that writes endless errors cannot grow memory
// without bound.
constexpr std::size_t kKeptErrorBytes = 64 * 1024;
// How often a stop is looked for while the program runs.
constexpr int kStopLookMs = 15;

// Appends only up to the cap, and a chunk crossing it is cut: with 65,000 bytes kept and 1,000
// arriving, only 536 are kept.
void keepErrorText(std::string &kept, const char *bytes, std::size_t n)
{
    if (kept.size() < kKeptErrorBytes)
        kept.append(bytes, std::min(n, kKeptErrorBytes - kept.size()));
}

} // namespace

#if !defined(_WIN32)

namespace {

// Close-on-exec keeps these pipe ends out of the child. Only the dup2'd copies survive as
// descriptors 0, 1 and 2, so end of file shows up once the child and its descendants close them.
// On macOS the flags are set after pipe(), so not atomically.
bool closeOnExecPipe(int fds[2])
{
#if defined(__APPLE__)
    if (::pipe(fds) != 0)
        return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
#else
    return ::pipe2(fds, O_CLOEXEC) == 0;
#endif
}

// Resetting to -1 makes a second call harmless and lets the loops below treat -1 as a closed pipe.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The program and everything it started (its process group).
void killGroup(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

} // namespace

ProcessResult runProcess(const ProcessRequest &request)
{
    ProcessResult result;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // If any pipe fails, the ends that did open are closed and started stays false.
    if (!closeOnExecPipe(in) || !closeOnExecPipe(out) || !closeOnExecPipe(err)) {
        result.error = systemMessage(errno);
        for (int *p : {in, out, err}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the read end of the input pipe and writes to the write ends of the output
    // and error pipes.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so a stop reaches whatever it started; signals
    // as a new program expects them.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the group id equal to the child's pid, which is what killGroup's -pid relies
    // on.
    posix_spawnattr_setpgroup(&attributes, 0);
    // An empty mask and a default SIGPIPE mean the caller's blocked or ignored signals do not
    // carry over. A child writing to a closed pipe then ends as programs usually do.
    sigset_t none, defaults;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    // argv points into these strings, so they must outlive posix_spawn. argv[0] is the program
    // path itself.
    std::vector<std::string> all{request.program};
    all.insert(all.end(), request.args.begin(), request.args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = request.environment ? *request.environment : std::vector<std::string>();
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, request.program.c_str(), &actions, &attributes, argv.data(),
                                      request.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent drops the child's ends right away, otherwise reading the output pipes would never
    // see end of file.
    closeFd(in[0]);
    closeFd(out[1]);
    closeFd(err[1]);
    if (spawned != 0) {
        result.error = systemMessage(spawned);
        closeFd(in[1]);
        closeFd(out[0]);
        closeFd(err[0]);
        return result;
    }
    result.started = true;

    std::size_t written = 0;
    // Empty input closes standard input at once, so a child reading it gets end of file. Otherwise
    // the write end is non-blocking so a full pipe never holds up reading the outputs.
    if (request.input.empty())
        closeFd(in[1]);
    else
        ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
    std::vector<char> buffer(1 << 16);
    bool wanted = true;
    std::exception_ptr thrown;
    // Ends when both output pipes reach end of file; input not yet written by then is dropped when
    // in[1] is closed below.
    while (out[0] >= 0 || err[0] >= 0) {
        if (request.stop && request.stop->load()) {
            result.stopped = true;
            break;
        }
        pollfd fds[3];
        nfds_t n = 0;
        for (int fd : {out[0], err[0]}) {
            if (fd >= 0)
                fds[n++] = pollfd{fd, POLLIN, 0};
        }
        if (in[1] >= 0)
            fds[n++] = pollfd{in[1], POLLOUT, 0};
        // The timeout bounds how long a stop flag can go unnoticed.
        const int ready = ::poll(fds, n, kStopLookMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in[1]) {
                const PipeSignalBlock noPipeSignal;
                const ssize_t w = ::write(in[1], request.input.data() + written, request.input.size() - written);
                if (w > 0)
                    written += std::size_t(w);
                // A hard write error, such as the child having closed its input, abandons the rest
                // of the input. Finishing it also closes the pipe so the child sees end of file.
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == request.input.size())
                    closeFd(in[1]);
                continue;
            }
            const ssize_t r = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (r < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // Zero bytes is end of file; any other read error also closes that pipe.
            if (r <= 0) {
                closeFd(fds[i].fd == out[0] ? out[0] : err[0]);
                continue;
            }
            if (fds[i].fd == err[0]) {
                keepErrorText(result.errorText, buffer.data(), std::size_t(r));
            } else if (wanted) {
                try {
                    wanted = request.output(std::string_view(buffer.data(), std::size_t(r)));
                } catch (...) {
                    thrown = std::current_exception();
                    wanted = false;
                }
                if (!wanted)
                    result.stopped = true;
            }
        }
        if (result.stopped)
            break;
    }
    closeFd(in[1]);
    closeFd(out[0]);
    closeFd(err[0]);
    // Only a stop kills. Otherwise both outputs are closed and the child is simply waited for.
    if (result.stopped)
        killGroup(pid);
    int status = 0;
    for (;;) {
        // After a kill the wait blocks. Otherwise WNOHANG lets a stop still be honoured while a
        // child that closed its outputs keeps running.
        const pid_t done = ::waitpid(pid, &status, result.stopped ? 0 : WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            break;
        if (done == 0) {
            // Its output is closed but it has not ended: wait, and kill it on a stop.
            if (request.stop && request.stop->load()) {
                result.stopped = true;
                killGroup(pid);
                continue;
            }
            ::poll(nullptr, 0, kStopLookMs);
        }
    }
    // A child ended by a signal, including the kill above, gets -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Rethrown only after the pipes are closed and the child is reaped, so neither descriptors nor
    // a zombie are left behind.
    if (thrown)
        std::rethrow_exception(thrown);
    return result;
}

std::optional<std::string> findProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    const std::string folders(path);
    // The <= lets a trailing colon produce a final empty entry: "/usr/bin:" gives "/usr/bin" and
    // "", and the empty one is skipped.
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(at, end - at);
        at = end + 1;
        // An empty or relative entry means the current folder: never searched.
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        struct stat st {};
        // Only a regular file the caller may execute counts; the first such match in PATH order
        // wins.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> all;
    // environ is read directly, so the copy reflects the environment at the moment of the call.
    for (char **e = environ; e && *e; ++e)
        all.emplace_back(*e);
    return all;
}

#else

namespace {

// The first call only measures; an empty string gives n = 0 and an empty result.
std::wstring wide(const std::string &utf8)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring w(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring &w)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// One argument as CommandLineToArgvW reads it back.
void appendQuoted(std::wstring &line, const std::wstring &arg)
{
    // A plain argument goes unquoted. An empty one must be quoted, or it would vanish from the
    // command line.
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

// Owns one handle and cannot be copied, so every early return and every exception closes it
// exactly once.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { close(); }
    void close()
    {
        if (h && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
        h = nullptr;
    }
};

} // namespace

ProcessResult runProcess(const ProcessRequest &request)
{
    ProcessResult result;
    // Created inheritable, then the parent's ends are made non-inheritable, so only the child's
    // ends can pass to it.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!::CreatePipe(&inRead.h, &inWrite.h, &inherit, 0) || !::CreatePipe(&outRead.h, &outWrite.h, &inherit, 0)
        || !::CreatePipe(&errRead.h, &errWrite.h, &inherit, 0)) {
        result.error = windowsMessage(::GetLastError());
        return result;
    }
    ::SetHandleInformation(inWrite.h, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outRead.h, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead.h, HANDLE_FLAG_INHERIT, 0);

    // The program inherits its three pipe ends and no other handle.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    // The first call only reports the size the attribute list needs.
    std::vector<char> attributeBytes(size);
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    // The list refers to this array, so it must stay alive until CreateProcessW returns.
    HANDLE inherited[3] = {inRead.h, outWrite.h, errWrite.h};
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)
        || !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                        nullptr, nullptr)) {
        result.error = windowsMessage(::GetLastError());
        return result;
    }
    // A job holds it and everything it starts: a stop ends them all.
    Handle job;
    job.h = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the job handle, which Handle does on every return, kills everything still in the
    // job.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job.h || !::SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        result.error = windowsMessage(::GetLastError());
        ::DeleteProcThreadAttributeList(attributes);
        return result;
    }

    std::wstring line;
    appendQuoted(line, wide(request.program));
    for (const std::string &a : request.args) {
        line += L' ';
        appendQuoted(line, wide(a));
    }
    std::wstring environment;
    if (request.environment) {
        for (const std::string &e : *request.environment) {
            environment += wide(e);
            environment += L'\0';
        }
        environment += L'\0';
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = inRead.h;
    startup.StartupInfo.hStdOutput = outWrite.h;
    startup.StartupInfo.hStdError = errWrite.h;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    const std::wstring program = wide(request.program);
    // Started suspended so it is inside the job before it can start anything. The environment
    // block is wide, hence CREATE_UNICODE_ENVIRONMENT.
    const BOOL started = ::CreateProcessW(
        program.c_str(), line.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
        request.environment ? environment.data() : nullptr, nullptr, &startup.StartupInfo, &process);
    // Captured before the next calls can overwrite the last error.
    const DWORD startError = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    // The parent's copies of the child's ends must go, or the readers would never see end of file.
    inRead.close();
    outWrite.close();
    errWrite.close();
    if (!started) {
        result.error = windowsMessage(startError);
        return result;
    }
    Handle processHandle, threadHandle;
    processHandle.h = process.hProcess;
    threadHandle.h = process.hThread;
    // The child was never resumed, so ending it here means it never ran.
    if (!::AssignProcessToJobObject(job.h, process.hProcess)) {
        result.error = windowsMessage(::GetLastError());
        ::TerminateProcess(process.hProcess, 1);
        return result;
    }
    ::ResumeThread(process.hThread);
    result.started = true;

    std::atomic<bool> unwanted{false};
    std::exception_ptr thrown;
    // Nothing may leave these threads: the writer calls the system alone, and
    // the error reader keeps what room allows.
    std::thread writer([&] {
        // Blocking writes in 64 KiB chunks. A failed write, such as the child closing its input,
        // ends the thread, and closing the handle gives the child end of file.
        std::size_t written = 0;
        while (written < request.input.size()) {
            DWORD n = 0;
            const DWORD chunk = DWORD(std::min<std::size_t>(request.input.size() - written, 1 << 16));
            if (!::WriteFile(inWrite.h, request.input.data() + written, chunk, &n, nullptr))
                break;
            written += n;
        }
        inWrite.close();
    });
    std::thread errors([&] {
        char buffer[4096];
        DWORD n = 0;
        // Appending can throw bad_alloc, and an exception leaving a std::thread would terminate
        // the program.
        try {
            while (::ReadFile(errRead.h, buffer, sizeof buffer, &n, nullptr) && n > 0)
                keepErrorText(result.errorText, buffer, n);
        } catch (...) {
            // No room for the message: the exit status still tells a failure.
        }
    });
    // Stops reading when the callback declines or throws. The waiting loop then sees unwanted and
    // ends the job, so a child blocked on a full pipe does not hang.
    std::thread reader([&] {
        std::vector<char> buffer(1 << 16);
        DWORD n = 0;
        while (::ReadFile(outRead.h, buffer.data(), DWORD(buffer.size()), &n, nullptr) && n > 0) {
            try {
                if (!request.output(std::string_view(buffer.data(), n))) {
                    unwanted = true;
                    return;
                }
            } catch (...) {
                thrown = std::current_exception();
                unwanted = true;
                return;
            }
        }
    });
    // Checks every 15 ms for a stop or an unwanted output, and leaves once the process handle is
    // signalled.
    for (;;) {
        if ((request.stop && request.stop->load()) || unwanted.load()) {
            result.stopped = true;
            ::TerminateJobObject(job.h, 1);
        }
        if (::WaitForSingleObject(process.hProcess, kStopLookMs) != WAIT_TIMEOUT)
            break;
    }
    // Whatever it left running goes with it, so every pipe closes.
    ::TerminateJobObject(job.h, 1);
    writer.join();
    reader.join();
    errors.join();
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    // A process ended through the job reports code 1.
    result.exitCode = int(code);
    if (thrown)
        std::rethrow_exception(thrown);
    return result;
}

std::optional<std::string> findProgram(const std::string &name)
{
    // The first call returns the size including the terminator. The second returns the length
    // without it, and the resize trims to that.
    const DWORD size = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring folders(size, L'\0');
    folders.resize(::GetEnvironmentVariableW(L"PATH", folders.data(), size));
    // Only the .exe form of the name is looked for.
    const std::wstring file = wide(name) + L".exe";
    for (std::size_t at = 0; at <= folders.size();) {
        std::size_t end = folders.find(L';', at);
        if (end == std::wstring::npos)
            end = folders.size();
        std::wstring folder = folders.substr(at, end - at);
        at = end + 1;
        // A quoted PATH entry is unquoted before use.
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        // Only absolute folders: "C:\..." or "\\server\...", never the current one.
        const bool absolute = (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
            || (folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\');
        if (!absolute)
            continue;
        // A separator is added only when the folder does not already end in one.
        const std::wstring candidate = folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\") + file;
        const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return narrow(candidate);
    }
    return std::nullopt;
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> all;
    // The block is a run of null-terminated strings ending with an empty one, and it must be freed
    // with FreeEnvironmentStringsW.
    wchar_t *block = ::GetEnvironmentStringsW();
    if (!block)
        return all;
    for (const wchar_t *e = block; *e; e += std::wcslen(e) + 1) {
        if (*e != L'=') // "=C:=C:\..." entries are the shell's, not variables
            all.push_back(narrow(e));
    }
    ::FreeEnvironmentStringsW(block);
    return all;
}

#endif

} // namespace counting
